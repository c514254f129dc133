// How the tests read a tag file back. It goes through the path file reader of the tools; the
// painter's own loader reads the same layout and can take its place here.
#pragma once

#include "tools/taggen/PathData.h"

#include <string>
#include <vector>

inline bool ReadTag(const std::string& file, std::vector<PathData::Point>& points,
                    std::string& error) {
    return PathData::ReadFile(file, points, error);
}
