#pragma once
// Path files and the process log for the effect tests: files are written into a scratch folder
// and read back through the engine's own reader.
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace FxTest {

using PathPoints = std::vector<std::pair<int, int>>;
inline constexpr std::pair<int, int> kPenUp{-1, -1};

inline std::filesystem::path ScratchFolder() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kvt_fx_tests_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// The bytes of a path file announcing count points and holding the given ones.
inline std::string PathBytes(int count, const PathPoints& points) {
    std::string bytes;
    auto put16 = [&bytes](int v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>((v >> 8) & 0xFF));
    };
    put16(count);
    for (const auto& [x, y] : points) {
        put16(x);
        put16(y);
    }
    return bytes;
}

inline std::u16string WriteFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = ScratchFolder() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return CKWString::FromUtf8(path.string().c_str()).c_str();
}

inline std::u16string WritePath(const std::string& name, const PathPoints& points) {
    return WriteFile(name, PathBytes(static_cast<int>(points.size()), points));
}

// A path of n points along a line, x from 100, y 150.
inline PathPoints Stroke(int n, int x0 = 100) {
    PathPoints points;
    for (int i = 0; i < n; ++i) {
        points.emplace_back(x0 + 3 * i, 150 + (i % 7));
    }
    return points;
}

// A process log in the scratch folder for the life of the object; Text() reads it back.
class ScopedLog {
public:
    ScopedLog() : m_log(Name().c_str()) {
        m_log.Open();
        CKLogFile::SetProcessLog(&m_log);
    }
    ~ScopedLog() {
        CKLogFile::SetProcessLog(nullptr);
        m_log.Close();
        std::filesystem::remove(m_log.GetFileName().ToUtf8());
    }
    std::string Text() const {
        std::ifstream in(m_log.GetFileName().ToUtf8(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        std::u16string text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        return CKWString(text.c_str()).ToUtf8();
    }

private:
    static std::u16string Name() {
        const std::string path = (ScratchFolder() / "fx.log").string();
        return CKWString::FromUtf8(path.c_str()).c_str();
    }
    CKLogFile m_log;
};

} // namespace FxTest
