#pragma once
// UTF-8 <-> UTF-16 for the platform back ends, which speak UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

// Reads one code point at index and moves index past it; malformed input gives U+FFFD and moves
// by one byte, so every byte is consumed exactly once.
char32_t DecodeUtf8(std::string_view text, std::size_t& index);
// Reads one code point of UTF-16 at index and moves index past it; an unpaired surrogate gives
// U+FFFD and moves by one unit.
char32_t DecodeUtf16(std::u16string_view text, std::size_t& index);
// Writes code point as one or two UTF-16 units; returns how many.
int EncodeUtf16(char32_t codePoint, char16_t out[2]);
// Appends code point as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

std::u16string Utf8ToUtf16(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
