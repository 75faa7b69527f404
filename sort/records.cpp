#include "records.h"

#include <cstring>

#include "bytes.h"

namespace mx::sort {
namespace {

// Input record offsets.
constexpr std::size_t kFieldA = 16;      // 8 digits
constexpr std::size_t kFieldB = 24;      // 60 bytes of text
constexpr std::size_t kFieldC = 84;      // 4 digits
constexpr std::size_t kFieldD = 88;      // 8 digits
constexpr std::size_t kFieldE = 96;      // 60 bytes of text
constexpr std::size_t kReference = 164;  // last 8 of the 16 reference digits
constexpr std::size_t kTextSize = 60;

void store_le32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}

void store_le16(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

// Two's complement bit pattern of a field's value.
std::uint32_t bits_of(const std::uint8_t* input, std::size_t offset, std::size_t length) {
    return static_cast<std::uint32_t>(decimal_value(input + offset, length));
}

// The low four bits of 8 (or 4) characters, the first one in the lowest
// byte of a little-endian word, as a decimal number: pairs of lanes are
// combined at once, and every lane stays below its width (165, 16 665,
// 166 666 665), so nothing carries into the next.
std::uint32_t digits8(const std::uint8_t* p) {
    std::uint64_t x = to_little(load64(p)) & 0x0F0F0F0F0F0F0F0Full;
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    return static_cast<std::uint32_t>((x * 10000 + (x >> 32)) & 0xFFFFFFFFull);
}
std::uint32_t digits4(const std::uint8_t* p) {
    std::uint64_t x = to_little(load32(p)) & 0x0F0F0F0Fu;
    x = (x * 10 + (x >> 8)) & 0x00FF00FFull;
    return static_cast<std::uint32_t>((x * 100 + (x >> 16)) & 0xFFFFull);
}

}  // namespace

std::int32_t decimal_value(const std::uint8_t* field, std::size_t length) {
    // At most 8 characters of value <= 15 each: below 2^31, no overflow.
    std::int32_t value = 0;
    if (length == 8) {
        value = static_cast<std::int32_t>(digits8(field));
    } else if (length == 4) {
        value = static_cast<std::int32_t>(digits4(field));
    } else {
        for (std::size_t i = 0; i < length; ++i) value = value * 10 + (field[i] & 0x0F);
    }
    const std::uint8_t last = field[length - 1];
    return (last < 0x30 || last >= 0xB0) ? -value : value;
}

void make_work_record(int file, const std::uint8_t* in, std::uint8_t* out) {
    const std::uint32_t reference = bits_of(in, kReference, 8);
    switch (file) {
    case 0:
        store_le32(out, bits_of(in, kFieldA, 8));
        store_le32(out + 4, reference);
        break;
    case 1:
        std::memcpy(out, in + kFieldB, kTextSize);
        store_le32(out + 60, reference);
        break;
    case 2:
        // Two bytes are enough: four characters of at most 15 each give 16665 at most, which fits
        // a signed 16-bit value.
        store_le16(out, bits_of(in, kFieldC, 4));
        std::memcpy(out + 2, in + kFieldB, kTextSize);
        store_le32(out + 62, reference);
        break;
    case 3:
        store_le32(out, bits_of(in, kFieldD, 8));
        store_le32(out + 4, reference);
        break;
    // Any number other than 0 to 3 is built as the fifth file.
    default:
        std::memcpy(out, in + kFieldE, kTextSize);
        store_le32(out + 60, reference);
        break;
    }
}

}  // namespace mx::sort
