/*
 * Walks the input once, copying printable ASCII and whole UTF-8 characters and turning the other
 * bytes into hex escapes.
 */
#include "platform/printable.h"

#include <cstdint>

#include "platform/cp437.h"

namespace mx {

namespace {

void escape(std::string& out, uint8_t b) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 15];
}

}  // namespace

std::string printable(std::string_view bytes) {
    std::string out;
    // A lower bound only: an escaped byte grows to four characters.
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b >= 0x20 && b < 0x7F) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t n = b >= 0x80 ? cp437::utf8_length(bytes, i) : 0;
        // U+0080 to U+009F are C1 controls: 0xC2 0x80 to 0xC2 0x9F.
        const bool c1 = n == 2 && b == 0xC2 && static_cast<uint8_t>(bytes[i + 1]) <= 0x9F;
        // Length 0 escapes a single byte and resumes at the next, so a bad lead byte does not
        // swallow the text after it; C2 85 comes out as \xc2\x85.
        if (n == 0 || c1) {
            const std::size_t len = c1 ? 2 : 1;
            for (std::size_t k = 0; k < len; ++k) escape(out, static_cast<uint8_t>(bytes[i + k]));
            i += len;
            continue;
        }
        out.append(bytes.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace mx
