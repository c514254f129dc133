// The graffiti path file reader on any bytes, and the painter's geometry from what it took.
#include "FX/CKFxPathPainter.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CKFxPathPainter painter;
    if (painter.loadPathData(data, size, u"tags\\fuzz.bin") == S_OK) {
        painter.buildGeometry();
    }
    return 0;
}
