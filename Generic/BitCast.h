#pragma once
// std::bit_cast for every standard library the project builds with: the browser build's libc++ 13
// has no <bit> cast yet, while both compilers offer the builtin it is made of.
#include <type_traits>

template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "BitCast needs types of one size");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                  "BitCast needs trivially copyable types");
    return __builtin_bit_cast(To, from);
}
