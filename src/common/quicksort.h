#pragma once
// The paired quicksort: orders a key array and carries a companion array along,
// element for element. The pivot rule and the scan tests are fixed, and with them
// the order in which equal keys come out: predicted ranks of runners with equal
// scores and bet slots of combinations with equal sums follow from it. Do not
// replace it by another sort, stable or not.
//
// Keys are numbers (compared numerically) or texts (std::string of bytes, compared
// byte by byte as unsigned values, a shorter text before a longer one that begins
// with it). Companions are only moved, never compared. Both arrays are indexed by
// the caller's indices: callers sort from 1 to the element count, and element 0
// is then never touched.
#include <cstddef>
#include <utility>

namespace tq {

namespace quicksort_detail {

template <bool Descending, class Keys, class Companions>
void sortRange(Keys& key, Companions& companion, long first, long last) {
    using std::swap;
    // The pivot is a copy of the middle key's value; it does not follow the element.
    const auto pivot = key[static_cast<std::size_t>((first + last) / 2)];
    long i = first;
    long j = last;
    for (;;) {
        if constexpr (Descending) {
            while (pivot < key[static_cast<std::size_t>(i)]) ++i;
            while (key[static_cast<std::size_t>(j)] < pivot) --j;
        } else {
            while (key[static_cast<std::size_t>(i)] < pivot) ++i;
            while (pivot < key[static_cast<std::size_t>(j)]) --j;
        }
        if (i >= j) break;
        // Elements equal to the pivot stop both scans and are exchanged too.
        swap(key[static_cast<std::size_t>(i)], key[static_cast<std::size_t>(j)]);
        swap(companion[static_cast<std::size_t>(i)], companion[static_cast<std::size_t>(j)]);
        ++i;
        --j;
    }
    if (first < i - 1) sortRange<Descending>(key, companion, first, i - 1);
    if (last > j + 1) sortRange<Descending>(key, companion, j + 1, last);
}

} // namespace quicksort_detail

// Sorts key[first..last] ascending (both inclusive), moving companion[k] with key[k].
// A range of one element, or one whose last index is below its first, is left as it is.
template <class Keys, class Companions>
void QuickSortPairAscending(Keys& key, Companions& companion, long first, long last) {
    if (first >= last) return;
    quicksort_detail::sortRange<false>(key, companion, first, last);
}

// Sorts key[first..last] descending, moving companion[k] with key[k].
template <class Keys, class Companions>
void QuickSortPairDescending(Keys& key, Companions& companion, long first, long last) {
    if (first >= last) return;
    quicksort_detail::sortRange<true>(key, companion, first, last);
}

} // namespace tq
