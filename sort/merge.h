// Merge kernels: k-way merges of sorted runs with a tree of losers. Each
// takes its records from sources with the interface of a RunReader
// (current(), advance(), shared()) and hands them, in ascending order, to an
// output's put(record, shared): `shared` is the number of bytes the record
// shares with the one put before it (the whole record for a repeat), or
// kSharedUnknown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "runs.h"

namespace mx::sort {

// What the plain merge gives as `shared`: it does not know.
inline constexpr std::size_t kSharedUnknown = SIZE_MAX;

// k-way merge with a tree of losers: one comparison per level per record.
// Each source's first 8 bytes are kept as an integer, which decides most
// comparisons without touching the records.
template <class Source, class Out>
void merge(std::vector<Source>& sources, std::size_t size, Out& out) {
    const std::size_t k = sources.size();
    if (k == 0) return;
    std::vector<std::uint64_t> keys(k);
    auto load = [&](std::size_t i) {
        if (sources[i].current() != nullptr) keys[i] = load_key(sources[i].current(), 0, size);
    };
    for (std::size_t i = 0; i < k; ++i) load(i);
    auto beats = [&](std::uint32_t a, std::uint32_t b) {
        const std::uint8_t* x = sources[a].current();
        const std::uint8_t* y = sources[b].current();
        if (x == nullptr) return false;
        if (y == nullptr) return true;
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return size > 8 && std::memcmp(x + 8, y + 8, size - 8) < 0;
    };
    std::vector<std::uint32_t> tree(k);  // [0] winner, [1..k) losers
    auto build = [&](auto& self, std::size_t node) -> std::uint32_t {
        if (node >= k) return static_cast<std::uint32_t>(node - k);
        std::uint32_t a = self(self, 2 * node);
        std::uint32_t b = self(self, 2 * node + 1);
        if (beats(b, a)) std::swap(a, b);
        tree[node] = b;
        return a;
    };
    tree[0] = build(build, 1);
    for (;;) {
        std::uint32_t winner = tree[0];
        const std::uint8_t* record = sources[winner].current();
        if (record == nullptr) break;  // every source is exhausted
        out.put(record, kSharedUnknown);
        sources[winner].advance();
        load(winner);
        for (std::size_t node = (winner + k) / 2; node >= 1; node /= 2) {
            if (beats(tree[node], winner)) std::swap(tree[node], winner);
        }
        tree[0] = winner;
    }
}

// k-way merge of records longer than 8 bytes with a tree of losers that
// keeps offset-value codes. A record's code tells it apart from a base
// record not above it: the bytes they share, and its next byte. Of two
// records with codes relative to the same base, the smaller code is the
// smaller record; only equal codes need the bytes after the shared ones.
// Every loser on the way from the winner's leaf to the root holds its code
// relative to the winner, and a run's next record comes with its code
// relative to that winner (the bytes it shares with the record before it
// in the run), so most comparisons never touch the records.
template <class Source, class Out>
void merge_coded(std::vector<Source>& sources, std::size_t size, Out& out) {
    const std::size_t k = sources.size();
    if (k == 0) return;
    constexpr std::uint32_t kDone = UINT32_MAX;  // above every record
    auto code = [&](std::size_t i, std::size_t shared) -> std::uint32_t {
        const std::uint8_t* r = sources[i].current();
        if (r == nullptr) return kDone;
        if (shared >= size) return 0;  // equal to the base
        return static_cast<std::uint32_t>((size - shared) << 8 | r[shared]);
    };
    struct Node {
        std::uint32_t source;
        std::uint32_t code;
    };
    // Plays a against b (codes relative to one base): a becomes the winner,
    // b the loser with its code relative to a.
    auto play = [&](Node& a, Node& b) {
        if (a.code == b.code) {
            if (a.code == kDone || a.code == 0) return;
            const std::size_t from = size - (a.code >> 8) + 1;
            const std::uint8_t* x = sources[a.source].current();
            const std::uint8_t* y = sources[b.source].current();
            const std::size_t at = from + common_prefix(x + from, y + from, size - from);
            if (at == size) {
                b.code = 0;
                return;
            }
            if (y[at] < x[at]) {
                std::swap(a, b);
                std::swap(x, y);
            }
            b.code = static_cast<std::uint32_t>((size - at) << 8 | y[at]);
        } else if (b.code < a.code) {
            std::swap(a, b);
        }
    };
    std::vector<Node> tree(k);  // [0] winner, [1..k) losers
    // First codes are relative to a base below every record, sharing nothing.
    auto build = [&](auto& self, std::size_t node) -> Node {
        if (node >= k) {
            const auto i = static_cast<std::uint32_t>(node - k);
            return Node{i, code(i, 0)};
        }
        Node a = self(self, 2 * node);
        Node b = self(self, 2 * node + 1);
        play(a, b);
        tree[node] = b;
        return a;
    };
    tree[0] = build(build, 1);
    for (;;) {
        Node winner = tree[0];
        if (winner.code == kDone) break;  // every source is exhausted
        Source& source = sources[winner.source];
        // The winner's code is relative to the record put before it.
        out.put(source.current(), winner.code == 0 ? size : size - (winner.code >> 8));
        source.advance();
        winner.code = code(winner.source, source.shared());
        for (std::size_t node = (winner.source + k) / 2; node >= 1; node /= 2) {
            Node& loser = tree[node];
            play(winner, loser);
        }
        tree[0] = winner;
    }
}

template <class Source, class Out>
void merge_any(std::vector<Source>& sources, std::size_t size, Out& out) {
    if (size > 8) {
        merge_coded(sources, size, out);
    } else {
        merge(sources, size, out);
    }
}

}  // namespace mx::sort
