// The terminal input decoder: any byte stream, arriving in any pieces with
// read ends and escape-delay timeouts in between, gives keys of the PC key
// model and mouse events only.  Byte 0 of the input sets where reads end and timeouts fall;
// the same bytes fed as one read without timeouts must decode exactly as
// decode_keys does.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/keydecode.h"

using namespace mx;

namespace {
bool valid(const Key& k) {
    // A mouse event: a press or a wheel notch on a cell, nothing else set.
    if (k.is_mouse()) return k.code == 0 && !k.extended && k.row >= 1 && k.col >= 1;
    if (k.row != 0 || k.col != 0) return false;
    if (!k.extended) return k.code != 0;
    // The extended keys the program knows and the Alt keys.
    static const std::vector<uint8_t> known = [] {
        std::vector<uint8_t> v = {scan::ShiftTab, scan::F1,   scan::F2,     scan::F10,    scan::Home,
                                  scan::Up,       scan::PgUp, scan::Left,   scan::Right,  scan::End,
                                  scan::Down,     scan::PgDn, scan::Insert, scan::Delete, scan::AltOther};
        for (char32_t c = 0x20; c < 0x7F; ++c) v.push_back(scan::alt_of(c));
        return v;
    }();
    return std::find(known.begin(), known.end(), k.code) != known.end();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const unsigned every = data[0] & 0x0F;  // a timeout after every n-th byte
    const unsigned reads = data[0] >> 4;    // a read ends after every n-th byte
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    KeyDecoder d;
    std::vector<Key> timed;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        d.feed(static_cast<uint8_t>(bytes[i]), timed);
        if (reads && (i + 1) % reads == 0) d.end_of_read();
        if (every && (i + 1) % every == 0 && d.pending()) d.flush(timed);
    }
    d.flush(timed);
    FUZZ_CHECK(!d.pending());
    for (const Key& k : timed) FUZZ_CHECK(valid(k));

    // Without timeouts: one byte at a time or all at once, the same keys.
    KeyDecoder one;
    std::vector<Key> bytewise;
    for (char c : bytes) one.feed(static_cast<uint8_t>(c), bytewise);
    one.flush(bytewise);
    const std::vector<Key> whole = decode_keys(bytes);
    FUZZ_CHECK(bytewise == whole);
    for (const Key& k : whole) FUZZ_CHECK(valid(k));
    // Never more keys than bytes (a lone ESC is one byte, one key).
    FUZZ_CHECK(whole.size() <= bytes.size());
    return 0;
}
