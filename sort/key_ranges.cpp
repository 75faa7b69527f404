#include "key_ranges.h"

#include <utility>

#include "memory_sort.h"

namespace mx::sort {

KeyRanges::KeyRanges(std::size_t size, std::vector<std::uint8_t> splitters)
    : size_(size), count_(splitters.size() / size), splitters_(std::move(splitters)) {
    if (count_ > 0) build(0, count_, 0);
    build_table();
    build_root_runs();
    shared_.assign(count_ + 1, 0);
    for (std::size_t b = 1; b < count_; ++b) {
        shared_[b] = static_cast<std::uint8_t>(common_prefix(splitter(b - 1), splitter(b), size_));
    }
}

// Node 0 is the root; a node's children come after it.
std::uint32_t KeyRanges::build(std::size_t lo, std::size_t hi, std::size_t from) {
    const std::size_t offset = from + common_prefix(splitter(lo) + from, splitter(hi - 1) + from, size_ - from);
    const auto index = static_cast<std::uint32_t>(nodes_.size());
    nodes_.push_back(Node{static_cast<std::uint32_t>(keys_.size()), 0, static_cast<std::uint32_t>(lo),
                          static_cast<std::uint32_t>(hi), 0, 0, static_cast<std::uint8_t>(from),
                          static_cast<std::uint8_t>(offset)});
    std::vector<std::pair<std::size_t, std::size_t>> groups;  // splitters agreeing in the key
    for (std::size_t i = lo; i < hi;) {
        const std::uint64_t key = load_key(splitter(i), offset, size_);
        std::size_t end = i + 1;
        while (end < hi && load_key(splitter(end), offset, size_) == key) ++end;
        keys_.push_back(key);
        starts_.push_back(static_cast<std::uint32_t>(i));
        children_.push_back(kSingle);
        groups.emplace_back(i, end);
        i = end;
    }
    // Padding to whole 16s (at least one, the end of the node; at least 16
    // at the root, for root_runs_).
    const std::size_t count = groups.size();
    const std::size_t padded = (count + (index == 0 ? 31 : 16)) / 16 * 16;
    for (std::size_t i = count; i < padded; ++i) {
        starts_.push_back(static_cast<std::uint32_t>(hi));
        keys_.push_back(UINT64_MAX);
        children_.push_back(kSingle);
    }
    // Levels above the keys, built bottom up; stored top first, the top one
    // padded to 16 keys, the next to 256, and so on.
    std::vector<std::vector<std::uint64_t>> levels;
    std::vector<std::uint64_t> below(keys_.begin() + nodes_[index].first, keys_.begin() + nodes_[index].first + count);
    while (below.size() > 16) {
        std::vector<std::uint64_t> level;
        for (std::size_t b = 0; b * 16 < below.size(); ++b) {
            level.push_back(below[std::min(b * 16 + 15, below.size() - 1)]);
        }
        levels.push_back(level);
        below = std::move(level);
    }
    nodes_[index].count = static_cast<std::uint32_t>(count);
    nodes_[index].index = static_cast<std::uint32_t>(index_.size());
    nodes_[index].levels = static_cast<std::uint8_t>(levels.size());
    std::size_t width = 16;
    for (auto l = levels.rbegin(); l != levels.rend(); ++l, width *= 16) {
        l->resize(width, UINT64_MAX);
        index_.insert(index_.end(), l->begin(), l->end());
    }
    const std::uint32_t first = nodes_[index].first;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // Distinct splitters that agree in these 8 bytes differ later.
        if (groups[g].second - groups[g].first > 1) {
            children_[first + g] = build(groups[g].first, groups[g].second, offset + 8);
        }
    }
    return index;
}

// Worth it only where most records end up in it: where at least half the
// splitters differ in those bits from the splitter before.
void KeyRanges::build_table() {
    if (count_ == 0 || count_ >= kInTree) return;
    const std::size_t at = nodes_[0].offset;
    if (at + 2 > size_) return;
    auto pair_of = [&](std::size_t i) {
        return (std::size_t{splitter(i)[at]} << 8 | splitter(i)[at + 1]) >> kTableShift;
    };
    std::size_t distinct = 1;
    for (std::size_t i = 1; i < count_; ++i) distinct += pair_of(i) != pair_of(i - 1) ? 1 : 0;
    if (distinct * 2 < count_) return;
    table_.assign(std::size_t{1} << (16 - kTableShift), kInTree);
    // Bits no splitter has put a record between the splitters below and
    // above them.
    std::size_t next = 0;  // first splitter whose bits are not below v
    for (std::size_t v = 0; v < table_.size(); ++v) {
        while (next < count_ && pair_of(next) < v) ++next;
        if (next == count_ || pair_of(next) != v) table_[v] = static_cast<std::uint16_t>(next);
    }
}

void KeyRanges::build_root_runs() {
    if (count_ == 0 || nodes_[0].count <= 16 || nodes_[0].count >= UINT16_MAX) return;
    const Node& root = nodes_[0];
    const std::uint64_t* keys = keys_.data() + root.first;
    root_runs_.resize((std::size_t{1} << kRunBits) + 1);
    std::size_t next = 0;  // first key whose bits are not below v
    for (std::size_t v = 0; v < root_runs_.size(); ++v) {
        while (next < root.count && (keys[next] >> (64 - kRunBits)) < v) ++next;
        root_runs_[v] = static_cast<std::uint16_t>(next);
    }
}

namespace {

// How many of 16 keys are below `key`: independent comparisons, no branches.
std::size_t below(const std::uint64_t* keys, std::uint64_t key) {
    std::size_t n = 0;
    for (int i = 0; i < 16; ++i) n += static_cast<std::size_t>(keys[i] < key);
    return n;
}

}  // namespace

// Number of the node's keys below `key`: 16 at a time from the top level
// down, each level narrowing to one run of 16 of the next.
std::size_t KeyRanges::lower_bound(const Node& node, std::uint64_t key) const {
    const std::uint64_t* keys = keys_.data() + node.first;
    if (&node == nodes_.data() && !root_runs_.empty()) {
        // The keys before the run are below `key` in its top bits, those
        // after it above; the rest of a window of 16 is keys above it or
        // padding.
        const std::size_t bits = static_cast<std::size_t>(key >> (64 - kRunBits));
        const std::size_t first = root_runs_[bits];
        if (root_runs_[bits + 1] - first <= 16) return first + below(keys + first, key);
    }
    if (key > keys[node.count - 1]) return node.count;
    // From here on some key is not below `key`: every run counted into
    // holds real keys.
    std::size_t at = 0;  // run of 16 within the current level
    const std::uint64_t* level = index_.data() + node.index;
    for (std::size_t l = 0, width = 16; l < node.levels; ++l, width *= 16) {
        at = at * 16 + below(level + at * 16, key);
        level += width;
    }
    return at * 16 + below(keys + at * 16, key);
}

// Down the nodes: the bytes all splitters of a node share are compared at
// once (runs of trailing spaces, a common tag), then 8 bytes where they
// differ; a key no splitter of the node has places the record between two
// of them; one they share leads to the node of the splitters that share it,
// or, when only one does, to a comparison of the rest with that splitter.
std::size_t KeyRanges::search(const std::uint8_t* record, bool& equal) const {
    equal = false;
    if (count_ == 0) return 0;
    for (std::uint32_t n = 0;;) {
        const Node& node = nodes_[n];
        if (node.offset > node.from) {
            const std::uint8_t* split = splitter(node.lo);
            const std::size_t common =
                node.from + common_prefix(record + node.from, split + node.from, node.offset - node.from);
            if (common < node.offset) return record[common] < split[common] ? node.lo : node.hi;
        }
        const std::uint64_t key = load_key(record, node.offset, size_);
        const std::size_t at = node.first + lower_bound(node, key);
        if (at == node.first + node.count || keys_[at] != key) return starts_[at];
        if (children_[at] != kSingle) {
            n = children_[at];
            continue;
        }
        const std::size_t s = starts_[at];
        const std::size_t from = node.offset + 8;
        if (from >= size_) {
            equal = true;
            return s;
        }
        const std::uint8_t* split = splitter(s);
        const std::size_t common = from + common_prefix(record + from, split + from, size_ - from);
        if (common == size_) {
            equal = true;
            return s;
        }
        return record[common] < split[common] ? s : s + 1;
    }
}

KeyRanges choose_key_ranges(std::size_t size, std::vector<std::uint8_t>& sample, std::size_t wanted) {
    const std::size_t n = sample.size() / size;
    std::vector<SortEntry> entries(n);
    for (std::size_t i = 0; i < n; ++i) {
        entries[i] = SortEntry{load_key(sample.data() + i * size, 0, size), static_cast<std::uint32_t>(i)};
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
