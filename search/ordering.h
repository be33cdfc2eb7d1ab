// SPDX-License-Identifier: GPL-3.0-or-later
// Picking the next move of a list by its ordering key: the first of the greatest keys.
#pragma once

#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Keys below 0 past the end of the list let the selection read whole groups of four.
inline constexpr int KeyPadding = 4;

#if defined(__SSE2__)
namespace ordering_detail {

inline __m128i larger(__m128i a, __m128i b) {
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}

}  // namespace ordering_detail
#endif

// The place of the first of the greatest keys among keys[from, count), from < count; the
// KeyPadding keys after count must be -1 (every real key is at least 0).
inline int firstGreatest(const int* keys, int from, int count) {
#if defined(__SSE2__)
    using ordering_detail::larger;
    // Four keys at a time: their maximum first, then the first place that holds it.
    __m128i most = _mm_set1_epi32(-1);
    for (int j = from; j < count; j += 4) {
        most = larger(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + j)), most);
    }
    most = larger(_mm_shuffle_epi32(most, 0x4E), most);  // halves swapped
    most = larger(_mm_shuffle_epi32(most, 0xB1), most);  // neighbours swapped
    for (int j = from;; j += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keys + j));
        const int equal = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, most)));
        if (equal != 0) return j + std::countr_zero(static_cast<unsigned>(equal));
    }
#else
    int pick = from;
    for (int j = from + 1; j < count; ++j) {
        if (keys[j] > keys[pick]) pick = j;
    }
    return pick;
#endif
}
