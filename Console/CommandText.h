#pragma once
// The text handling shared by the command interpreter, its commands and the console's drawing:
// splitting a line into words, reading numbers from words, and the trimmed time format.
#include "Generic/CKArray.h"
#include "Generic/CKWString.h"

#include <cstdint>

// Splits text at `separator`; a `quote` character starts a word that runs to the next quote.
// Two separators in a row give an empty word between them; a trailing separator gives nothing.
// An opening quote without a closing one takes the rest of the text as its word. Returns the
// number of words.
std::int32_t SplitWords(const CKWString& text, CKArray<CKWString>* words, char16_t separator,
                        char16_t quote);

// The leading decimal integer of a word: blanks skipped, an optional sign, digits up to the first
// non-digit, 0 without digits. Values beyond the int range saturate at its ends.
std::int32_t ParseCommandInt(const CKWString& word);

// "%f" of the value without trailing zeros, and without the point when nothing follows it.
CKWString FormatTrimmed(float value);
