// The greetings list reader of kvt_taggen on any text.
#include "tools/taggen/TagLayout.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> names;
    std::string error;
    if (ParseNames(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt", names,
                   error)) {
        // Names the reader accepts must also survive being turned into file names; the results are
        // dropped, since only getting through the call matters here.
        for (const std::string& name : names) {
            TagFileName(name);
        }
    }
    return 0;
}
