// The effect file parser on any text.
#include "Platform/Effects/EffectSource.h"

#include <cstdint>
#include <string>

// The parse result is ignored: accepted and rejected text are both fine, and only a crash, hang or
// sanitizer report counts.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Platform::EffectSource source;
    std::string error;
    Platform::ParseEffectSource(std::string(reinterpret_cast<const char*>(data), size), "fuzz.fx",
                                source, error);
    return 0;
}
