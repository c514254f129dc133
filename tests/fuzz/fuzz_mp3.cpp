// The mp3 reader on any bytes: opened from memory, scanned, read whole, then read again from a
// seek to the middle.
#include "Platform/Audio/Mp3Reader.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::Mp3Reader reader;
    std::string error;
    if (reader.OpenMemory(data, size, error) != S_OK) {
        return 0;
    }
    reader.Scan();
    std::vector<float> block(2 * 4096);
    std::int64_t frames = 0;
    std::int64_t total = 0;
    while (total < 44100 * 600 &&
           reader.Read(block.data(), 4096, frames, error) == Platform::Mp3Reader::Status::Ok) {
        total += frames;
    }
    std::int64_t sample = 0;
    if (reader.Restart(error) == S_OK &&
        reader.SeekFrame(reader.ScannedLength() / 2 / (reader.SamplesPerFrame() + 1), sample,
                         error) == S_OK) {
        reader.Read(block.data(), 4096, frames, error);
    }
    return 0;
}
