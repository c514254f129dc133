/*
 * Implements a growable, zero-terminated string for char and char16_t that keeps short texts in a
 * buffer inside the object and longer ones in a malloc block. m_data points at whichever is in
 * use, m_length leaves out the terminator and m_capacity counts it. Assign, Append and Insert
 * first work out whether the source lies in the string's own storage, then grow through Reserve,
 * which replaces the block and so invalidates earlier pointers into it. Running out of memory or
 * exceeding the length limit aborts the process, so callers get no error to check.
 */
#include "Generic/CKStringBase.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>

namespace {

// Longest text a string can hold: its rounded-up capacity must still fit in 32 bits.
constexpr std::int32_t kMaxLength = std::numeric_limits<std::int32_t>::max() - 64;

// The strings do not report allocation failure to their callers: running out of memory for text
// ends the program, as the platform's own allocator would.
[[noreturn]] void OutOfMemory() {
    std::fputs("kvt: out of memory for a string\n", stderr);
    std::abort();
}

// The block is uninitialised, so the caller has to write a terminator. Widening capacity before
// the multiplication keeps the byte count from overflowing 32 bits.
template <typename CharT>
CharT* AllocateBlock(std::int32_t capacity) {
    void* block = std::malloc(static_cast<std::size_t>(capacity) * sizeof(CharT));
    if (!block) {
        OutOfMemory();
    }
    return static_cast<CharT*>(block);
}

// The literal's prefix depends on the character type, hence one specialisation for each.
template <typename CharT>
const CharT* EmptyText();
template <>
const char16_t* EmptyText<char16_t>() {
    return u"";
}
template <>
const char* EmptyText<char>() {
    return "";
}

// Folds A to Z and nothing else, without regard to the locale; an accented capital stays as it is.
template <typename CharT>
CharT AsciiLower(CharT c) {
    return (c >= CharT('A') && c <= CharT('Z')) ? CharT(c - CharT('A') + CharT('a')) : c;
}

template <typename CharT>
int CompareTexts(const CharT* a, const CharT* b, bool ignoreCase) {
    for (;; ++a, ++b) {
        CharT ca = ignoreCase ? AsciiLower(*a) : *a;
        CharT cb = ignoreCase ? AsciiLower(*b) : *b;
        if (ca != cb) {
            // Compare as unsigned code units so that the order does not depend on char's sign.
            using U = std::make_unsigned_t<CharT>;
            return static_cast<U>(ca) < static_cast<U>(cb) ? -1 : 1;
        }
        // Reached when both units are equal, so a zero here ends both texts. A shorter text has
        // already differed: "ab" against "abc" compares 0 with 'c' and gives -1.
        if (ca == 0) {
            return 0;
        }
    }
}

} // namespace

// Null counts as length 0, which lets Append and Insert take a null text as nothing to add.
template <typename CharT>
std::int32_t TextLength(const CharT* text) {
    if (!text) {
        return 0;
    }
    std::size_t length = std::char_traits<CharT>::length(text);
    if (length > static_cast<std::size_t>(kMaxLength)) {
        OutOfMemory();
    }
    return static_cast<std::int32_t>(length);
}

template <typename CharT>
CKStringBase<CharT>::CKStringBase() noexcept
    : m_length(0), m_data(m_inline), m_capacity(kInlineCapacity) {
    m_inline[0] = 0;
}

template <typename CharT>
CKStringBase<CharT>::CKStringBase(const CKStringBase& other) : CKStringBase() {
    Assign(other.c_str(), other.m_length);
}

// m_data may point into the object itself, so the members cannot simply be copied across. A heap
// block changes hands and the source goes back to its own empty inline buffer, leaving one owner
// for the block; an inline text is copied.
template <typename CharT>
CKStringBase<CharT>::CKStringBase(CKStringBase&& other) noexcept : CKStringBase() {
    if (other.m_data && other.m_data != other.m_inline) {
        m_length = other.m_length;
        m_data = other.m_data;
        m_capacity = other.m_capacity;
        other.m_length = 0;
        other.m_data = other.m_inline;
        other.m_capacity = kInlineCapacity;
        other.m_inline[0] = 0;
    } else if (other.m_data) {
        // An inline text fits our own inline buffer.
        std::memcpy(m_inline, other.m_inline, sizeof(m_inline));
        m_length = other.m_length;
        other.m_length = 0;
        other.m_inline[0] = 0;
    }
}

template <typename CharT>
CKStringBase<CharT>& CKStringBase<CharT>::operator=(const CKStringBase& other) {
    if (this != &other) {
        Assign(other.c_str(), other.m_length);
    }
    return *this;
}

template <typename CharT>
CKStringBase<CharT>& CKStringBase<CharT>::operator=(CKStringBase&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    if (other.m_data && other.m_data != other.m_inline) {
        // Our own heap block has to be freed before its pointer is overwritten.
        Release();
        m_length = other.m_length;
        m_data = other.m_data;
        m_capacity = other.m_capacity;
        other.m_length = 0;
        other.m_data = other.m_inline;
        other.m_capacity = kInlineCapacity;
        other.m_inline[0] = 0;
    } else {
        // An inline text cannot be handed over, so it is copied into the storage we already have,
        // and the source is then emptied as after a real move.
        Assign(other.c_str(), other.m_length);
        if (other.m_data) {
            other.m_length = 0;
            other.m_data[0] = 0;
        }
    }
    return *this;
}

// Rounds up to a multiple of kBlockStep so that small growth does not reallocate each time. If the
// step were 16, 17 would leave remainder 1 and give 17 + 16 - 1 = 32, while 32 would stay 32.
template <typename CharT>
std::int32_t CKStringBase<CharT>::RoundCapacity(std::int32_t needed) {
    if (needed < 1) {
        needed = 1;
    }
    if (needed > kMaxLength) {
        OutOfMemory();
    }
    std::int32_t remainder = needed % kBlockStep;
    return remainder == 0 ? needed : needed + kBlockStep - remainder;
}

// needed includes the terminator, so room for n characters means passing n + 1. With keepText
// false the string ends up empty whether or not a new block was required. Capacity does not shrink
// here.
template <typename CharT>
void CKStringBase<CharT>::Reserve(std::int32_t needed, bool keepText) {
    if (needed <= m_capacity) {
        if (!keepText && m_data) {
            Empty();
        }
        return;
    }
    std::int32_t capacity = RoundCapacity(needed);
    CharT* block = AllocateBlock<CharT>(capacity);
    if (keepText && m_data) {
        // The copy below takes m_length + 1 units, so the terminator is put in place first.
        m_data[m_length] = 0;
        std::memcpy(block, m_data, (static_cast<std::size_t>(m_length) + 1) * sizeof(CharT));
    } else {
        // A dropped text leaves an empty string rather than a length without characters.
        block[0] = 0;
        m_length = 0;
    }
    // The old block is freed after its text has been copied out; the inline buffer is part of the
    // object and must not reach free.
    if (m_data && m_data != m_inline) {
        std::free(m_data);
    }
    m_data = block;
    m_capacity = capacity;
}

// Gives a heap block back and returns to an empty inline buffer. A string already using the inline
// buffer is left as it is, text included.
template <typename CharT>
void CKStringBase<CharT>::Release() {
    if (m_data && m_data != m_inline) {
        std::free(m_data);
        m_length = 0;
        m_data = m_inline;
        m_capacity = kInlineCapacity;
        m_inline[0] = 0;
    }
}

// The range includes the terminator's position. std::less_equal is used because the built-in
// operators give no dependable order for pointers into unrelated blocks.
template <typename CharT>
bool CKStringBase<CharT>::PointsIntoText(const CharT* text) const {
    std::less_equal<const CharT*> le;
    return m_data && text && le(m_data, text) && le(text, m_data + m_length);
}

// Covers the whole capacity, including characters left behind after the text was shortened.
template <typename CharT>
bool CKStringBase<CharT>::PointsIntoBlock(const CharT* text) const {
    std::less_equal<const CharT*> le;
    std::less<const CharT*> lt;
    return m_data && text && le(m_data, text) && lt(text, m_data + m_capacity);
}

// Gives a string without storage a real block, so that callers may write m_data[0]. Setting the
// capacity to 0 makes Reserve(1) allocate instead of returning early.
template <typename CharT>
void CKStringBase<CharT>::EnsureBlock() {
    if (m_capacity < 1 || !m_data) {
        m_capacity = 0;
        m_data = nullptr;
        Reserve(1, false);
    }
}

template <typename CharT>
void CKStringBase<CharT>::Empty() {
    EnsureBlock();
    m_length = 0;
    m_data[0] = 0;
}

template <typename CharT>
void CKStringBase<CharT>::Assign(const CharT* text) {
    if (!text) {
        Empty();
        return;
    }
    if (text == m_data) {
        return;
    }
    // The source is a tail of our own text, so it is slid to the front. With "abcdef" and text at
    // offset 2, five units move (four letters and the terminator) and the length becomes 4,
    // "cdef".
    if (PointsIntoText(text)) {
        std::int32_t offset = static_cast<std::int32_t>(text - m_data);
        std::memmove(m_data, text,
                     (static_cast<std::size_t>(m_length - offset) + 1) * sizeof(CharT));
        m_length -= offset;
        return;
    }
    Assign(text, TextLength(text));
}

template <typename CharT>
void CKStringBase<CharT>::Assign(const CharT* text, std::int32_t count) {
    if (!text || count <= 0) {
        Empty();
        return;
    }
    if (PointsIntoText(text)) {
        std::int32_t offset = static_cast<std::int32_t>(text - m_data);
        // A piece of our own text cannot run past its end: length 6, offset 4 and count 5 leave 2.
        if (count > m_length - offset) {
            count = m_length - offset;
        }
        std::memmove(m_data, text, static_cast<std::size_t>(count) * sizeof(CharT));
        m_length = count;
        m_data[m_length] = 0;
        return;
    }
    if (PointsIntoBlock(text)) {
        // Stale characters past our own terminator: copy them out before the block may go.
        CKStringBase copy;
        copy.Assign(text, count);
        Assign(copy.m_data, copy.m_length);
        return;
    }
    if (count > kMaxLength) {
        OutOfMemory();
    }
    if (count + 1 > m_capacity) {
        // The old text is about to be overwritten, so Reserve need not copy it. The source is
        // known to start outside our block and stays valid when that is freed.
        Reserve(count + 1, false);
    }
    std::memcpy(m_data, text, static_cast<std::size_t>(count) * sizeof(CharT));
    m_length = count;
    m_data[m_length] = 0;
}

// Takes at most n characters from the left: for "hello", 3 gives "hel", while -1 or 99 gives the
// whole text. Zero and other negative values give an empty string.
template <typename CharT>
void CKStringBase<CharT>::AssignLeft(const CKStringBase& other, std::int32_t n) {
    EnsureBlock();
    if (n == -1) {
        n = other.m_length;
    }
    if (n > other.m_length) {
        n = other.m_length;
    }
    if (other.m_length == 0 || n <= 0 || !other.m_data) {
        Empty();
        return;
    }
    const CharT* source = other.m_data;
    std::int32_t count = 0;
    // Stops early at a zero character, even when the stored length goes further.
    while (count < n && source[count] != 0) {
        ++count;
    }
    Assign(source, count);
}

template <typename CharT>
void CKStringBase<CharT>::Append(const CharT* text) {
    Append(text, TextLength(text));
}

template <typename CharT>
void CKStringBase<CharT>::Append(const CharT* text, std::int32_t count) {
    if (!text || count <= 0) {
        EnsureBlock();
        return;
    }
    // Subtracting from the limit avoids the overflow that m_length + count could cause.
    if (count > kMaxLength - m_length) {
        OutOfMemory();
    }
    // Appending a piece of our own text must survive the block being replaced.
    std::ptrdiff_t ownOffset = PointsIntoBlock(text) ? text - m_data : -1;
    std::int32_t needed = m_length + count + 1;
    if (needed > m_capacity || !m_data) {
        Reserve(needed, true);
    }
    // Reserve may have moved the text, so the source is found again by its offset. Appending "ab"
    // to itself needs 2 + 2 + 1 = 5 units and yields "abab".
    if (ownOffset >= 0) {
        text = m_data + ownOffset;
    }
    std::memmove(m_data + m_length, text, static_cast<std::size_t>(count) * sizeof(CharT));
    m_length += count;
    // The copy started on the old terminator, so a new one is written behind it.
    m_data[m_length] = 0;
}

template <typename CharT>
void CKStringBase<CharT>::Insert(std::int32_t index, const CharT* text) {
    std::int32_t count = TextLength(text);
    EnsureBlock();
    if (count == 0) {
        return;
    }
    // An index outside the text is pulled to the nearest end instead of being refused.
    if (index < 0) {
        index = 0;
    }
    if (index > m_length) {
        index = m_length;
    }
    if (PointsIntoBlock(text)) {
        // Our own text moves while we make room: insert a copy.
        CKStringBase copy;
        copy.Assign(text, count);
        Insert(index, copy.m_data);
        return;
    }
    if (count > kMaxLength - m_length) {
        OutOfMemory();
    }
    std::int32_t needed = m_length + count + 1;
    if (needed > m_capacity) {
        Reserve(needed, true);
    }
    // The tail moves together with its terminator, so none is written afterwards. Putting "cd" at
    // index 2 of "abef" moves three units from 2 to 4, fills 2 and 3, and leaves "abcdef". memmove
    // is needed because the two ranges can overlap.
    std::memmove(m_data + index + count, m_data + index,
                 (static_cast<std::size_t>(m_length - index) + 1) * sizeof(CharT));
    std::memcpy(m_data + index, text, static_cast<std::size_t>(count) * sizeof(CharT));
    m_length += count;
}

template <typename CharT>
const CharT* CKStringBase<CharT>::c_str() const {
    return m_data ? m_data : EmptyText<CharT>();
}

// Reading outside the text gives a zero character, so a scan may look one past the end.
template <typename CharT>
CharT CKStringBase<CharT>::operator[](std::int32_t index) const {
    return (m_data && index >= 0 && index < m_length) ? m_data[index] : CharT(0);
}

template <typename CharT>
CharT& CKStringBase<CharT>::operator[](std::int32_t index) {
    EnsureBlock();
    if (index < 0 || index > m_length) {
        // Writing outside the text would corrupt memory; the terminator slot absorbs it.
        index = m_length;
    }
    return m_data[index];
}

// A null text compares as an empty one.
template <typename CharT>
int CKStringBase<CharT>::Compare(const CharT* text) const {
    return CompareTexts(c_str(), text ? text : EmptyText<CharT>(), false);
}

template <typename CharT>
int CKStringBase<CharT>::Compare(const CKStringBase& other) const {
    return CompareTexts(c_str(), other.c_str(), false);
}

template <typename CharT>
int CKStringBase<CharT>::CompareNoCase(const CharT* text) const {
    return CompareTexts(c_str(), text ? text : EmptyText<CharT>(), true);
}

// The member bodies live in this source file rather than in a header, so other files can link
// against them just for the character types instantiated here.
template class CKStringBase<char16_t>;
template class CKStringBase<char>;
template std::int32_t TextLength<char16_t>(const char16_t*);
template std::int32_t TextLength<char>(const char*);
