#pragma once
// Two displays of different modes and filter levels, for the tests of the launcher's memory: the
// model's own and the real dialog's.
#include "Application/CKLauncher.h"

#include <cstdint>
#include <vector>

namespace kvt_test {

inline CKLauncher::sEnumeration TwoAdapters() {
    auto adapter = [](std::int32_t ordinal, const char* name, std::vector<CKLauncher::sMode> modes,
                      std::uint32_t maxAnisotropy) {
        CKLauncher::sAdapter a;
        a.ordinal = ordinal;
        a.description = CKWString(name);
        for (const auto& mode : modes) {
            a.modes.Append(mode);
        }
        a.devices.Append({CKLauncher::DEVICE_HARDWARE, maxAnisotropy});
        return a;
    };
    CKLauncher::sEnumeration enumeration;
    enumeration.adapters.Append(adapter(0, "Display A", {{640, 480, 60}, {1024, 768, 85}}, 16));
    enumeration.adapters.Append(
        adapter(2, "Display B", {{800, 600, 60}, {1024, 768, 85}, {1920, 1080, 60}}, 8));
    return enumeration;
}

} // namespace kvt_test
