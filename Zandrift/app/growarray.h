// CGrowArray<T>: the growable array behind the scene tables, the physics
// world's object table and the texture cache. Items are plain data: they are
// relocated bitwise when the storage changes, so anything that points into
// the items must be re-pointed after a size change. New items are
// zero-filled and then default-constructed.
#pragma once

#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <typename T>
class CGrowArray {
    static_assert(std::is_trivially_copyable_v<T>, "items are relocated bitwise");

public:
    T* m_pItems = nullptr;
    int m_nCount = 0;
    int m_nAllocated = 0;
    int m_nGrowBy = 0;  // 0: automatic

    CGrowArray() = default;
    ~CGrowArray() { std::free(m_pItems); }
    CGrowArray(const CGrowArray&) = delete;
    CGrowArray& operator=(const CGrowArray&) = delete;

    int GetSize() const { return m_nCount; }

    T& operator[](int index) { return m_pItems[index]; }
    const T& operator[](int index) const { return m_pItems[index]; }

    // Sets the number of items; a grow step other than -1 replaces the
    // table's step first. False (table unchanged) for a negative size or
    // when memory runs out.
    bool SetSize(int count, int growBy = -1) {
        if (growBy != -1) m_nGrowBy = growBy;
        if (count < 0) return false;
        if (count == 0) {
            Release();
            return true;
        }
        if (!m_pItems) {
            if (!Reallocate(count)) return false;
        } else if (count > m_nAllocated) {
            if (!Reallocate(NextAllocation(count))) return false;
        }
        if (count > m_nCount) Construct(m_nCount, count - m_nCount);
        m_nCount = count;
        return true;
    }

    // Shrinks the storage to exactly the number of items.
    void FreeExtra() {
        if (m_nCount == m_nAllocated) return;
        if (m_nCount == 0) {
            Release();
            return;
        }
        Reallocate(m_nCount);
    }

    // Inserts n copies of the item at the index, moving later items up; an
    // index beyond the end extends the table with zero-filled items first.
    bool InsertAt(int index, const T& item, int n = 1) {
        if (index < 0 || n < 1) return false;
        const T copy = item;  // the item may live inside this table
        if (index < m_nCount) {
            const int oldCount = m_nCount;
            if (!SetSize(m_nCount + n)) return false;
            std::memmove(static_cast<void*>(m_pItems + index + n), m_pItems + index,
                         sizeof(T) * (oldCount - index));
            Construct(index, n);
        } else if (!SetSize(index + n)) {
            return false;
        }
        for (int i = 0; i < n; ++i)
            m_pItems[index + i] = copy;
        return true;
    }

    bool SetAtGrow(int index, const T& item) {
        if (index < 0) return false;
        const T copy = item;
        if (index >= m_nCount && !SetSize(index + 1)) return false;
        m_pItems[index] = copy;
        return true;
    }

private:
    // Growth step: the fixed step, or an eighth of the count within 4..1024.
    int NextAllocation(int count) const {
        int step = m_nGrowBy;
        if (step == 0) {
            step = m_nCount / 8;
            if (step < 4) step = 4;
            if (step > 1024) step = 1024;
        }
        const long long grown = static_cast<long long>(m_nAllocated) + step;
        return grown > count ? static_cast<int>(grown < 0x7FFFFFFF ? grown : 0x7FFFFFFF) : count;
    }

    bool Reallocate(int allocation) {
        T* items = static_cast<T*>(std::malloc(sizeof(T) * static_cast<std::size_t>(allocation)));
        if (!items) return false;
        if (m_pItems) std::memcpy(static_cast<void*>(items), m_pItems, sizeof(T) * m_nCount);
        std::free(m_pItems);
        m_pItems = items;
        m_nAllocated = allocation;
        return true;
    }

    void Construct(int first, int n) {
        std::memset(static_cast<void*>(m_pItems + first), 0, sizeof(T) * n);
        for (int i = 0; i < n; ++i)
            new (m_pItems + first + i) T();
    }

    void Release() {
        std::free(m_pItems);
        m_pItems = nullptr;
        m_nCount = 0;
        m_nAllocated = 0;
    }
};
