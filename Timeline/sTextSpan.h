#pragma once
// The text entry of a slice list: when one text of a text writer is shown.
#include "Generic/CKString.h"

#include <cstdint>

struct sSliceList;

struct sTextSpan {
    CKString name;
    std::int32_t reserved = 0;
    std::int32_t textIndex = 0;
    float start = 0.0f;
    float end = 0.0f;
    sSliceList* list = nullptr;
};
