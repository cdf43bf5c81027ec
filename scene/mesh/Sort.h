// The bottom-up merge sort that groups a mesh's triangle records by material.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

// Ordering of the sort: First(a, b) is true when a must go before b. The general form compares
// the values themselves; records are ordered by their key (below).
template <class T>
struct CTvx_SortDown {
    static bool First(const T& a, const T& b) { return a < b; }
};

template <class T, class Order>
class CTvx_Sort {
public:
    // Runs of 1, 2, 4, ... records merge alternately into a scratch array and back; the result
    // ends in `a`. A run's head goes first only when Order says so; on a tie the second run's
    // head goes first, which is the order stored files were drawn in. Without memory for the
    // scratch array the records stay as they are.
    static void Sort(T* a, int32_t n) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!a || n < 2) return;
        std::unique_ptr<T[]> scratch(new (std::nothrow) T[size_t(n)]);
        if (!scratch) return;
        T* from = a;
        T* to = scratch.get();
        for (int64_t width = 1; width < n; width *= 2) {
            for (int64_t lo = 0; lo < n; lo += 2 * width) {
                const int64_t mid = std::min<int64_t>(lo + width, n);
                const int64_t hi = std::min<int64_t>(lo + 2 * width, n);
                int64_t i = lo, j = mid, k = lo;
                while (i < mid && j < hi) to[k++] = Order::First(from[i], from[j]) ? from[i++] : from[j++];
                while (i < mid) to[k++] = from[i++];
                while (j < hi) to[k++] = from[j++];
            }
            std::swap(from, to);
        }
        if (from != a) std::memcpy(static_cast<void*>(a), from, sizeof(T) * size_t(n));
    }
};
