#pragma once
// Sorted tuples of value indices, as the cube and its source keep them: `count` tuples of `levels`
// ints each, one after the other, in lexicographic order.
#include <QtGlobal>
#include <algorithm>

namespace sup::cube::detail {

inline const int *tupleAt(const int *flat, int levels, int i)
{
    return flat + qsizetype(i) * levels;
}

// The index of tuple t by halving; -1 when absent. With no levels there is one empty tuple.
inline int findTuple(const int *flat, int count, int levels, const int *t)
{
    if (levels == 0)
        return count > 0 ? 0 : -1;
    int lo = 0, hi = count;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int *m = tupleAt(flat, levels, mid);
        if (std::lexicographical_compare(m, m + levels, t, t + levels))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < count && std::equal(t, t + levels, tupleAt(flat, levels, lo)) ? lo : -1;
}

// The first tuple of the run that shares the first `level + 1` values with tuple i.
inline int runStart(const int *flat, int levels, int level, int i)
{
    const int *t = tupleAt(flat, levels, i);
    int lo = 0, hi = i;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (std::equal(t, t + level + 1, tupleAt(flat, levels, mid)))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Whether tuple i starts such a run (the first tuple, or one whose first values differ from the
// tuple before).
inline bool startsRun(const int *flat, int levels, int level, int i)
{
    return i == 0 || !std::equal(tupleAt(flat, levels, i), tupleAt(flat, levels, i) + level + 1,
                                 tupleAt(flat, levels, i - 1));
}

} // namespace sup::cube::detail
