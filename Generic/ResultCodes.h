#pragma once
// The 32-bit result codes every operation returns: 0 for success, negative for failure.
// The values are those the engine's callers and stored behaviour expect.
#include <cstdint>

using KResult = std::int32_t;

constexpr KResult S_OK = 0;
constexpr KResult S_FALSE = 1;
constexpr KResult E_NOTIMPL = static_cast<KResult>(0x80004001u);
constexpr KResult E_NOINTERFACE = static_cast<KResult>(0x80004002u);
constexpr KResult E_POINTER = static_cast<KResult>(0x80004003u);
constexpr KResult E_ABORT = static_cast<KResult>(0x80004004u);
constexpr KResult E_FAIL = static_cast<KResult>(0x80004005u);
constexpr KResult E_OUTOFMEMORY = static_cast<KResult>(0x8007000Eu);
constexpr KResult E_INVALIDARG = static_cast<KResult>(0x80070057u);

constexpr bool Succeeded(KResult result) {
    return result >= 0;
}
constexpr bool Failed(KResult result) {
    return result < 0;
}
