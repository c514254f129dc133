#pragma once
// The growable array every list of the system lives in. It owns its elements (not what pointer
// elements point to). Blocks come from malloc so that a failed reservation is reported instead of
// ending the program; elements are relocated by move-construction, so types that point into
// themselves (strings with an inline buffer) survive growth and insertion.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

template <typename T>
class CKArray {
    static_assert(alignof(T) <= alignof(std::max_align_t), "malloc does not align this type");

public:
    CKArray() noexcept : m_data(nullptr), m_count(0), m_capacity(0) {}
    ~CKArray() { RemoveAll(); }

    CKArray(const CKArray& other) : CKArray() { CopyFrom(other); }
    CKArray(CKArray&& other) noexcept
        : m_data(other.m_data), m_count(other.m_count), m_capacity(other.m_capacity) {
        other.m_data = nullptr;
        other.m_count = 0;
        other.m_capacity = 0;
    }
    CKArray& operator=(const CKArray& other) {
        if (this != &other) {
            RemoveAll();
            CopyFrom(other);
        }
        return *this;
    }
    CKArray& operator=(CKArray&& other) noexcept {
        if (this != &other) {
            RemoveAll();
            std::swap(m_data, other.m_data);
            std::swap(m_count, other.m_count);
            std::swap(m_capacity, other.m_capacity);
        }
        return *this;
    }

    // 0 when n slots exist (or were made), -1 when the block could not be allocated; the array is
    // unchanged then. The first block holds exactly n, later ones 2n.
    int Reserve(std::int32_t n) {
        if (m_capacity >= n) {
            return 0;
        }
        if (m_data && n > std::numeric_limits<std::int32_t>::max() / 2) {
            return -1;
        }
        std::int32_t capacity = m_data ? n * 2 : n;
        if (static_cast<std::size_t>(capacity) >
            std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            return -1;
        }
        T* block = static_cast<T*>(std::calloc(static_cast<std::size_t>(capacity), sizeof(T)));
        if (!block) {
            return -1;
        }
        for (std::int32_t i = 0; i < m_count; ++i) {
            new (&block[i]) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        std::free(m_data);
        m_data = block;
        m_capacity = capacity;
        return 0;
    }

    // Opens n default-constructed slots at index (0..count) and returns the first; null when the
    // reservation failed or the request was out of range, and nothing was inserted.
    T* InsertAt(std::int32_t index, std::int32_t n) {
        if (n <= 0 || index < 0 || index > m_count ||
            n > std::numeric_limits<std::int32_t>::max() - m_count) {
            return nullptr;
        }
        if (Reserve(m_count + n) != 0) {
            return nullptr;
        }
        // From the top down, each destination slot is either past the old end or was vacated.
        for (std::int32_t i = m_count - 1; i >= index; --i) {
            new (&m_data[i + n]) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        std::memset(static_cast<void*>(&m_data[index]), 0, sizeof(T) * static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            new (&m_data[index + i]) T();
        }
        m_count += n;
        return &m_data[index];
    }

    // A new default-constructed slot at the end for the caller to fill; null when out of memory.
    T* Append() { return InsertAt(m_count, 1); }
    T* Append(const T& value) {
        T* slot = Append();
        if (slot) {
            *slot = value;
        }
        return slot;
    }

    // Destroys the element at index and closes the gap; false for an index out of range.
    bool RemoveAt(std::int32_t index) {
        if (index < 0 || index >= m_count) {
            return false;
        }
        m_data[index].~T();
        for (std::int32_t i = index + 1; i < m_count; ++i) {
            new (&m_data[i - 1]) T(std::move(m_data[i]));
            m_data[i].~T();
        }
        --m_count;
        return true;
    }

    void RemoveAll() {
        for (std::int32_t i = 0; i < m_count; ++i) {
            m_data[i].~T();
        }
        std::free(m_data);
        m_data = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    std::int32_t GetCount() const { return m_count; }
    std::int32_t GetCapacity() const { return m_capacity; }
    T* GetData() { return m_data; }
    const T* GetData() const { return m_data; }
    T& operator[](std::int32_t index) { return m_data[index]; }
    const T& operator[](std::int32_t index) const { return m_data[index]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

private:
    void CopyFrom(const CKArray& other) {
        if (other.m_count == 0 || Reserve(other.m_count) != 0) {
            return;
        }
        for (std::int32_t i = 0; i < other.m_count; ++i) {
            new (&m_data[i]) T(other.m_data[i]);
        }
        m_count = other.m_count;
    }

    T* m_data;
    std::int32_t m_count;
    std::int32_t m_capacity;
};
