// Byte helpers of the sorter: words loaded from records, shared prefixes,
// and keys whose integer order is the records' byte order.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mx::sort {

inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A word loaded from memory, as the little-endian number its bytes spell.
inline std::uint64_t to_little(std::uint64_t v) {
    return std::endian::native == std::endian::little ? v : __builtin_bswap64(v);
}
inline std::uint32_t to_little(std::uint32_t v) {
    return std::endian::native == std::endian::little ? v : __builtin_bswap32(v);
}

// Index, within a word loaded from memory, of the first (lowest-addressed)
// and of the last nonzero byte of `x` (x != 0).
inline int first_byte(std::uint64_t x) {
    return (std::endian::native == std::endian::little ? std::countr_zero(x) : std::countl_zero(x)) / 8;
}
inline int last_byte(std::uint64_t x) {
    return 7 - (std::endian::native == std::endian::little ? std::countl_zero(x) : std::countr_zero(x)) / 8;
}

// Number of leading bytes that `a` and `b` share, at most `size`.
inline std::size_t common_prefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const std::uint64_t x = load64(a + i) ^ load64(b + i);
        if (x != 0) return i + static_cast<std::size_t>(first_byte(x));
    }
    while (i < size && a[i] == b[i]) ++i;
    return i;
}

// Up to 8 bytes of `record` from `offset`, big-endian, zero-filled on the
// right, so that integer order equals byte order.
inline std::uint64_t load_key(const std::uint8_t* record, std::size_t offset, std::size_t size) {
    if (offset + 8 <= size) {
        const std::uint64_t v = load64(record + offset);
        return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
    }
    const std::size_t n = size - offset;
    std::uint8_t bytes[8] = {};
    std::memcpy(bytes, record + offset, n);
    std::uint64_t key = 0;
    for (std::uint8_t b : bytes) key = (key << 8) | b;  // compiles to a byte swap
    return key;
}

// Number of trailing spaces of `text` (at most `size`), a word at a time.
inline std::size_t trailing_spaces(const std::uint8_t* text, std::size_t size) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020;
    std::size_t end = size;
    while (end >= 8) {
        const std::uint64_t x = load64(text + end - 8) ^ kSpaces;
        if (x != 0) return size - (end - 8 + static_cast<std::size_t>(last_byte(x)) + 1);
        end -= 8;
    }
    while (end > 0 && text[end - 1] == ' ') --end;
    return size - end;
}

}  // namespace mx::sort
