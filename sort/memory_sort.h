// Sorting of records held in memory, by the whole record as unsigned bytes,
// with repeats found on the way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mx::sort {

// A record to sort: 8 of its bytes from the current offset, big-endian, and
// its number in the record array. A repeat of the record before it in the
// sorted order gets kRepeat in its index.
struct SortEntry {
    std::uint64_t key;
    std::uint32_t index;
};
inline constexpr std::uint32_t kRepeat = 0x80000000u;

// Sorts entries of fixed-length records by the whole record. The entries'
// keys must hold the record bytes at `offset`, and all records must agree in
// the bytes before it. Marks every repeat and returns how many there are.
std::size_t sort_entries(SortEntry* begin, SortEntry* end, const std::uint8_t* records, std::size_t size,
                         std::size_t offset);

// Sorts 64-bit keys ascending; all of them agree in their top `shared` bytes.
void sort_keys(std::uint64_t* keys, std::size_t n, std::size_t shared = 0);

// The same through `scratch`, room for `n` more keys, a byte at a time from
// the lowest (fewer passes over the keys, each without branches); returns
// where the sorted keys are: `keys` or `scratch`.
std::uint64_t* sort_keys_via(std::uint64_t* keys, std::uint64_t* scratch, std::size_t n, std::size_t shared = 0);

}  // namespace mx::sort
