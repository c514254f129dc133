#pragma once
// printf-style formatting of wide (UTF-16) text.
//
// Conversions: %s and %ls (a char16_t string), %hs (a narrow UTF-8 char string), %c and %lc (a
// wide character), %hc (a narrow character), %d %i %u %o %x %X, %f %F %e %E %g %G %a %A, %p and %%;
// flags - + space 0 #, widths and precisions given as digits or *, length modifiers hh h l ll z j t
// (and L for long double). A null string prints as "(null)". %n is refused: it would let a format
// text write to memory.
#include <cstdarg>
#include <cstdint>

// Size of the scratch buffers of the formatting calls, and how much of it a result may fill.
constexpr std::int32_t kFormatScratchChars = 32000;
constexpr std::int32_t kFormatMaxChars = 31998;

// Writes at most maxChars characters and a terminator into destination (which holds at least
// maxChars + 1). Returns the number of characters written, or -1 when the output was cut at
// maxChars or the format text was malformed; what was produced until then stays terminated.
std::int32_t FormatWideV(char16_t* destination, std::int32_t maxChars, const char16_t* format,
                         std::va_list args);
