// The camera path source on any text: what it takes must build splines that are written back as
// a source it takes again.
#include "tools/camgen/CameraScript.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CameraScript::Script script;
    std::string error;
    if (!CameraScript::Parse(std::string(reinterpret_cast<const char*>(data), size), &script,
                             &error)) {
        return 0;
    }
    sSliceList list;
    CameraScript::BuildSplines(script, &list);
    std::string text;
    if (CameraScript::Write(&list, script.tempo, &text, &error)) {
        CameraScript::Script again;
        if (!CameraScript::Parse(text, &again, &error)) {
            std::abort();
        }
    }
    return 0;
}
