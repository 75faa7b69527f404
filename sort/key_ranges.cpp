#include "key_ranges.h"

#include <utility>

#include "memory_sort.h"

namespace mx::sort {

KeyRanges::KeyRanges(std::size_t size, std::vector<std::uint8_t> splitters)
    : size_(size), count_(splitters.size() / size), splitters_(std::move(splitters)) {
    for (std::size_t offset = 0; offset < size_; offset += 8) {
        for (std::size_t i = 0; i < count_; ++i) keys_.push_back(load_key(splitter(i), offset, size_));
    }
    shared_.assign(count_ + 1, 0);
    for (std::size_t b = 1; b < count_; ++b) {
        shared_[b] = static_cast<std::uint8_t>(common_prefix(splitter(b - 1), splitter(b), size_));
    }
}

namespace {

// First of the sorted `keys` [0, n) not below `key`, without branches.
std::size_t lower_bound(const std::uint64_t* keys, std::size_t n, std::uint64_t key) {
    const std::uint64_t* base = keys;
    while (n > 1) {
        const std::size_t half = n / 2;
        base = base[half - 1] < key ? base + half : base;
        n -= half;
    }
    return static_cast<std::size_t>(base - keys) + (n == 1 && *base < key ? 1 : 0);
}

}  // namespace

// Eight bytes at a time: the splitters whose first bytes equal the record's
// form a range, and only that range is searched by the next 8 bytes. Text
// fields share long runs (trailing spaces): a level where the whole range
// agrees takes one comparison.
std::size_t KeyRanges::find(const std::uint8_t* record, bool& equal) const {
    equal = false;
    std::size_t lo = 0, hi = count_;
    for (std::size_t offset = 0; lo < hi; offset += 8) {
        const std::uint64_t* keys = keys_.data() + (offset / 8) * count_;
        const std::uint64_t key = load_key(record, offset, size_);
        std::size_t first, end;
        if (keys[lo] == keys[hi - 1]) {
            if (key != keys[lo]) return key < keys[lo] ? lo : hi;
            first = lo;
            end = hi;
        } else {
            first = lo + lower_bound(keys + lo, hi - lo, key);
            if (first == hi || keys[first] != key) return first;
            end = first + 1;
            if (end < hi && keys[end] == key) {
                end = key == UINT64_MAX ? hi : first + lower_bound(keys + first, hi - first, key + 1);
            }
        }
        if (offset + 8 >= size_) {
            equal = true;  // the splitters are distinct: only one is left
            return first;
        }
        lo = first;
        hi = end;
    }
    return lo;
}

KeyRanges choose_key_ranges(std::size_t size, std::vector<std::uint8_t>& sample,
                            std::size_t wanted) {
    const std::size_t n = sample.size() / size;
    std::vector<SortEntry> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        entries[i] = SortEntry{load_key(sample.data() + i * size, 0, size),
                               static_cast<std::uint32_t>(i)};
    }
    sort_entries(entries.data(), entries.data() + n, sample.data(), size, 0);
    std::vector<std::uint8_t> splitters;
    const std::uint8_t* last = nullptr;
    for (std::size_t i = 1; i < wanted && n > 0; ++i) {
        const std::size_t at = i * n / wanted;
        const std::uint8_t* record = sample.data() + std::size_t{entries[at].index & ~kRepeat} * size;
        if (last != nullptr && std::memcmp(last, record, size) == 0) continue;
        splitters.insert(splitters.end(), record, record + size);
        last = record;
    }
    return KeyRanges(size, std::move(splitters));
}

}  // namespace mx::sort
