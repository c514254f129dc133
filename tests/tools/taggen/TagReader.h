// How the tests read a tag file back: through the engine's own path file reader, the one the
// painters load their tags with, so the files are checked the way the demo will see them.
#pragma once

#include "FX/CKFxPathPainter.h"
#include "Generic/CKWString.h"
#include "tools/taggen/PathData.h"

#include <cstdint>
#include <string>
#include <vector>

inline bool ReadTag(const std::string& file, std::vector<PathData::Point>& points,
                    std::string& error) {
    points.clear();
    CKFxPathPainter painter;
    const KResult result = painter.loadPathDataFromFile(CKWString::FromUtf8(file).c_str());
    if (result == -1) {
        error = "cannot open " + file;
        return false;
    }
    if (result == CKFxPathPainter::kPathFileShort) {
        error = "file holds fewer points than its count";
        return false;
    }
    if (Failed(result)) {
        error = "cannot read " + file;
        return false;
    }
    points.reserve(static_cast<std::size_t>(painter.m_pointCount));
    for (std::int32_t i = 0; i < painter.m_pointCount; ++i) {
        points.push_back({static_cast<int16_t>(painter.m_points[i].x),
                          static_cast<int16_t>(painter.m_points[i].y)});
    }
    return true;
}
