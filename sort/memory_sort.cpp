#include "memory_sort.h"

#include <algorithm>

#include "bytes.h"

namespace mx::sort {
namespace {

// Fewer than this many are sorted by comparisons.
constexpr std::ptrdiff_t kRadixMin = 64;

std::uint64_t key_of(std::uint64_t key) { return key; }
std::uint64_t key_of(const SortEntry& e) { return e.key; }

// Sorts by the 64-bit key, a byte at a time from the byte at `shift` on
// (most significant first, in place: American flag sort); small parts by
// comparisons.
template <class T>
void radix_sort(T* begin, T* end, int shift) {
    if (end - begin < kRadixMin || shift < 0) {
        std::sort(begin, end, [](const T& a, const T& b) { return key_of(a) < key_of(b); });
        return;
    }
    auto digit = [shift](const T& v) { return static_cast<std::size_t>((key_of(v) >> shift) & 0xFF); };
    std::size_t count[256] = {};
    for (T* p = begin; p != end; ++p) ++count[digit(*p)];
    if (count[digit(*begin)] == static_cast<std::size_t>(end - begin)) {
        radix_sort(begin, end, shift - 8);  // all agree in this byte
        return;
    }
    std::size_t start[257];
    start[0] = 0;
    for (int d = 0; d < 256; ++d) start[d + 1] = start[d] + count[d];
    std::size_t next[256];
    std::copy(start, start + 256, next);
    for (std::size_t d = 0; d < 256; ++d) {
        while (next[d] < start[d + 1]) {
            T v = begin[next[d]];
            for (std::size_t to = digit(v); to != d; to = digit(v)) std::swap(v, begin[next[to]++]);
            begin[next[d]++] = v;
        }
    }
    for (int d = 0; d < 256; ++d) {
        if (count[d] > 1) radix_sort(begin + start[d], begin + start[d + 1], shift - 8);
    }
}

}  // namespace

std::size_t sort_entries(SortEntry* begin, SortEntry* end, const std::uint8_t* records, std::size_t size,
                         std::size_t offset) {
    if (end - begin < 2) return 0;
    auto record = [&](const SortEntry& e) { return records + std::size_t{e.index} * size; };
    const bool all_equal = std::all_of(begin, end, [&](const SortEntry& e) { return e.key == begin->key; });
    if (all_equal) {
        // Text fields share long prefixes and runs of trailing spaces: skip
        // at once to the first byte where two of the records differ.
        const std::uint8_t* first = record(*begin);
        std::size_t differ = size;
        for (SortEntry* e = begin + 1; e != end && offset + 8 < differ; ++e) {
            const std::size_t from = offset + 8;
            differ = from + common_prefix(first + from, record(*e) + from, differ - from);
        }
        if (differ >= size) {
            for (SortEntry* e = begin + 1; e != end; ++e) e->index |= kRepeat;
            return static_cast<std::size_t>(end - begin - 1);
        }
        for (SortEntry* e = begin; e != end; ++e) e->key = load_key(record(*e), differ, size);
        return sort_entries(begin, end, records, size, differ);
    }
    radix_sort(begin, end, 56);
    // Records with equal keys are ordered by the bytes after them.
    std::size_t repeats = 0;
    for (SortEntry* group = begin; group != end;) {
        SortEntry* group_end = group + 1;
        while (group_end != end && group_end->key == group->key) ++group_end;
        if (group_end - group > 1) repeats += sort_entries(group, group_end, records, size, offset);
        group = group_end;
    }
    return repeats;
}

void sort_keys(std::uint64_t* keys, std::size_t n, std::size_t shared) {
    radix_sort(keys, keys + n, shared >= 8 ? -1 : static_cast<int>(56 - 8 * shared));
}

std::uint64_t* sort_keys_via(std::uint64_t* keys, std::uint64_t* scratch, std::size_t n, std::size_t shared) {
    if (n < 2 || shared >= 8) return keys;
    if (n > UINT32_MAX) {  // more than the counts below hold
        sort_keys(keys, n, shared);
        return keys;
    }
    const std::size_t bytes = 8 - shared;  // the low ones, where keys differ
    // Each byte's counts, all in one pass (all eight: a loop the compiler
    // unrolls).
    std::uint32_t counts[8][256] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = keys[i];
        for (int b = 0; b < 8; ++b) ++counts[b][(k >> (8 * b)) & 0xFF];
    }
    std::uint64_t* from = keys;
    std::uint64_t* to = scratch;
    for (std::size_t b = 0; b < bytes; ++b) {
        const int shift = static_cast<int>(8 * b);
        const std::uint32_t* count = counts[b];
        if (count[(from[0] >> shift) & 0xFF] == n) continue;  // all agree in this byte
        std::size_t next[256];
        std::size_t at = 0;
        for (int d = 0; d < 256; ++d) {
            next[d] = at;
            at += count[d];
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t k = from[i];
            to[next[(k >> shift) & 0xFF]++] = k;
        }
        std::swap(from, to);
    }
    return from;
}

}  // namespace mx::sort
