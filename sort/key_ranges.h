// Key ranges of a work file: splitters cut its key space into buckets that
// can be sorted one by one, each on its own, and written one after the
// other.
//
// With m splitters s_0 < s_1 < ... < s_{m-1} there are m + 1 buckets:
// bucket 0 holds the records below s_0, bucket b the records strictly
// between s_{b-1} and s_b, bucket m those above s_{m-1}. A record equal to
// a splitter is in no bucket: however often it comes it is one record, so
// only whether it came is kept, and it is written after the records of the
// bucket below it. Every record of a bucket between two splitters starts
// with the bytes the two share; only the rest of it is stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bytes.h"
#include "records.h"

namespace mx::sort {

class KeyRanges {
public:
    // `splitters`: distinct records of `size` bytes in ascending order, one
    // after the other.
    KeyRanges(std::size_t size, std::vector<std::uint8_t> splitters);

    std::size_t size() const { return size_; }
    std::size_t buckets() const { return count_ + 1; }
    std::size_t splitters() const { return count_; }
    const std::uint8_t* splitter(std::size_t i) const { return splitters_.data() + i * size_; }

    // The bucket of `record`, or, with `equal` set, the splitter it equals.
    std::size_t find(const std::uint8_t* record, bool& equal) const {
        if (!table_.empty()) {
            const Node& root = nodes_[0];
            const std::size_t at = root.offset;
            if (at == 0 || std::memcmp(record, splitters_.data(), at) == 0) {
                const std::uint16_t b = table_[(std::size_t{record[at]} << 8 | record[at + 1]) >> kTableShift];
                if (b != kInTree) {
                    equal = false;
                    return b;
                }
            }
        }
        return search(record, equal);
    }

    // Leading bytes that every record of bucket `b` has, and those bytes.
    std::size_t shared(std::size_t b) const { return shared_[b]; }
    const std::uint8_t* prefix(std::size_t b) const {
        static const std::uint8_t kNone[kMaxWorkRecordSize] = {};
        return b == 0 ? kNone : splitter(b - 1);
    }

private:
    // The splitters [lo, hi) of a node agree in their first `offset` bytes,
    // of which a record that reaches the node is known to share the first
    // `from`. The node's keys are the splitters' distinct 8 bytes from
    // `offset` (as big-endian integers), ascending, at keys_[first, first +
    // count). Key i stands for the splitters from starts_[first + i] on;
    // starts_[first + count] is hi. children_ gives the node of those that
    // agree in the key too, or kSingle where only one does.
    //
    // A node's keys are searched 16 at a time: keys_ holds them padded to a
    // multiple of 16, and index_ from `index` on the levels above them,
    // top first, each the last key of every 16 of the level below.
    struct Node {
        std::uint32_t first;
        std::uint32_t count;
        std::uint32_t lo, hi;
        std::uint32_t index;
        std::uint8_t levels;  // above the keys
        std::uint8_t from, offset;
    };
    static constexpr std::uint32_t kSingle = UINT32_MAX;
    std::uint32_t build(std::size_t lo, std::size_t hi, std::size_t from);
    void build_table();
    void build_root_runs();
    std::size_t search(const std::uint8_t* record, bool& equal) const;
    std::size_t lower_bound(const Node& node, std::uint64_t key) const;

    std::size_t size_;
    std::size_t count_;
    std::vector<std::uint8_t> splitters_;
    std::vector<Node> nodes_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint64_t> index_;
    std::vector<std::uint32_t> starts_;
    std::vector<std::uint32_t> children_;
    std::vector<std::uint8_t> shared_;  // per bucket
    // In front of the nodes, where the splitters mostly differ in the top
    // 12 bits of their two bytes after the bytes all of them share: the
    // bucket of a record by those bits, or kInTree where a splitter has
    // them too. 8 KiB, so that it stays in the nearest cache.
    static constexpr std::uint16_t kInTree = UINT16_MAX;
    static constexpr int kTableShift = 4;
    std::vector<std::uint16_t> table_;
    // Where the root has more than 16 keys: by the top 12 bits of a key,
    // the first of the root's keys that are not below them in those bits
    // (4097 entries). A record whose bits start a run of at most 16 keys is
    // placed among the root's keys by that run alone. The root's keys are
    // padded by at least 16, so that a run read from any of them stays in
    // the node.
    static constexpr int kRunBits = 12;
    std::vector<std::uint16_t> root_runs_;
};

// Chooses at most `wanted - 1` splitters from `sample` (records of `size`
// bytes, in any order; sorted here) so that the buckets get about equal
// parts of it. A record that fills more than a bucket's part of the sample
// becomes a splitter itself.
KeyRanges choose_key_ranges(std::size_t size, std::vector<std::uint8_t>& sample, std::size_t wanted);

// ---- stored form of a bucket's records ---------------------------------------
//
// A record of a bucket whose records share `from` bytes is stored without
// them. 8-byte records: the remaining bytes. Longer ones: a byte n, the n
// bytes of the text from `from` on without its trailing spaces, then the
// bytes of the 4-byte reference that `from` does not cover.

inline constexpr std::size_t kMaxStoredSize = kMaxWorkRecordSize + 1;

// Writes the stored form of `record` to `out`; returns its length.
inline std::size_t store_record(const std::uint8_t* record, std::size_t size, std::size_t from, std::uint8_t* out) {
    if (size == 8) {
        std::memcpy(out, record + from, 8 - from);
        return 8 - from;
    }
    const std::size_t text = text_size(size);
    const std::size_t end = text - trailing_spaces(record, text);
    const std::size_t literal = end > from ? end - from : 0;
    const std::size_t tail = from > text ? from : text;
    out[0] = static_cast<std::uint8_t>(literal);
    std::memcpy(out + 1, record + from, literal);
    std::memcpy(out + 1 + literal, record + tail, size - tail);
    return 1 + literal + size - tail;
}

// Rebuilds a record from its stored form at `in` (at least `available`
// bytes) and the bucket's shared bytes. Returns the length of the stored
// form, or 0 when it is not a whole, valid one.
inline std::size_t load_record(const std::uint8_t* in, std::size_t available, const std::uint8_t* prefix,
                               std::size_t size, std::size_t from, std::uint8_t* record) {
    std::memcpy(record, prefix, from);
    if (size == 8) {
        if (available < 8 - from) return 0;
        std::memcpy(record + from, in, 8 - from);
        return 8 - from;
    }
    const std::size_t text = text_size(size);
    const std::size_t tail = from > text ? from : text;
    if (available < 1) return 0;
    const std::size_t literal = in[0];
    if (literal > (from < text ? text - from : 0) || available < 1 + literal + size - tail) return 0;
    std::memcpy(record + from, in + 1, literal);
    if (from + literal < text) std::memset(record + from + literal, ' ', text - from - literal);
    std::memcpy(record + tail, in + 1 + literal, size - tail);
    return 1 + literal + size - tail;
}

}  // namespace mx::sort
