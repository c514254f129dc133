#pragma once
// Storage shared by the wide and the narrow string: a length, a data pointer, a capacity and a
// small inline buffer. Short texts never touch the heap; heap blocks grow in steps of 32
// characters. Many owners zero-fill their memory before constructing members, so every operation
// also accepts the zero-filled state (length 0, data null, capacity 0).
#include <cstdint>

template <typename CharT>
class CKStringBase {
public:
    static constexpr std::int32_t kInlineCapacity = 20;
    static constexpr std::int32_t kBlockStep = 32;

    CKStringBase() noexcept;
    CKStringBase(const CKStringBase& other);
    CKStringBase(CKStringBase&& other) noexcept;
    ~CKStringBase() { Release(); }

    // Capacity in characters (terminator included), rounded up to a multiple of 32.
    static std::int32_t RoundCapacity(std::int32_t needed);

    // Gives the string a heap block of at least `needed` characters. Without keepText the old
    // text is dropped and the string becomes empty. Does nothing when the capacity suffices.
    void Reserve(std::int32_t needed, bool keepText);
    void Release();

    void Assign(const CharT* text);
    void Assign(const CharT* text, std::int32_t count);
    void Assign(const CKStringBase& other) { Assign(other.c_str(), other.m_length); }
    // The first n characters of other (n of -1: all of it), stopping early at a 0 character.
    void AssignLeft(const CKStringBase& other, std::int32_t n);

    void Append(const CharT* text);
    void Append(const CharT* text, std::int32_t count);
    void Append(const CKStringBase& other) { Append(other.c_str(), other.m_length); }
    void Append(CharT character) { Append(&character, 1); }
    // Inserts text before the character at index (index clamped to [0, length]).
    void Insert(std::int32_t index, const CharT* text);
    void Empty();

    std::int32_t GetLength() const { return m_length; }
    std::int32_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_length == 0; }
    // Null for a zero-filled string; c_str() never is.
    CharT* GetData() { return m_data; }
    const CharT* GetData() const { return m_data; }
    const CharT* c_str() const;
    bool IsInline() const { return m_data == m_inline; }

    // Reading at the length (or beyond) gives the terminator 0.
    CharT operator[](std::int32_t index) const;
    CharT& operator[](std::int32_t index);

    // Case-sensitive, by character value: negative, 0 or positive.
    int Compare(const CharT* text) const;
    int Compare(const CKStringBase& other) const;
    // Ignores the case of the ASCII letters only.
    int CompareNoCase(const CharT* text) const;

protected:
    CKStringBase& operator=(const CKStringBase& other);
    CKStringBase& operator=(CKStringBase&& other) noexcept;

private:
    bool PointsIntoText(const CharT* text) const;
    bool PointsIntoBlock(const CharT* text) const;
    void EnsureBlock();

    std::int32_t m_length;
    CharT* m_data;
    std::int32_t m_capacity;
    CharT m_inline[kInlineCapacity];
};

template <typename CharT>
bool operator==(const CKStringBase<CharT>& a, const CKStringBase<CharT>& b) {
    return a.Compare(b) == 0;
}
template <typename CharT>
bool operator==(const CKStringBase<CharT>& a, const CharT* b) {
    return a.Compare(b) == 0;
}

template <typename CharT>
bool operator<(const CKStringBase<CharT>& a, const CKStringBase<CharT>& b) {
    return a.Compare(b) < 0;
}

// Length of a terminated text; 0 for null.
template <typename CharT>
std::int32_t TextLength(const CharT* text);

extern template class CKStringBase<char16_t>;
extern template class CKStringBase<char>;
