// The synthesizer's score on any text, expanded into every instrument's notes.
#include "tools/synth/Score.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Synth::Score score;
    std::string error;
    if (Synth::parseScore(std::string(reinterpret_cast<const char*>(data), size), "fuzz", score,
                          error)) {
        for (const std::string& instrument : Synth::instrumentNames()) {
            Synth::arrange(score, instrument);
        }
        Synth::kickSamplePositions(score);
    }
    return 0;
}
