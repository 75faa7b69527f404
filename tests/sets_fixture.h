// Shared by the board tests: a MENDRIX.CFG of the fixed layout in a
// temporary directory, record places computed from the layout table, and a
// fixture that resets every global the set editors depend on.
#pragma once
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boards/boards.h"
#include "boards/set_framework.h"
#include "config/config.h"
#include "fastecho/fastecho.h"
#include "test_support.h"
#include "ui/dialogs.h"
#include "ui/state.h"

namespace mx::test {

using Bytes = std::vector<uint8_t>;

// Places of a file of the fixed layout.
inline constexpr uint32_t kGroupStart = 271126;  // record 0 of section 8
// The 255 group records before it end at 271126 + 255 * 1554 = 667396, and the six-byte header of
// section 9 follows, so its record 0 lies at 667402.
inline constexpr uint32_t kAreaStart = 667402;   // record 0 of section 9
inline constexpr uint32_t kGroupBytes = 1554;
inline constexpr uint32_t kAreaBytes = 430;

// Slots count from 0 and are not range checked: slot 2 is at 271126 + 2 * 1554 = 274234.
inline uint32_t group_at(int slot) { return kGroupStart + static_cast<uint32_t>(slot) * kGroupBytes; }
inline uint32_t area_at(int slot) { return kAreaStart + static_cast<uint32_t>(slot) * kAreaBytes; }

// The low byte goes first, so 0x04D2 with width 2 is stored as D2 04. at() throws when the field
// would run past the end, so a wrong place stops the test and overwrites no other memory.
inline void put_le(Bytes& b, std::size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b.at(at + static_cast<std::size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t get_le(const Bytes& b, std::size_t at, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint32_t>(b.at(at + static_cast<std::size_t>(i))) << (8 * i);
    return v;
}
// Copies the characters alone, without a NUL and without a bounds check. The caller must have
// s.size() bytes of room from `at`, and old bytes behind the text stay.
inline void put_str(Bytes& b, std::size_t at, const std::string& s) {
    std::copy(s.begin(), s.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Sections 1 to `last` at their fixed places, all data zero.
inline Bytes layout_file(int last) {
    // A section ends where the next header would begin, so the last section's next_header is also
    // the file length. `last` must be at least 1.
    Bytes f(cfg::kSections[static_cast<std::size_t>(last - 1)].next_header, 0);
    for (int n = 1; n <= last; ++n) {
        const cfg::SectionInfo& s = cfg::kSections[static_cast<std::size_t>(n - 1)];
        // Byte 0 of a header is the section number, byte 1 stays zero, and bytes 2 to 5 hold the
        // next header's offset.
        f[s.header_at] = s.number;
        put_le(f, s.header_at + 2, s.next_header, 4);
    }
    return f;
}

struct SetsTest : ::testing::Test {
    Headless h;
    std::filesystem::path dir;
    void (*saved_report)(const std::string&) = nullptr;

    void SetUp() override {
        // mkdtemp writes the name it picks into the template, so the string must be writable and
        // dir can be taken from it only after the call.
        std::string tmpl = temp_template("mendrix_sets_");
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        cfg::store().path = (dir / "MENDRIX.CFG").string();
        ui::modified_flag = 0;
        set_kind = 0;
        cfg::store().set_list.top = 1;
        cfg::store().set_list.row = 0;
        cfg::store().set_list.records_start = cfg::store().set_list.position = 0;
        cfg::store().set_list.group = {};
        cfg::store().set_list.area = {};
        fe::fe_group_names.fill(0);
        ui::fe_group_flags.fill(0);
        // The handler belongs to the global store and outlives the test, so it is kept for
        // TearDown to put back.
        saved_report = cfg::store().report_error;
        cfg::store().report_error = [](const std::string&) {};
        // at_key looks up these snapshots, so they must be switched on before a script runs.
        h.term.keep_snapshots = true;
    }
    void TearDown() override {
        cfg::store().report_error = saved_report;
        std::filesystem::remove_all(dir);
    }

    // Truncates first, so a shorter image leaves no tail of an earlier one.
    void write_cfg(const Bytes& f) const {
        std::ofstream out(cfg::store().path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    }
    Bytes read_cfg() const {
        std::ifstream in(cfg::store().path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The range is not checked: at + n must not be above f.size().
    static Bytes slice(const Bytes& f, uint32_t at, uint32_t n) { return Bytes(f.begin() + at, f.begin() + at + n); }
    // The screen as it was when script entry number i (from 0) was read.
    const CellScreen& at_key(std::size_t i) const { return h.term.snapshots.at(h.term.read_of(i)); }
    static std::string text_on(const CellScreen& s, int row, int col, int n) {
        std::string t;
        for (int c = col; c < col + n; ++c) t.push_back(static_cast<char>(s.ch(row, c)));
        return t;
    }
    static std::string help_on(const CellScreen& s, std::size_t n) { return text_on(s, 25, 1, static_cast<int>(n)); }
};

}  // namespace mx::test
