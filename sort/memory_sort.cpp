#include "memory_sort.h"

#include <algorithm>

#include "bytes.h"

namespace mx::sort {

std::size_t sort_entries(SortEntry* begin, SortEntry* end, const std::uint8_t* records,
                         std::size_t size, std::size_t offset) {
    if (end - begin < 2) return 0;
    const std::size_t next = offset + 8;
    // Keys that reach the end of the record decide it: equal ones are repeats.
    const bool last = next >= size;
    // Text fields share long prefixes and runs of trailing spaces: while all
    // keys are equal there is nothing to sort, only the next bytes to load.
    const bool all_equal =
        std::all_of(begin, end, [&](const SortEntry& e) { return e.key == begin->key; });
    if (all_equal) {
        if (last) {
            for (SortEntry* e = begin + 1; e != end; ++e) e->index |= kRepeat;
            return static_cast<std::size_t>(end - begin - 1);
        }
        for (SortEntry* e = begin; e != end; ++e) {
            e->key = load_key(records + std::size_t{e->index} * size, next, size);
        }
        return sort_entries(begin, end, records, size, next);
    }
    std::sort(begin, end, [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });
    // Records with equal keys are ordered by their next 8 bytes.
    std::size_t repeats = 0;
    for (SortEntry* group = begin; group != end;) {
        SortEntry* group_end = group + 1;
        while (group_end != end && group_end->key == group->key) ++group_end;
        if (group_end - group > 1) {
            if (last) {
                for (SortEntry* e = group + 1; e != group_end; ++e) e->index |= kRepeat;
                repeats += static_cast<std::size_t>(group_end - group - 1);
            } else {
                for (SortEntry* e = group; e != group_end; ++e) {
                    e->key = load_key(records + std::size_t{e->index} * size, next, size);
                }
                repeats += sort_entries(group, group_end, records, size, next);
            }
        }
        group = group_end;
    }
    return repeats;
}

// One pass spreads the keys over 256 buckets by their first byte after the
// shared ones, in place, then each bucket is sorted on its own (fewer
// comparisons, each within a part that stays in the cache).
void sort_keys(std::uint64_t* keys, std::size_t n, std::size_t shared) {
    if (n < 4096 || shared >= 8) {
        std::sort(keys, keys + n);
        return;
    }
    const unsigned shift = static_cast<unsigned>(56 - 8 * shared);
    auto digit = [shift](std::uint64_t v) { return static_cast<std::size_t>((v >> shift) & 0xFF); };
    std::size_t begin[257] = {};
    for (std::size_t i = 0; i < n; ++i) ++begin[digit(keys[i]) + 1];
    for (int b = 0; b < 256; ++b) begin[b + 1] += begin[b];
    std::size_t next[256];
    std::copy(begin, begin + 256, next);
    for (std::size_t b = 0; b < 256; ++b) {
        while (next[b] < begin[b + 1]) {
            std::uint64_t v = keys[next[b]];
            for (std::size_t d = digit(v); d != b; d = digit(v)) std::swap(v, keys[next[d]++]);
            keys[next[b]++] = v;
        }
    }
    for (int b = 0; b < 256; ++b) std::sort(keys + begin[b], keys + begin[b + 1]);
}

}  // namespace mx::sort
