#include "platform/cp437.h"

#include <algorithm>
#include <utility>

namespace mx::cp437 {

namespace {

// Unicode -> code, sorted by code point for binary search.  Built once.
// Below 128, where most text is, a direct table (-1: no code) answers.
struct ReverseTable {
    std::array<std::pair<char32_t, uint8_t>, 256> e{};
    std::array<int16_t, 128> low{};
    ReverseTable() {
        for (unsigned i = 0; i < 256; ++i) e[i] = {kGlyphs[i], static_cast<uint8_t>(i)};
        // Code 0 is drawn as a blank but a typed blank is code 32.
        e[0].first = 0;
        std::sort(e.begin(), e.end());
        low.fill(-1);
        for (auto it = e.rbegin(); it != e.rend(); ++it)  // the first of equal code points wins
            if (it->first < low.size()) low[it->first] = it->second;
    }
};

const ReverseTable& reverse() {
    static const ReverseTable t;
    return t;
}

}  // namespace

std::optional<uint8_t> from_unicode(char32_t u) {
    // Characters that look the same as a code page glyph and that keyboards
    // and input methods produce in its place.
    switch (u) {
    case U'β': return 0xE1;  // the code page's ß doubles as beta
    case U'Ω': return 0xEA;  // OHM SIGN
    case U'μ': return 0xE6;  // GREEK SMALL LETTER MU
    default: break;
    }
    if (u < 128) {
        const int16_t c = reverse().low[u];
        if (c < 0) return std::nullopt;
        return static_cast<uint8_t>(c);
    }
    const auto& e = reverse().e;
    auto it = std::lower_bound(e.begin(), e.end(), std::pair<char32_t, uint8_t>{u, 0});
    if (it != e.end() && it->first == u) return it->second;
    return std::nullopt;
}

void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else if (u < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (u >> 18)));
        out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
}

std::size_t utf8_length(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) return 1;
    std::size_t need;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        if (b == 0xE0) lo = 0xA0;  // overlong
        if (b == 0xED) hi = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return 0;
        const auto c = static_cast<uint8_t>(s[i + k]);
        if (c < lo || c > hi) return 0;
        lo = 0x80;
        hi = 0xBF;
    }
    return need + 1;
}

std::optional<char32_t> next_utf8(std::string_view s, std::size_t& i) {
    const std::size_t n = utf8_length(s, i);
    if (n == 0) return std::nullopt;
    const auto lead = static_cast<uint8_t>(s[i]);
    char32_t u = n == 1 ? lead : lead & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) u = u << 6 | (static_cast<uint8_t>(s[i + k]) & 0x3Fu);
    i += n;
    return u;
}

std::string to_utf8(const std::string& cp437_text) {
    std::string out;
    for (unsigned char c : cp437_text) append_utf8(out, kGlyphs[c]);
    return out;
}

}  // namespace mx::cp437
