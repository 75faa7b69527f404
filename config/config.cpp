#include "config/config.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "platform/hostfs.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace mx::cfg {

const std::array<SectionInfo, 9> kSections{{
    {1, 0, 356, 0, 362},
    {2, 362, 36, 0, 404},
    {3, 404, 280, 0, 690},
    {4, 690, 39, 0, 735},
    {5, 735, 67, 0, 808},
    {6, 808, kRecordsPerSection * kSpecialBoardSize, kSpecialBoardSize, 14584},
    {7, 14584, kRecordsPerSection * kAreaListSize, kAreaListSize, 271120},
    {8, 271120, kRecordsPerSection * kGroupSetSize, kGroupSetSize, 667396},
    {9, 667396, kRecordsPerSection * kAreaSetSize, kAreaSetSize, 777052},
}};

std::array<uint8_t, 356> section1{};
std::array<uint8_t, 36> section2{};
std::array<uint8_t, 280> section3{};
std::array<uint8_t, 39> section4{};
std::array<uint8_t, 67> section5{};
std::vector<uint8_t> section6;

namespace {

void no_report(const std::string&) {}

}  // namespace

void (*report_error)(const std::string& text) = no_report;

namespace {

// Sections 1 to 6 end here; a save owns every byte before it.
constexpr uint32_t kFixedEnd = 14584;
constexpr std::size_t kSection6Bytes = kRecordsPerSection * kSpecialBoardSize;
constexpr std::size_t kNameAt = 12;   // board name inside a section-6 record

const char* const kDamaged = "MENDRIX.CFG is damaged: its section headers cannot be followed";

using Bytes = std::vector<uint8_t>;

// ---- Little-endian access inside a byte buffer ---------------------------
// Positions are 64-bit so that a 32-bit file offset plus a length never wraps.

uint32_t get_u32(const Bytes& b, uint64_t at) {
    if (at + 4 > b.size()) return 0;
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void put_header(Bytes& b, uint64_t at, uint8_t number, uint32_t next) {
    if (at + kHeaderSize > b.size()) return;
    b[at] = number;
    b[at + 1] = 0;
    for (int i = 0; i < 4; ++i) b[at + 2 + i] = static_cast<uint8_t>(next >> (8 * i));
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

struct WalkResult {
    Walk status = Walk::Damaged;
    uint64_t header_at = 0;   // Found: the matching header
    uint64_t end = 0;         // Missing: the end of the file where the walk stopped
    uint32_t seen = 0;        // bit n: a header with number n was passed
};

// Follows the chain from offset 0 until a header numbered `wanted` (pass a
// value above 255 to walk the whole chain).  Every step must move past the
// header it leaves and stay inside the file, so the walk ends after at most
// size / 6 steps and never reads outside the buffer.  Reaching the end of the
// file exactly at a header position means the section is missing; any other
// way out (a header cut short, a next_header pointing backwards, into its own
// header or past the end) is damage.
WalkResult walk(const Bytes& f, unsigned wanted) {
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
        const uint8_t number = f[pos];
        if (number == wanted) {
            r.status = Walk::Found;
            r.header_at = pos;
            return r;
        }
        if (number < 32) r.seen |= 1u << number;
        const uint64_t next = get_u32(f, pos + 2);
        if (next < pos + kHeaderSize || next > size) return r;
        pos = next;
    }
}

bool chain_followable(const Bytes& f) { return walk(f, 0x100).status != Walk::Damaged; }

// Whether the chain passes a header exactly at `at` (with no damage before it).
bool chain_passes(const Bytes& f, uint64_t at) {
    const uint64_t size = f.size();
    uint64_t pos = 0;
    while (pos + kHeaderSize <= size) {
        if (pos == at) return true;
        const uint64_t next = get_u32(f, pos + 2);
        if (next < pos + kHeaderSize || next > size) return false;
        pos = next;
    }
    return false;
}

bool read_file(Bytes& f) { return hostfs::read_all(config_path, f); }

bool replace(const Bytes& f, const char* what) {
    std::string why;
    if (hostfs::replace_file(config_path, f, &why)) return true;
    report_error(std::string("MENDRIX.CFG ") + what + ": " + (why.empty() ? "write failed" : why));
    return false;
}

Bytes new_file_image() {
    Bytes f(kFileSize, 0);
    for (const SectionInfo& s : kSections) put_header(f, s.header_at, s.number, s.next_header);
    return f;
}

void zero_images() {
    section1.fill(0);
    section2.fill(0);
    section3.fill(0);
    section4.fill(0);
    section5.fill(0);
}

// Sections 1 to 5 in sequence: header, fixed-size data, then on at the
// header's next_header.  Section numbers are not checked here.  Whatever the
// file does not hold stays zero; a header that is not complete ends the read.
void read_sections_1_to_5(const Bytes& f) {
    zero_images();
    uint8_t* const images[5] = {section1.data(), section2.data(), section3.data(),
                                section4.data(), section5.data()};
    uint64_t pos = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        if (pos + kHeaderSize > f.size()) return;
        copy_available(f, pos + kHeaderSize, images[i], kSections[i].data_size);
        pos = get_u32(f, pos + 2);
    }
}

// Waits for SPACE (true) or ESC (false) after the prompt on row 25.
bool ask_create() {
    CellScreen& s = screen();
    s.goto_rc(25, 1);
    s.set_colours(0, 7);
    s.put_text("Unable to open MENDRIX.CFG, press SPACE to create, ESC to abort");
    for (;;) {
        const Key k = read_key();
        if (k.is(keys::Space)) return true;
        if (k.is(keys::Esc)) return false;
    }
}

}  // namespace

uint8_t load_config() {
    Bytes f;
    if (!read_file(f)) {
        if (hostfs::exists(config_path)) {
            // The file is there but cannot be read: creating it would wipe the
            // operator's settings, so the program does not start on it.
            report_error("MENDRIX.CFG cannot be read");
            return 2;
        }
        if (!ask_create()) return 2;
        zero_images();
        if (!replace(new_file_image(), "not created") || !read_file(f)) f.clear();
    }
    read_sections_1_to_5(f);
    load_section6_array();
    return 0;
}

// Writes sections 1 to 6 at their fixed places; every byte from 14584 on stays
// as it was.  This is only sound when the file's own chain lets the fixed
// sections be rewritten without cutting off what follows: the file ends
// within the fixed region (the save then rewrites all of it and leaves a
// file of sections 1 to 6), or its chain can be followed to the end and
// passes a header exactly at 14584 (the start of section 7).  Any other file
// is not one the program can navigate: the save is refused with a message
// and nothing is written.
void save_config() {
    Bytes f;
    if (!read_file(f)) {
        report_error("MENDRIX.CFG not saved: cannot be opened");
        return;
    }
    if (f.size() > kFixedEnd && !(chain_followable(f) && chain_passes(f, kFixedEnd))) {
        report_error(kDamaged);
        return;
    }
    if (f.size() < kFixedEnd) f.resize(kFixedEnd, 0);

    section1[0] = 1;   // format marker
    section1[1] = 20;
    const uint8_t* const images[5] = {section1.data(), section2.data(), section3.data(),
                                      section4.data(), section5.data()};
    for (std::size_t i = 0; i < 5; ++i) {
        const SectionInfo& s = kSections[i];
        put_header(f, s.header_at, s.number, s.next_header);
        put_block(f, s.header_at + kHeaderSize, images[i], s.data_size);
    }
    const SectionInfo& s6 = kSections[5];
    put_header(f, s6.header_at, s6.number, s6.next_header);
    Bytes records(kSection6Bytes, 0);
    std::memcpy(records.data(), section6.data(), std::min(section6.size(), kSection6Bytes));
    put_block(f, s6.header_at + kHeaderSize, records.data(), records.size());
    replace(f, "not saved");
}

uint8_t load_section6_array() {
    section6.assign(kSection6Bytes, 0);
    Bytes f;
    if (!read_file(f)) return 0;
    const WalkResult w = walk(f, 6);
    if (w.status == Walk::Damaged) report_error(kDamaged);
    if (w.status != Walk::Found) return 0;

    const uint64_t next = get_u32(f, w.header_at + 2);
    uint64_t pos = w.header_at + kHeaderSize;
    for (std::size_t i = 0; i < kRecordsPerSection; ++i, pos += kSpecialBoardSize) {
        const uint64_t end = pos + kSpecialBoardSize;
        if (end > f.size() || end > next) break;
        uint8_t* rec = section6.data() + i * kSpecialBoardSize;
        std::memcpy(rec, f.data() + pos, kSpecialBoardSize);
        if (rec[kNameAt] == 0) std::memcpy(rec + kNameAt, "Unused", 7);
    }
    return 0;
}

Walk find_section(uint8_t number, uint32_t& records_start, uint32_t* append_at) {
    Bytes f;
    if (!read_file(f)) return Walk::NoFile;
    WalkResult w = walk(f, number);
    if (w.status == Walk::Found) {
        const uint64_t start = w.header_at + kHeaderSize;
        const SectionInfo* s = info(number);
        // The editors of sections 7 to 9 use all 255 slots: the section must
        // hold them inside the file and before the next header.
        if (s && s->number >= 7) {
            const uint64_t next = get_u32(f, w.header_at + 2);
            const uint64_t need = start + s->data_size;
            if (next < need || next > f.size()) w.status = Walk::Damaged;
        }
        records_start = static_cast<uint32_t>(start);
    } else if (w.status == Walk::Missing && append_at) {
        *append_at = static_cast<uint32_t>(w.end);
    }
    return w.status;
}

// Appends the missing section `number` at the end of the file.  The header
// carries the position right after the new section, which is the fixed
// next_header of the layout table whenever the section lands at its fixed
// place.  When the file ends exactly where an earlier section that is also
// missing belongs (a file of sections 1 to 6 asked for section 8 first), the
// sections in between are appended first, empty, so the file keeps the fixed
// layout that readers of the complete file rely on.
bool append_section(uint8_t number, uint32_t append_at, uint32_t& records_start) {
    const SectionInfo* target = info(number);
    if (!target || target->record_size == 0) return false;
    Bytes f;
    if (!read_file(f)) {
        report_error("MENDRIX.CFG: section not added, cannot be opened");
        return false;
    }
    const WalkResult w = walk(f, number);
    if (w.status != Walk::Missing || w.end != append_at || !chain_followable(f)) {
        report_error(kDamaged);
        return false;
    }
    uint8_t first = number;
    for (uint8_t n = 1; n < number; ++n) {
        const uint32_t between = ((1u << number) - 1) & ~((1u << n) - 1);
        if (kSections[n - 1u].header_at == append_at && (w.seen & between) == 0) {
            first = n;
            break;
        }
    }
    uint64_t pos = append_at;
    for (uint8_t n = first; n <= number; ++n) {
        const uint64_t next = pos + kHeaderSize + kSections[n - 1u].data_size;
        if (next > UINT32_MAX) return false;
        f.resize(static_cast<std::size_t>(next), 0);
        put_header(f, pos, n, static_cast<uint32_t>(next));
        records_start = static_cast<uint32_t>(pos + kHeaderSize);
        pos = next;
    }
    return replace(f, "section not added");
}

bool read_bytes(uint32_t pos, uint8_t* buf, std::size_t len) {
    std::memset(buf, 0, len);
    std::FILE* fp = hostfs::open(config_path, "rb");
    if (!fp) return false;
    if (std::fseek(fp, static_cast<long>(pos), SEEK_SET) == 0) {
        const std::size_t got = std::fread(buf, 1, len, fp);
        (void)got;   // bytes past the end stay zero
    }
    std::fclose(fp);
    return true;
}

// A record write goes only into a file whose chain can be followed, and only
// over bytes the file already holds (positions come from a walk; a write past
// the end would leave a hole of undefined sections).
bool write_patches(const std::vector<Patch>& patches) {
    Bytes f;
    if (!read_file(f)) {
        report_error("MENDRIX.CFG not written: cannot be opened");
        return false;
    }
    if (!chain_followable(f)) {
        report_error(kDamaged);
        return false;
    }
    for (const Patch& p : patches) {
        if (static_cast<uint64_t>(p.pos) + p.bytes.size() > f.size()) {
            report_error("MENDRIX.CFG not written: record lies past the end of the file");
            return false;
        }
    }
    for (const Patch& p : patches) put_block(f, p.pos, p.bytes.data(), p.bytes.size());
    return replace(f, "not written");
}

bool write_bytes(uint32_t pos, const uint8_t* buf, std::size_t len) {
    return write_patches({Patch{pos, Bytes(buf, buf + len)}});
}

std::vector<uint8_t> new_config_image() { return new_file_image(); }

bool read_config_file(std::vector<uint8_t>& out) {
    out.clear();
    return read_file(out);
}

bool write_config_file(const std::vector<uint8_t>& image, const std::vector<uint8_t>* read_before) {
    Bytes now;
    const bool there = read_file(now);
    if (read_before ? (!there || now != *read_before) : hostfs::exists(config_path)) {
        report_error("MENDRIX.CFG not written: it was changed meanwhile");
        return false;
    }
    return replace(image, "not written");
}

}  // namespace mx::cfg
