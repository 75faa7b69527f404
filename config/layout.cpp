// The byte-level rules of MENDRIX.CFG: the header chain, where sections 1
// to 6 and the records lie, the image as a load takes it from the file, and
// the merge of two programs' changes.  No file is opened here.
#include "config/layout.h"

#include <algorithm>
#include <cstring>

#include "config/bytes.h"

namespace mx::cfg::layout {

// ---- Headers inside a byte buffer -----------------------------------------
// Positions are 64-bit so that a 32-bit file offset plus a length never wraps.

uint32_t get_u32(const Bytes& b, uint64_t at) {
    if (at + 4 > b.size()) return 0;  // a header cut off by the end of the file points nowhere
    return cfg::get_u32(b, static_cast<std::size_t>(at));
}

void put_header(Bytes& b, uint64_t at, uint8_t number, uint32_t next) {
    if (at + kHeaderSize > b.size()) return;
    b[static_cast<std::size_t>(at)] = number;
    b[static_cast<std::size_t>(at) + 1] = 0;
    cfg::put_u32(b, static_cast<std::size_t>(at + 2), next);
}

void put_block(Bytes& b, uint64_t at, const uint8_t* src, std::size_t n) {
    if (at > b.size()) return;
    const std::size_t room = static_cast<std::size_t>(b.size() - at);
    std::memcpy(b.data() + at, src, std::min(n, room));
}

// Copies what the buffer holds of [at, at + n); the rest of `dst` is left alone.
void copy_available(const Bytes& b, uint64_t at, uint8_t* dst, std::size_t n) {
    if (at >= b.size()) return;
    const std::size_t have = static_cast<std::size_t>(b.size() - at);
    std::memcpy(dst, b.data() + at, std::min(n, have));
}

const SectionInfo* info(uint8_t number) {
    if (number < 1 || number > kSections.size()) return nullptr;
    return &kSections[number - 1u];
}

// ---- The header chain ----------------------------------------------------

namespace {

// Follows the chain from offset 0, showing `stop` each complete header it
// reaches (its position and number) until `stop` says true: the walk has
// then found that header.  Every step must move past the header it leaves
// and stay inside the file, so the walk ends after at most size / 6 steps
// and never reads outside the buffer.  Reaching the end of the file exactly
// at a header position is Missing; any other way out (a header cut short, a
// next_header pointing backwards, into its own header or past the end) is
// Damaged.
template <class Stop>
WalkResult follow_chain(const Bytes& f, Stop stop) {
    WalkResult r;
    const uint64_t size = f.size();
    uint64_t pos = 0;
    for (;;) {
        if (pos == size) {
            r.status = Walk::Missing;
            r.end = pos;
            return r;
        }
        if (pos + kHeaderSize > size) return r;
        if (stop(pos, f[static_cast<std::size_t>(pos)])) {
            r.status = Walk::Found;
            r.header_at = pos;
            return r;
        }
        const uint64_t next = get_u32(f, pos + 2);
        if (next < pos + kHeaderSize || next > size) return r;
        pos = next;
    }
}

}  // namespace

// Follows the chain until a header numbered `wanted` (pass a value above 255
// to walk the whole chain), noting the numbers it passes.
WalkResult walk(const Bytes& f, unsigned wanted) {
    uint32_t seen = 0;
    WalkResult r = follow_chain(f, [wanted, &seen](uint64_t, uint8_t number) {
        if (number == wanted) return true;
        if (number < 32) seen |= 1u << number;
        return false;
    });
    r.seen = seen;
    return r;
}

std::vector<uint64_t> chain_headers(const Bytes& f, std::size_t most) {
    std::vector<uint64_t> headers;
    if (most == 0) return headers;
    follow_chain(f, [&headers, most](uint64_t at, uint8_t) {
        headers.push_back(at);
        return headers.size() == most;
    });
    return headers;
}

// Whether a save of sections 1 to 6 can rewrite them at their fixed places
// without cutting off what follows: the file ends inside them, or the chain
// passes a header exactly at 14584 (the start of section 7) and goes on from
// there without pointing backwards.  The chain may end anywhere after that:
// at the end of the file, inside a section cut short (its header too), or at
// section 9 with bytes after it; all of those bytes stay as they are.
bool save_keeps_the_rest(const Bytes& f) {
    const uint64_t size = f.size();
    if (size <= kFixedEnd) return true;
    uint64_t pos = 0;
    while (pos < kFixedEnd) {
        if (pos + kHeaderSize > size) return false;
        const uint64_t next = get_u32(f, pos + 2);
        if (next < pos + kHeaderSize || next > size) return false;
        pos = next;
    }
    if (pos != kFixedEnd) return false;
    for (;;) {
        if (pos + kHeaderSize > size) return true;
        const uint64_t next = get_u32(f, pos + 2);
        if (next < pos + kHeaderSize) return false;
        if (next >= size || f[static_cast<std::size_t>(pos)] == 9) return true;
        pos = next;
    }
}

// Whether the chain can be followed from offset 0 to its end without a
// next_header that points backwards or into its own header: it may end at
// the end of the file, inside a section cut short (its header too), or at
// section 9 with bytes after it.
bool chain_sound(const Bytes& f) {
    const uint64_t size = f.size();
    uint64_t pos = 0;
    for (;;) {
        if (pos + kHeaderSize > size) return true;
        const uint64_t next = get_u32(f, pos + 2);
        if (next < pos + kHeaderSize) return false;
        if (next >= size || f[static_cast<std::size_t>(pos)] == 9) return true;
        pos = next;
    }
}

// Whether [at, at + n) lies inside the data of one section that the chain
// reaches.  The data of a section ends at its next_header, or at the end of
// the file for a last section cut short; a header whose number is not one
// of the nine sections has no data and ends the chain.
bool inside_a_section(const Bytes& f, uint64_t at, uint64_t n) {
    const uint64_t size = f.size();
    uint64_t pos = 0;
    while (pos + kHeaderSize <= size) {
        const uint8_t number = f[static_cast<std::size_t>(pos)];
        const uint64_t next = get_u32(f, pos + 2);
        if (next < pos + kHeaderSize || number < 1 || number > kSections.size()) return false;
        const uint64_t end = std::min(next, size);
        if (at >= pos + kHeaderSize && at + n <= end) return true;
        if (next > size) return false;
        pos = next;
    }
    return false;
}

Bytes new_file_image() {
    Bytes f(kFileSize, 0);
    for (const SectionInfo& s : kSections) put_header(f, s.header_at, s.number, s.next_header);
    return f;
}

// The section 6 array as the loader takes it from the file: records one
// after the other while they lie inside the file and before the section's
// next_header, empty names read as "Unused".
void section6_from_file(const Bytes& f, uint8_t* out, bool* damaged) {
    std::memset(out, 0, kSection6Bytes);
    const WalkResult w = walk(f, 6);
    if (damaged) *damaged = w.status == Walk::Damaged;
    if (w.status != Walk::Found) return;
    const uint64_t next = get_u32(f, w.header_at + 2);
    uint64_t pos = w.header_at + kHeaderSize;
    for (std::size_t i = 0; i < kRecordsPerSection; ++i, pos += kSpecialBoardSize) {
        const uint64_t end = pos + kSpecialBoardSize;
        if (end > f.size() || end > next) break;
        uint8_t* rec = out + i * kSpecialBoardSize;
        std::memcpy(rec, f.data() + pos, kSpecialBoardSize);
        if (rec[kNameAt] == 0) std::memcpy(rec + kNameAt, "Unused", 7);
    }
}

// The image as a load takes it from the file.  Sections 1 to 5 in
// sequence: header, fixed-size data, then on at the header's next_header;
// section numbers are not checked.  Whatever the file does not hold stays
// zero; a header that is not complete ends the read.
Bytes image_from_file(const Bytes& f, bool* damaged) {
    Bytes img(kImageSize, 0);
    uint64_t pos = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        if (pos + kHeaderSize > f.size()) break;
        copy_available(f, pos + kHeaderSize, &img[kImageAt[i]], kSections[i].data_size);
        pos = get_u32(f, pos + 2);
    }
    section6_from_file(f, &img[kImageAt[5]], damaged);
    return img;
}

// The image in blocks that one form changes as a whole: section 1 is shared
// by two forms (the operator's name at offset 81, 31 bytes, and the rest;
// its two marker bytes are no setting), sections 2 to 5 are one block each,
// section 6 one block per record.  Two programs' changes are merged block by
// block, so that no setting is ever made of bytes from both.
const std::vector<Block>& blocks() {
    static const std::vector<Block> list = [] {
        std::vector<Block> b{{2, 79}, {81, 31}, {112, 244}};
        for (std::size_t i = 1; i < 5; ++i) b.push_back({kImageAt[i], kSections[i].data_size});
        for (std::size_t r = 0; r < kRecordsPerSection; ++r)
            b.push_back({kImageAt[5] + r * kSpecialBoardSize, kSpecialBoardSize});
        return b;
    }();
    return list;
}

bool same_block(const Bytes& a, const Bytes& b, const Block& k) {
    return std::equal(a.begin() + static_cast<std::ptrdiff_t>(k.at),
                      a.begin() + static_cast<std::ptrdiff_t>(k.at + k.size),
                      b.begin() + static_cast<std::ptrdiff_t>(k.at));
}

void copy_block(Bytes& to, const Bytes& from, const Block& k) {
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(k.at), k.size,
                to.begin() + static_cast<std::ptrdiff_t>(k.at));
}

// Three-way merge of the image: `mine` (this program's) and `disk` (the
// file's now), both grown from `base`.  A block only one side changed takes
// that side; a block both changed to different values is a conflict, which
// takes `mine` when `mine_wins`, else the disk's.
Bytes merge(const Bytes& base, const Bytes& mine, const Bytes& disk, bool mine_wins, bool& conflict) {
    Bytes out = disk;
    conflict = false;
    for (const Block& k : blocks()) {
        if (same_block(mine, base, k) || same_block(mine, disk, k)) continue;
        if (!same_block(disk, base, k)) {
            conflict = true;
            if (!mine_wins) continue;
        }
        copy_block(out, mine, k);
    }
    return out;
}

}  // namespace mx::cfg::layout
