/*
 * Formats printf-style text into a caller's UTF-16 buffer. FormatWideV copies plain characters and
 * hands each '%' to FormatConversion, which parses flags, width, precision and length into a Spec
 * and then reads the matching argument. Numbers and pointers are rendered by snprintf under the C
 * locale, while strings and characters are padded here. All output goes through one Sink, which
 * enforces the limit and remembers whether anything was lost.
 */
#include "Generic/WideFormat.h"

#include "Generic/Utf8.h"

#include <clocale>
#include <cstddef>
#include <cstdio>
#include <locale.h>
#include <string>
#include <string_view>
#include <type_traits>

namespace {

// Bounded writer over the caller's buffer. Up to maxChars characters are stored and Finish adds
// the terminator after them, so the buffer must hold maxChars + 1.
class Sink {
public:
    Sink(char16_t* destination, std::int32_t maxChars)
        : m_destination(destination), m_maxChars(maxChars) {}

    void Put(char16_t c) {
        if (m_length < m_maxChars) {
            m_destination[m_length++] = c;
        } else {
            // Set only when a character really does not fit, so text of exactly maxChars
            // characters still counts as complete.
            m_cut = true;
        }
    }
    void Repeat(char16_t c, std::int32_t count) {
        // Stopping at the first lost character keeps a wide padding from looping on with nothing
        // left to write.
        for (std::int32_t i = 0; i < count && !m_cut; ++i) {
            Put(c);
        }
    }
    std::int32_t Finish() {
        m_destination[m_length] = 0;
        return m_cut ? -1 : m_length;
    }

private:
    char16_t* m_destination;
    std::int32_t m_maxChars;
    std::int32_t m_length = 0;
    bool m_cut = false;
};

// None also covers conversions without a size prefix; the readers then take a plain int, unsigned
// or double.
enum class Length { None, Char, Short, Long, LongLong, Size, Max, Ptrdiff, LongDouble };

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    bool alternate = false;
    std::int32_t width = 0;
    // -1 means that no precision was given, which differs from 0: "%.0s" prints no text, while
    // "%s" prints all of it.
    std::int32_t precision = -1;
    Length length = Length::None;
};

// Widths and precisions beyond the scratch size only produce a cut result; capping them keeps the
// numeric buffers bounded.
constexpr std::int32_t kFieldCap = kFormatScratchChars;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Reads a decimal number and leaves p after its last digit. Without digits the result is 0, so
// "%.f" means precision 0, as in C.
std::int32_t ReadNumber(const char16_t*& p) {
    std::int32_t value = 0;
    while (IsDigit(*p)) {
        // Once the cap is reached further digits are skipped but not added, so a long run of
        // digits cannot overflow the value.
        if (value < kFieldCap) {
            value = value * 10 + (*p - u'0');
        }
        ++p;
    }
    return value < kFieldCap ? value : kFieldCap;
}

// The numeric conversions do not depend on the process locale (a GUI toolkit may set one whose
// decimal separator is a comma): they always use the C locale.
locale_t CLocale() {
    // Created on first use and kept for the life of the program. If creation fails this stays
    // null, and PutPrintf formats under the locale already in force.
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Rebuilds the conversion as a narrow pattern and lets snprintf do the work. "%05d" with 42
// becomes "%0*.*lld" with the arguments 5, -1 and 42, which gives "00042". The type of value must
// match lengthText and conversion, because snprintf trusts the pattern.
template <typename Value>
void PutPrintf(Sink& sink, const Spec& spec, const char* lengthText, char conversion, Value value) {
    char pattern[32];
    std::size_t n = 0;
    pattern[n++] = '%';
    if (spec.left) {
        pattern[n++] = '-';
    }
    if (spec.plus) {
        pattern[n++] = '+';
    }
    if (spec.space) {
        pattern[n++] = ' ';
    }
    if (spec.zero) {
        pattern[n++] = '0';
    }
    if (spec.alternate) {
        pattern[n++] = '#';
    }
    // Width and precision travel as arguments, so the pattern stays short whatever their size.
    // snprintf treats a negative precision as absent, which lets -1 pass straight through.
    pattern[n++] = '*';
    pattern[n++] = '.';
    pattern[n++] = '*';
    for (const char* l = lengthText; *l; ++l) {
        pattern[n++] = *l;
    }
    pattern[n++] = conversion;
    pattern[n] = 0;

    locale_t previous = static_cast<locale_t>(nullptr);
    if (CLocale()) {
        // uselocale changes the calling thread only, so other threads keep their own locale. The
        // previous one is put back after the last snprintf call.
        previous = uselocale(CLocale());
    }
    char small[512];
    int produced = std::snprintf(small, sizeof small, pattern, spec.width, spec.precision, value);
    std::string large;
    const char* text = small;
    // snprintf reports the full length without the terminator, so 512 or more means that the small
    // buffer cut the text. A second run then uses a buffer of the exact size.
    if (produced >= static_cast<int>(sizeof small)) {
        large.resize(static_cast<std::size_t>(produced) + 1);
        std::snprintf(large.data(), large.size(), pattern, spec.width, spec.precision, value);
        text = large.data();
    }
    if (previous) {
        uselocale(previous);
    }
    // A negative result from snprintf makes this loop emit nothing. Numeric text in the C locale
    // is ASCII, so each byte becomes one UTF-16 unit.
    for (int i = 0; i < produced; ++i) {
        sink.Put(static_cast<char16_t>(static_cast<unsigned char>(text[i])));
    }
}

// Pads with spaces to the field width, on the right when the left flag is set. The zero flag has
// no effect here, and text longer than the width is not shortened.
void PutPadded(Sink& sink, const Spec& spec, const char16_t* units, std::int32_t count) {
    std::int32_t pad = spec.width > count ? spec.width - count : 0;
    if (!spec.left) {
        sink.Repeat(u' ', pad);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        sink.Put(units[i]);
    }
    if (spec.left) {
        sink.Repeat(u' ', pad);
    }
}

void PutWideString(Sink& sink, const Spec& spec, const char16_t* text) {
    if (!text) {
        text = u"(null)";
    }
    std::int32_t count = 0;
    // The precision caps the characters taken: "%.3s" of "abcdef" gives "abc".
    while (text[count] != 0 && (spec.precision < 0 || count < spec.precision)) {
        ++count;
    }
    PutPadded(sink, spec, text, count);
}

void PutNarrowString(Sink& sink, const Spec& spec, const char* text) {
    std::u16string wide = Utf8ToUtf16(text ? std::string_view(text) : std::string_view("(null)"));
    std::int32_t count = static_cast<std::int32_t>(wide.size());
    // The precision is applied after the conversion, so it counts UTF-16 units and not UTF-8
    // bytes.
    if (spec.precision >= 0 && count > spec.precision) {
        count = spec.precision;
    }
    PutPadded(sink, spec, wide.data(), count);
}

// Reads the argument with the type it was passed as and widens it, so that one "ll" pattern serves
// every length. The list is taken by reference because each read must advance it for the next
// conversion.
long long ReadSigned(Length length, std::va_list& args) {
    switch (length) {
        case Length::Char:
            // Small integers arrive promoted to int, so they are read as int and then narrowed:
            // "%hhd" of 300 prints 44.
            return static_cast<signed char>(va_arg(args, int));
        case Length::Short:
            return static_cast<short>(va_arg(args, int));
        case Length::Long:
            return va_arg(args, long);
        case Length::LongLong:
            return va_arg(args, long long);
        case Length::Size:
            return va_arg(args, std::make_signed_t<std::size_t>);
        case Length::Max:
            return va_arg(args, std::intmax_t);
        case Length::Ptrdiff:
            return va_arg(args, std::ptrdiff_t);
        default:
            return va_arg(args, int);
    }
}

// The unsigned counterpart of ReadSigned. Reading at the original width matters for hexadecimal:
// "%x" of -1 widens from 0xFFFFFFFF and prints eight digits, not sixteen.
unsigned long long ReadUnsigned(Length length, std::va_list& args) {
    switch (length) {
        case Length::Char:
            return static_cast<unsigned char>(va_arg(args, unsigned));
        case Length::Short:
            return static_cast<unsigned short>(va_arg(args, unsigned));
        case Length::Long:
            return va_arg(args, unsigned long);
        case Length::LongLong:
            return va_arg(args, unsigned long long);
        case Length::Size:
            return va_arg(args, std::size_t);
        case Length::Max:
            return va_arg(args, std::uintmax_t);
        case Length::Ptrdiff:
            return static_cast<std::make_unsigned_t<std::ptrdiff_t>>(va_arg(args, std::ptrdiff_t));
        default:
            return va_arg(args, unsigned);
    }
}

Length ReadLength(const char16_t*& p) {
    switch (*p) {
        case u'h':
            ++p;
            // A second 'h' or 'l' must be consumed here, or it would be taken for the conversion
            // character.
            if (*p == u'h') {
                ++p;
                return Length::Char;
            }
            return Length::Short;
        case u'l':
            ++p;
            if (*p == u'l') {
                ++p;
                return Length::LongLong;
            }
            return Length::Long;
        case u'z':
            ++p;
            return Length::Size;
        case u'j':
            ++p;
            return Length::Max;
        case u't':
            ++p;
            return Length::Ptrdiff;
        case u'L':
            ++p;
            return Length::LongDouble;
        default:
            return Length::None;
    }
}

// Formats one conversion after its '%'; false for a malformed or refused one.
bool FormatConversion(Sink& sink, const char16_t*& p, std::va_list& args) {
    Spec spec;
    // Flags may come in any order and may repeat. A leading '0' is taken as a flag, so "%08d"
    // leaves 8 as the width.
    for (;; ++p) {
        if (*p == u'-') {
            spec.left = true;
        } else if (*p == u'+') {
            spec.plus = true;
        } else if (*p == u' ') {
            spec.space = true;
        } else if (*p == u'0') {
            spec.zero = true;
        } else if (*p == u'#') {
            spec.alternate = true;
        } else {
            break;
        }
    }
    // Arguments are consumed in the order width, precision, value, as in C. A negative width
    // argument means left alignment with its absolute value.
    if (*p == u'*') {
        ++p;
        int width = va_arg(args, int);
        if (width < 0) {
            spec.left = true;
            // INT32_MIN has no positive counterpart, so it goes straight to the cap and is not
            // negated.
            width = width == INT32_MIN ? kFieldCap : -width;
        }
        spec.width = width < kFieldCap ? width : kFieldCap;
    } else {
        spec.width = ReadNumber(p);
    }
    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            ++p;
            int precision = va_arg(args, int);
            spec.precision = precision < 0 ? -1 : (precision < kFieldCap ? precision : kFieldCap);
        } else {
            spec.precision = ReadNumber(p);
        }
    }
    spec.length = ReadLength(p);

    char16_t conversion = *p;
    // The format ended inside a conversion, as in "50%". The pointer stays on the terminator so
    // that nothing beyond it is read.
    if (conversion == 0) {
        return false;
    }
    ++p;
    switch (conversion) {
        case u'%':
            sink.Put(u'%');
            return true;
        case u'd':
        case u'i':
            PutPrintf(sink, spec, "ll", 'd', ReadSigned(spec.length, args));
            return true;
        case u'u':
        case u'o':
        case u'x':
        case u'X':
            PutPrintf(sink, spec, "ll", static_cast<char>(conversion),
                      ReadUnsigned(spec.length, args));
            return true;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            // Without a precision the C default of 6 applies (a precision of -1 means "none").
            char c = static_cast<char>(conversion);
            if (spec.length == Length::LongDouble) {
                PutPrintf(sink, spec, "L", c, va_arg(args, long double));
            } else {
                PutPrintf(sink, spec, "", c, va_arg(args, double));
            }
            return true;
        }
        case u'p':
            PutPrintf(sink, spec, "", 'p', va_arg(args, void*));
            return true;
        case u'c': {
            char16_t c;
            if (spec.length == Length::Short) {
                // The narrow character is widened by value and not decoded as UTF-8, so byte 0xE9
                // becomes U+00E9. The unsigned step prevents sign extension.
                c = static_cast<char16_t>(static_cast<unsigned char>(va_arg(args, int)));
            } else {
                c = static_cast<char16_t>(va_arg(args, int));
            }
            Spec character = spec;
            character.precision = -1;
            PutPadded(sink, character, &c, 1);
            return true;
        }
        case u's':
            // Strings are wide by default: "%s" and "%ls" both take char16_t text, and only "%hs"
            // takes UTF-8.
            if (spec.length == Length::Short) {
                PutNarrowString(sink, spec, va_arg(args, const char*));
            } else {
                PutWideString(sink, spec, va_arg(args, const char16_t*));
            }
            return true;
        default:
            // The type of an unknown conversion's argument cannot be known, so later arguments
            // could not be read correctly either. "%n" ends here too, and nothing is stored
            // through its pointer.
            return false;
    }
}

} // namespace

std::int32_t FormatWideV(char16_t* destination, std::int32_t maxChars, const char16_t* format,
                         std::va_list args) {
    if (!destination) {
        return -1;
    }
    // A limit of 0 or less still writes the terminator, so destination needs room for at least one
    // character.
    Sink sink(destination, maxChars > 0 ? maxChars : 0);
    if (!format) {
        // A null format leaves destination as an empty string, although the call reports failure.
        sink.Finish();
        return -1;
    }
    std::va_list rest;
    // Working on a copy leaves the caller's list where it was. It also gives a true va_list to
    // pass by reference, since a va_list parameter may have decayed to a pointer where the type is
    // an array.
    va_copy(rest, args);
    bool ok = true;
    const char16_t* p = format;
    // Only a refused conversion ends the loop early. A full sink does not: the remaining
    // characters are dropped and Finish reports the cut.
    while (*p && ok) {
        if (*p != u'%') {
            sink.Put(*p++);
            continue;
        }
        ++p;
        ok = FormatConversion(sink, p, rest);
    }
    va_end(rest);
    // Finish runs on failure as well, so the text written before the refused conversion stays
    // terminated and usable.
    std::int32_t result = sink.Finish();
    return ok ? result : -1;
}
