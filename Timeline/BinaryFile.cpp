/*
 * Reads and writes whole files through C stdio in binary mode, so bytes pass unchanged where text
 * mode would translate line ends.
 */
#include "Timeline/BinaryFile.h"

#include <cstdio>

bool ReadBinaryFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes->insert(bytes->end(), chunk, chunk + got);
        // A short read means the end or an error; ferror tells which.
        if (got < sizeof chunk) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    return ok;
}

bool WriteBinaryFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may fail to be written as late as fclose, so its result counts too.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
