// Bounds-checked little-endian access to the bytes of MENDRIX.CFG (or of
// one of its records): every read and write names a buffer and an offset,
// and none of them ever touches a byte outside the buffer.  Reads past the
// end give 0; writes past the end are dropped.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mx::cfg {

using ConstBytes = std::span<const uint8_t>;
using MutBytes = std::span<uint8_t>;

inline uint8_t get_u8(ConstBytes b, std::size_t at) { return at < b.size() ? b[at] : 0; }

inline uint16_t get_u16(ConstBytes b, std::size_t at) {
    return static_cast<uint16_t>(get_u8(b, at) | get_u8(b, at + 1) << 8);
}

inline uint32_t get_u32(ConstBytes b, std::size_t at) {
    return static_cast<uint32_t>(get_u16(b, at)) | static_cast<uint32_t>(get_u16(b, at + 2)) << 16;
}

// An unsigned number of `width` bytes (1, 2 or 4).
inline uint32_t get_uint(ConstBytes b, std::size_t at, std::size_t width) {
    uint32_t v = 0;
    for (std::size_t i = width; i-- > 0;) v = v << 8 | get_u8(b, at + i);
    return v;
}

inline void put_u8(MutBytes b, std::size_t at, uint8_t v) {
    if (at < b.size()) b[at] = v;
}

inline void put_u16(MutBytes b, std::size_t at, uint16_t v) {
    put_u8(b, at, static_cast<uint8_t>(v & 0xFF));
    put_u8(b, at + 1, static_cast<uint8_t>(v >> 8));
}

inline void put_u32(MutBytes b, std::size_t at, uint32_t v) {
    put_u16(b, at, static_cast<uint16_t>(v & 0xFFFF));
    put_u16(b, at + 2, static_cast<uint16_t>(v >> 16));
}

inline void put_uint(MutBytes b, std::size_t at, std::size_t width, uint32_t v) {
    for (std::size_t i = 0; i < width; ++i) put_u8(b, at + i, static_cast<uint8_t>(v >> (8 * i)));
}

// Makes `to` a copy of `from`, keeping its storage.  The bytes go through
// memcpy: a vector's own copy moves them with memmove, which under
// AddressSanitizer is a plain loop, and for a whole 777 KB file that loop
// costs more than the work done on the copy.
inline void copy_into(std::vector<uint8_t>& to, ConstBytes from) {
    to.resize(from.size());
    if (!from.empty()) std::memcpy(to.data(), from.data(), from.size());
}

// The bytes [at, at + size) that lie inside the buffer.
inline ConstBytes field(ConstBytes b, std::size_t at, std::size_t size) {
    if (at >= b.size()) return {};
    return b.subspan(at, std::min(size, b.size() - at));
}
inline MutBytes field(MutBytes b, std::size_t at, std::size_t size) {
    if (at >= b.size()) return {};
    return b.subspan(at, std::min(size, b.size() - at));
}

// The NUL-terminated text of a field of `size` bytes: up to its terminator,
// or the whole field when it holds none.
inline std::string get_text(ConstBytes b, std::size_t at, std::size_t size) {
    const ConstBytes f = field(b, at, size);
    std::size_t n = 0;
    while (n < f.size() && f[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(f.data()), n);
}

// Writes `text` into a field of `size` bytes: at most size - 1 bytes, then
// NULs to the end of the field.
inline void put_text(MutBytes b, std::size_t at, std::size_t size, std::string_view text) {
    const MutBytes f = field(b, at, size);
    if (f.empty()) return;
    const std::size_t n = std::min(text.size(), f.size() - 1);
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = i < n ? static_cast<uint8_t>(text[i]) : 0;
}

// Writes `text` and its NUL into a field of `size` bytes; the bytes after
// the NUL keep what they held.  A text as long as the field (one that came
// from a field without a terminator) goes back without one.
inline void put_plain_text(MutBytes b, std::size_t at, std::size_t size, std::string_view text) {
    const MutBytes f = field(b, at, size);
    const std::size_t n = std::min(text.size(), f.size());
    for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<uint8_t>(text[i]);
    if (n < f.size()) f[n] = 0;
}

// Writes up to `size` bytes of `text`, then NULs to the end of the field
// (a text as long as the field has no terminator).
inline void put_filled_text(MutBytes b, std::size_t at, std::size_t size, std::string_view text) {
    const MutBytes f = field(b, at, size);
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

}  // namespace mx::cfg
