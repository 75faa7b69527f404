// MENDRIX.CFG: creation, load, save, section-6 rules, the header walk,
// appending sections and failed writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "config/config.h"
#include "config/list_sections.h"
#include "platform/hostfs.h"
#include "test_support.h"

namespace mx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::Headless;
namespace k = test::k;

// Exercises the configuration store against real files in a temporary directory. A test builds a
// file image in memory, usually from complete_file(), alters some bytes, writes it with put(),
// runs the cfg functions and compares the bytes that get() reads back. The file is a chain of
// sections, each with a six-byte header: the number at byte 0 and the little-endian position of
// the next header at bytes 2 to 5. Tests share the global cfg::store(), so the fixture redirects
// its path and its error hook, whose messages collect in this vector.
std::vector<std::string> g_reports;
// A plain function, since the store's hook is a function pointer and cannot carry a reference to
// the fixture.
void record_report(const std::string& text) { g_reports.push_back(text); }

// Reads four bytes, lowest first; `at + 3` must lie inside the buffer. The top byte is converted
// before its shift, because as a promoted int a value of 0x80 or more would reach the sign bit.
uint32_t u32(const Bytes& b, std::size_t at) {
    return static_cast<uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16) | static_cast<uint32_t>(b[at + 3]) << 24;
}
// The inverse of u32(): 362, which is 0x16A, is stored as 6A 01 00 00.
void set_u32(Bytes& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The file a creation writes, built independently from the layout table.
Bytes complete_file() {
    Bytes f(777052, 0);
    // Each pair is a header's position and its next_header; the last one equals the file size and
    // so ends the chain. A section's data is the distance less six bytes: section 6 has 14584 -
    // 808 - 6 = 13770 bytes, which is 255 records of 54.
    const uint32_t heads[9][2] = {{0, 362},     {362, 404},      {404, 690},       {690, 735},      {735, 808},
                                  {808, 14584}, {14584, 271120}, {271120, 667396}, {667396, 777052}};
    for (uint8_t n = 1; n <= 9; ++n) {
        f[heads[n - 1][0]] = n;
        set_u32(f, heads[n - 1][0] + 2, heads[n - 1][1]);
    }
    return f;
}

// Test names may hold only letters, digits and underscores, so "at most 255 records" becomes
// "at_most_255_records". Two labels of one suite must not differ in punctuation alone, or their
// names would clash.
std::string case_name(const char* what) {
    std::string n = what;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

// Position in the file of a section 6 record's name: 814 is the header at 808 plus its six bytes,
// and the name starts 12 bytes into the record. Record 3 gives 814 + 162 + 12 = 988.
std::size_t name_at(std::size_t record) { return 814 + record * 54 + 12; }

// Gives each test a fresh directory with no MENDRIX.CFG in it and restores the error hook
// afterwards.
class ConfigStore : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = test::temp_template("mx_cfg_");
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        cfg::store().path = dir_ + "/MENDRIX.CFG";
        g_reports.clear();
        saved_report_ = cfg::store().report_error;
        cfg::store().report_error = record_report;
        // The store outlives a test, so records left by an earlier one could otherwise pass for
        // loaded ones.
        cfg::store().section6.clear();
    }
    void TearDown() override {
        cfg::store().report_error = saved_report_;
        std::error_code ec;
        // Full owner rights let the contents be deleted even if the mode was changed; the error
        // code keeps a failed clean-up from throwing.
        fs::permissions(dir_, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string path() const { return dir_ + "/MENDRIX.CFG"; }
    // Replaces the whole file. The stream closes on return, so the bytes are on hand for whatever
    // opens the file next.
    void put(const Bytes& b) {
        std::ofstream out(path(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Reads raw bytes, without skipping white space; a missing file gives an empty vector.
    Bytes get() const {
        std::ifstream in(path(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    bool present() const { return fs::exists(path()); }
    // Loads an existing file (no prompt expected).
    void load() {
        // No keys are queued. A failed ASSERT here leaves only load(), and the calling test runs
        // on.
        Headless h;
        ASSERT_EQ(cfg::load_config(), cfg::Load::Loaded);
    }

    std::string dir_;
    void (*saved_report_)(const std::string&) = nullptr;
};

// ---- Missing file: prompt and creation -----------------------------------

TEST_F(ConfigStore, PromptIgnoresOtherKeysAndEscCreatesNothing) {
    Headless h;
    h.term.keep_snapshots = true;
    // Extended keys that carry the codes of SPACE and ESC are not SPACE or ESC.
    h.keys({k::ch('y'), k::Enter, Key::ext(32), Key::ext(27), k::Tab, k::Esc});
    EXPECT_EQ(load_or_create_config(), 2);
    // With no key left over, it was the final Esc that ended the prompt; had Key::ext(27) done so,
    // Tab and Esc would remain.
    EXPECT_EQ(h.term.remaining(), 0u);
    EXPECT_FALSE(present());
    ASSERT_FALSE(h.term.snapshots.empty());
    const std::string prompt = "Unable to open MENDRIX.CFG, press SPACE to create, ESC to abort";
    // Row 24 names the file, whole row in the prompt's colours.
    const std::string where = path() + std::string(80 - path().size(), ' ');
    // Each snapshot is checked, so an ignored key must not disturb the prompt either. The padding
    // of `where` needs a path of at most 80 characters, since the subtraction is unsigned.
    for (const CellScreen& shot : h.term.snapshots) {
        for (std::size_t i = 0; i < prompt.size(); ++i) {
            const int col = static_cast<int>(i) + 1;
            ASSERT_EQ(shot.ch(25, col), static_cast<uint8_t>(prompt[i])) << "column " << col;
            ASSERT_EQ(shot.attr(25, col), test::attr_of(0, 7));
        }
        for (std::size_t i = 0; i < where.size(); ++i) {
            const int col = static_cast<int>(i) + 1;
            ASSERT_EQ(shot.ch(24, col), static_cast<uint8_t>(where[i])) << "row 24, column " << col;
            ASSERT_EQ(shot.attr(24, col), test::attr_of(0, 7));
        }
    }
}

TEST_F(ConfigStore, SpaceCreatesTheCompleteFileOfZeros) {
    Headless h;
    h.keys({k::ch('n'), k::Space});
    ASSERT_EQ(load_or_create_config(), 0);
    // The names are empty in the file, while the store in memory already holds "Unused" in all 255
    // records. They reach the file with a later save.
    EXPECT_EQ(get(), complete_file());
    EXPECT_TRUE(g_reports.empty());
    ASSERT_EQ(cfg::store().section6.size(), 255u * 54);
    for (std::size_t i = 0; i < 255; ++i)
        EXPECT_STREQ(reinterpret_cast<const char*>(&cfg::store().section6[i * 54 + 12]), "Unused") << i;
    EXPECT_EQ(cfg::store().section1[0], 0);
}

TEST_F(ConfigStore, HeaderWalkFindsEachArraySection) {
    put(complete_file());
    const struct {
        uint8_t number;
        uint32_t records;
    } cases[] = {{6, 814}, {7, 14590}, {8, 271126}, {9, 667402}};
    for (const auto& c : cases) {
        // find_section() returns where the records start, not the header: six bytes further, as
        // 808 gives 814.
        uint32_t start = 0;
        EXPECT_EQ(cfg::find_section(c.number, start), cfg::Walk::Found) << int(c.number);
        EXPECT_EQ(start, c.records) << int(c.number);
    }
    EXPECT_TRUE(g_reports.empty());
}

// ---- Save ------------------------------------------------------------------

TEST_F(ConfigStore, FirstSaveWritesMarkerAndNamesAndLeavesTheRestAlone) {
    Bytes before = complete_file();
    before[6 + 80] = 0xA5;         // reserved byte of section 1
    before[404 + 6 + 246] = 0x5A;  // reserved bytes of section 3
    before[741 + 66] = 0x42;       // last byte of section 5
    // This record has a name, so neither the load nor the save may replace it with "Unused".
    std::strcpy(reinterpret_cast<char*>(&before[name_at(3)]), "ECHO.TAG");
    before[14590 + 5] = 1;  // sections 7 to 9
    before[271126 + 100] = 2;
    before[667402 + 429] = 3;
    before[777051] = 4;
    put(before);
    load();
    cfg::save_config();
    const Bytes after = get();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(g_reports.empty());

    // Starting from the old image and changing just what a save may change lets the one comparison
    // below catch a stray write anywhere in the file. The copied seven bytes are "Unused" with its
    // terminating zero.
    Bytes expected = before;
    expected[6] = 1;
    expected[7] = 20;
    for (std::size_t i = 0; i < 255; ++i)
        if (i != 3) std::memcpy(&expected[name_at(i)], "Unused", 7);
    EXPECT_EQ(after, expected);

    // A second save of an unchanged image writes the same bytes again.
    cfg::save_config();
    EXPECT_EQ(get(), expected);
}

TEST_F(ConfigStore, SaveWritesTheFixedHeadersWhateverTheFileHeld) {
    // A file of sections 1 to 5 only, with a header numbered oddly: the save
    // turns it into the fixed sections 1 to 6.
    const Bytes full = complete_file();
    Bytes f(full.begin(), full.begin() + 808);
    // The number in section 2's header is wrong, but its pointer is intact, so the load still
    // succeeds.
    f[362] = 7;
    put(f);
    load();
    cfg::save_config();
    const Bytes after = get();
    // 808 + 6 + 255 * 54: the save adds section 6 in full.
    ASSERT_EQ(after.size(), 14584u);
    Bytes expected(full.begin(), full.begin() + 14584);
    expected[6] = 1;
    expected[7] = 20;
    EXPECT_EQ(after, expected);  // the array was all zero: no "Unused" names
}

// ---- Loading sections 1 to 5 and the section-6 rules -----------------------

TEST_F(ConfigStore, SectionsOneToFiveFollowTheChain) {
    Bytes f = complete_file();
    f.resize(f.size() + 300, 0);
    // Section 3's header points to a copy of section 4 at the end of the file.
    const std::size_t moved = 777052;
    // The chain now runs from section 3 to the copy at 777052 and from there back to section 5 at
    // 735. The old section 4 at 690 is passed over, so 0x11 must be loaded and not 0x22.
    set_u32(f, 404 + 2, static_cast<uint32_t>(moved));
    f[moved] = 4;
    set_u32(f, moved + 2, 735);
    f[moved + 6] = 0x11;
    f[690 + 6] = 0x22;
    f[735 + 6] = 0x33;
    put(f);
    load();
    EXPECT_EQ(cfg::store().section4[0], 0x11);
    EXPECT_EQ(cfg::store().section5[0], 0x33);
}

TEST_F(ConfigStore, ShortFileLeavesTheRestZero) {
    Bytes f = complete_file();
    // Section 1 has 356 bytes of data, from 6 to 361, so index 355 is the last before the header
    // at 362.
    f[6 + 355] = 9;     // last byte of section 1
    f[368 + 1] = 8;     // section 2
    f.resize(404 + 3);  // cut inside the header of section 3
    put(f);
    load();
    EXPECT_EQ(cfg::store().section1[355], 9);
    EXPECT_EQ(cfg::store().section2[1], 8);
    for (uint8_t b : cfg::store().section3) ASSERT_EQ(b, 0);
    for (uint8_t b : cfg::store().section5) ASSERT_EQ(b, 0);
}

// The file image has only empty names and the load calls a nameless record "Unused", so that name
// marks the records taken from the file. The first `taken` must carry it and the others must stay
// empty.
struct Section6Case {
    const char* what;
    std::function<void(Bytes&)> shape;
    std::size_t taken;  // records named "Unused" (all empty in the file)
};

class Section6Load : public ConfigStore, public ::testing::WithParamInterface<Section6Case> {};

TEST_P(Section6Load, TakesTheRightRecords) {
    Bytes f = complete_file();
    GetParam().shape(f);
    put(f);
    load();
    ASSERT_EQ(cfg::store().section6.size(), 255u * 54);
    for (std::size_t i = 0; i < 255; ++i) {
        const char* name = reinterpret_cast<const char*>(&cfg::store().section6[i * 54 + 12]);
        if (i < GetParam().taken) EXPECT_STREQ(name, "Unused") << i;
        else EXPECT_STREQ(name, "") << i;
    }
}

// 810 is the next_header field of section 6. A value of 814 + 162 = 976 leaves room for exactly
// three records; 53 bytes more is still one short of a fourth. With 777052 the space would hold
// thousands, and the limit of 255 applies. A file of 740 bytes ends inside the header of section 5
// at 735, so section 6 is not reached.
INSTANTIATE_TEST_SUITE_P(
    ConfigStore, Section6Load,
    ::testing::Values(
        Section6Case{"file ends after section 5", [](Bytes& f) { f.resize(808); }, 0},
        Section6Case{"record ends exactly at next_header", [](Bytes& f) { set_u32(f, 810, 814 + 3 * 54); }, 3},
        Section6Case{"record would end past next_header", [](Bytes& f) { set_u32(f, 810, 814 + 3 * 54 + 53); }, 3},
        Section6Case{"file ends inside a record", [](Bytes& f) { f.resize(814 + 2 * 54 + 10); }, 2},
        Section6Case{"at most 255 records", [](Bytes& f) { set_u32(f, 810, 777052); }, 255},
        Section6Case{"chain cut before section 6", [](Bytes& f) { f.resize(740); }, 0}),
    [](const auto& p) { return case_name(p.param.what); });

TEST_F(ConfigStore, Section6KeepsNamesAndReloadReplacesTheArray) {
    Bytes f = complete_file();
    std::strcpy(reinterpret_cast<char*>(&f[name_at(0)]), "FIDO.SYSOP");
    f[814 + 8] = 0x03;  // user mask
    put(f);
    load();
    EXPECT_STREQ(reinterpret_cast<const char*>(&cfg::store().section6[12]), "FIDO.SYSOP");
    EXPECT_EQ(cfg::store().section6[8], 0x03);
    // Changed in memory only, so reading the array again must bring back the 0x03 from the file.
    cfg::store().section6[8] = 0x7F;
    cfg::load_section6_array();
    EXPECT_EQ(cfg::store().section6[8], 0x03);
}

// ---- Damaged chains --------------------------------------------------------

// What a save of sections 1 to 6 does with the damaged file.
enum class SaveOutcome {
    Refused,       // the chain cannot be followed to section 7
    Repairs,       // the whole file lies inside sections 1 to 6
    KeepsTheRest,  // sections 1 to 6 are whole; what follows them is cut short and stays
};

// `damage` alters a complete file; `save` is what save_config() must then do with it.
struct DamageCase {
    const char* what;
    std::function<void(Bytes&)> damage;
    SaveOutcome save;
};

class DamagedChain : public ConfigStore, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedChain, WalkEndsAndNothingIsWritten) {
    Bytes f = complete_file();
    GetParam().damage(f);
    put(f);
    {
        Headless h;
        // The result is left unchecked, since the cases differ in it; the test only needs the call
        // to return.
        cfg::load_config();  // must not hang whatever the chain holds
    }
    // Loading may have reported something, and the check below is about the walk alone.
    g_reports.clear();
    for (uint8_t n = 7; n <= 9; ++n) {
        uint32_t start = 0, at = 0;
        EXPECT_EQ(cfg::find_section(n, start, &at), cfg::Walk::Damaged) << int(n);
    }
    EXPECT_TRUE(g_reports.empty());  // the walk only tells its caller

    const uint8_t rec[4] = {1, 2, 3, 4};
    // Refused even though position 0 lies well inside the file: a damaged chain blocks direct
    // writes and appends alike, as the unchanged bytes below show.
    EXPECT_FALSE(cfg::write_bytes(0, rec, sizeof rec));
    uint32_t start = 0;
    EXPECT_FALSE(cfg::append_section(9, static_cast<uint32_t>(f.size()), start));
    EXPECT_EQ(get(), f);

    g_reports.clear();
    cfg::save_config();
    if (GetParam().save == SaveOutcome::Repairs) {
        EXPECT_TRUE(g_reports.empty());
        EXPECT_EQ(get().size(), 14584u);
        // Missing, no longer Damaged: the file now ends exactly where the header of section 7
        // would go.
        EXPECT_EQ(cfg::find_section(7, start), cfg::Walk::Missing);
    } else if (GetParam().save == SaveOutcome::KeepsTheRest) {
        EXPECT_TRUE(g_reports.empty());
        const Bytes after = get();
        ASSERT_EQ(after.size(), f.size());
        // The rest starts at 14584. In the case cut to 14588 bytes, these are the four bytes left
        // of section 7's header.
        EXPECT_TRUE(std::equal(after.begin() + 14584, after.end(), f.begin() + 14584));
        EXPECT_EQ(after[6], 1);  // the format marker: sections 1 to 6 were written
    } else {
        EXPECT_EQ(get(), f);
        ASSERT_EQ(g_reports.size(), 1u);
        EXPECT_NE(g_reports[0].find("MENDRIX.CFG"), std::string::npos);
    }
}

// Adding 2 to a header's position addresses its next_header. Position 14587 is ahead of the header
// at 14584, but less than its six bytes ahead. A file of 10000 bytes ends within section 6, which
// a save rewrites in full, so nothing behind it can be lost and the save goes ahead.
INSTANTIATE_TEST_SUITE_P(
    ConfigStore, DamagedChain,
    ::testing::Values(
        DamageCase{"next_header points at its own header", [](Bytes& f) { set_u32(f, 404 + 2, 404); },
                   SaveOutcome::Refused},
        DamageCase{"next_header points backwards", [](Bytes& f) { set_u32(f, 690 + 2, 0); }, SaveOutcome::Refused},
        DamageCase{"next_header inside its own header", [](Bytes& f) { set_u32(f, 14584 + 2, 14587); },
                   SaveOutcome::Refused},
        DamageCase{"next_header past the end", [](Bytes& f) { set_u32(f, 808 + 2, 900000); }, SaveOutcome::Refused},
        DamageCase{"header cut by the end of the file", [](Bytes& f) { f.resize(14584 + 4); },
                   SaveOutcome::KeepsTheRest},
        DamageCase{"short file, section 6 header past the end", [](Bytes& f) { f.resize(10000); },
                   SaveOutcome::Repairs}),
    [](const auto& p) { return case_name(p.param.what); });

TEST_F(ConfigStore, SectionTooShortForItsRecordsIsDamage) {
    Bytes f = complete_file();
    // The chain itself is sound here: section 7 ends at 14590 + 10060 = 24650, where a proper
    // header of section 8 follows. What makes it damage is the room for ten records where 255 are
    // needed.
    set_u32(f, 14584 + 2, 14590 + 1006 * 10);  // section 7 of ten records
    f[14590 + 1006 * 10] = 8;
    set_u32(f, 14590 + 1006 * 10 + 2, 777052);
    put(f);
    uint32_t start = 0;
    EXPECT_EQ(cfg::find_section(7, start), cfg::Walk::Damaged);
}

// A list that cannot use the file says why, and names the file from the root.
TEST_F(ConfigStore, ListSectionRefusalNamesTheFullPath) {
    fs::create_directory(dir_ + "/sub");
    // The detour through "sub/.." must be gone from the message, which is compared with the plain
    // path(). The directory has to exist for the system to follow such a path.
    cfg::store().path = dir_ + "/sub/../MENDRIX.CFG";
    Bytes damaged = complete_file();
    set_u32(damaged, 404 + 2, 404);  // section 2 points at itself
    const struct {
        uint8_t number;
        bool file;
        const char* why;
    } cases[] = {
        {7, true, "MENDRIX.CFG is damaged: no area lists"},
        {8, true, "MENDRIX.CFG is damaged: no group sets"},
        {9, true, "MENDRIX.CFG is damaged: no area sets"},
        {8, false, "MENDRIX.CFG cannot be opened"},
    };
    for (const auto& c : cases) {
        // Removed for each row, so that the row without a file does not meet the one written
        // before it.
        fs::remove(path());
        if (c.file) put(damaged);
        const cfg::ListSection s = cfg::open_list_section(c.number);
        EXPECT_EQ(s.status, cfg::ListSection::Refused) << c.why;
        EXPECT_EQ(s.why, std::string(c.why) + "\n" + path());
    }
}

// ---- Appending sections 7 to 9 ---------------------------------------------

TEST_F(ConfigStore, AppendsMissingSectionsOneByOne) {
    const Bytes full = complete_file();
    put(Bytes(full.begin(), full.begin() + 14584));
    const struct {
        uint8_t number;
        uint32_t at, records, size;
    } steps[] = {{7, 14584, 14590, 271120}, {8, 271120, 271126, 667396}, {9, 667396, 667402, 777052}};
    for (const auto& s : steps) {
        uint32_t start = 0, at = 0;
        // A Missing result also sets `at`, the end of the chain, which append_section() expects as
        // the place for the new header.
        ASSERT_EQ(cfg::find_section(s.number, start, &at), cfg::Walk::Missing);
        EXPECT_EQ(at, s.at);
        ASSERT_TRUE(cfg::append_section(s.number, at, start));
        EXPECT_EQ(start, s.records);
        EXPECT_EQ(get().size(), s.size);
        EXPECT_EQ(cfg::find_section(s.number, start), cfg::Walk::Found);
    }
    EXPECT_EQ(get(), full);
}

TEST_F(ConfigStore, AppendingALaterSectionFirstKeepsTheFixedLayout) {
    const Bytes full = complete_file();
    put(Bytes(full.begin(), full.begin() + 14584));
    uint32_t start = 0, at = 0;
    ASSERT_EQ(cfg::find_section(9, start, &at), cfg::Walk::Missing);
    // Sections 7 and 8 are missing too, yet the result equals the complete file: they are added
    // along with section 9, which therefore starts at its usual 667402.
    ASSERT_TRUE(cfg::append_section(9, at, start));
    EXPECT_EQ(start, 667402u);
    EXPECT_EQ(get(), full);
}

TEST_F(ConfigStore, AppendAfterAnUnusualChainPointsAtTheNewEnd) {
    const Bytes full = complete_file();
    Bytes f(full.begin(), full.begin() + 14584);
    // The chain ends at 14584 + 106 = 14690 instead of a position from the layout table. Section 8
    // goes there, its records start at 14696, and its next_header is the new file size, 14690 + 6
    // + 396270 = 410966.
    f.resize(14584 + 6 + 100, 0);  // a short section 7 ending the file
    f[14584] = 7;
    set_u32(f, 14584 + 2, static_cast<uint32_t>(f.size()));
    put(f);
    uint32_t start = 0, at = 0;
    ASSERT_EQ(cfg::find_section(8, start, &at), cfg::Walk::Missing);
    ASSERT_TRUE(cfg::append_section(8, at, start));
    const Bytes after = get();
    ASSERT_EQ(after.size(), f.size() + 6 + 396270);
    EXPECT_EQ(after[f.size()], 8);
    EXPECT_EQ(u32(after, f.size() + 2), after.size());
    EXPECT_EQ(start, f.size() + 6);
}

TEST_F(ConfigStore, AppendRefusesAStalePosition) {
    const Bytes full = complete_file();
    put(Bytes(full.begin(), full.begin() + 14584));
    uint32_t start = 0;
    // 808 is the header of section 6 and not the end of the chain at 14584, so nothing may be
    // written.
    EXPECT_FALSE(cfg::append_section(7, 808, start));
    EXPECT_EQ(get().size(), 14584u);
}

// ---- Patches between two images ---------------------------------------------

// A buffer of `size` zero bytes with a header (number, next_header) at each
// of `heads`.
Bytes chain_of(std::size_t size, std::vector<std::pair<uint32_t, uint32_t>> heads) {
    Bytes f(size, 0);
    // Headers are numbered in the order listed, not by position, so a list may include one that
    // the chain does not reach.
    uint8_t n = 1;
    for (const auto& [at, next] : heads) {
        f[at] = n++;
        set_u32(f, at + 2, next);
    }
    return f;
}

// Headers every ten bytes, 70 of them, each pointing at the next.
Bytes long_chain() {
    std::vector<std::pair<uint32_t, uint32_t>> heads;
    // The last header, at 690, points at 700, the end of the buffer.
    for (uint32_t at = 0; at < 700; at += 10) heads.push_back({at, at + 10});
    return chain_of(700, heads);
}

// `want` gives the patches in the order in which patches_between() must return them.
struct PatchCase {
    const char* what;
    Bytes from;
    std::vector<std::size_t> changed;                    // bytes that differ in the new image
    std::vector<std::pair<uint32_t, std::size_t>> want;  // each patch's position and length
};

class PatchesBetween : public ::testing::TestWithParam<PatchCase> {};

TEST_P(PatchesBetween, JoinNearRunsButNeverAcrossAnUnchangedHeader) {
    const PatchCase& c = GetParam();
    Bytes to = c.from;
    // XOR with a nonzero value changes a byte whatever it held, so just the listed positions
    // differ.
    for (const std::size_t i : c.changed) to[i] ^= 0x5A;
    std::vector<std::pair<uint32_t, std::size_t>> got;
    for (const cfg::Patch& p : cfg::patches_between(c.from, to)) {
        got.push_back({p.pos, p.bytes.size()});
        for (std::size_t i = 0; i < p.bytes.size(); ++i) EXPECT_EQ(p.bytes[i], to[p.pos + i]) << p.pos + i;
    }
    EXPECT_EQ(got, c.want);
}

const Bytes kTwoSections = chain_of(60, {{0, 30}, {30, 60}});

// Changed bytes 10 and 18 give one patch of 9 bytes; 10 and 19 give two. Bytes 29 and 36 are only
// seven apart, but the header at 30 to 35 is unchanged, so no patch may cover it. In the long
// chain the 64th header, at 630, still splits 629 from 636, while the 65th, at 640, no longer
// counts: 636, 639 and 646 share a patch of 11 bytes.
INSTANTIATE_TEST_SUITE_P(
    ConfigStorePatches, PatchesBetween,
    ::testing::Values(
        PatchCase{"runs eight bytes apart share a patch", kTwoSections, {10, 18}, {{10, 9}}},
        PatchCase{"runs nine bytes apart stay apart", kTwoSections, {10, 19}, {{10, 1}, {19, 1}}},
        PatchCase{"an unchanged header between runs splits them", kTwoSections, {29, 36}, {{29, 1}, {36, 1}}},
        PatchCase{"a changed header byte joins the run before it", kTwoSections, {28, 30}, {{28, 3}}},
        // Bytes that look like a header but that the chain passes over.
        PatchCase{"only headers the chain reaches count",
                  chain_of(60, {{0, 40}, {40, 60}, {20, 40}}),
                  {19, 26, 39, 46},
                  {{19, 8}, {39, 1}, {46, 1}}},
        PatchCase{"a pointer back ends the chain after its header",
                  chain_of(60, {{0, 40}, {40, 20}, {20, 50}}),
                  {19, 26, 39, 46},
                  {{19, 8}, {39, 1}, {46, 1}}},
        PatchCase{"a header cut by the end is none", chain_of(60, {{0, 56}}), {55, 59}, {{55, 5}}},
        PatchCase{"the first 64 headers count", long_chain(), {629, 636, 639, 646}, {{629, 1}, {636, 11}}}),
    [](const auto& p) { return case_name(p.param.what); });

// ---- Single records --------------------------------------------------------

TEST_F(ConfigStore, RecordWritesChangeOnlyTheirBytes) {
    Bytes f = complete_file();
    // A marker in section 8, away from both patches, which must survive them.
    f[300000] = 0x77;
    put(f);
    load();
    const uint8_t rec[3] = {9, 8, 7};
    // One call writes to two sections: the first record of section 7 and the second of section 8,
    // whose records are 1554 bytes long.
    ASSERT_TRUE(cfg::write_patches({{14590, {1, 2}}, {271126 + 1554, Bytes(rec, rec + 3)}}));
    Bytes expected = f;
    expected[14590] = 1;
    expected[14591] = 2;
    std::memcpy(&expected[271126 + 1554], rec, 3);
    EXPECT_EQ(get(), expected);

    uint8_t back[5];
    // Only two of the five bytes exist in the file.
    ASSERT_TRUE(cfg::read_bytes(777052 - 2, back, sizeof back));
    const uint8_t tail[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(back, tail, 5), 0);  // past the end reads as zero
    ASSERT_TRUE(cfg::read_bytes(271126 + 1554, back, 3));
    EXPECT_EQ(std::memcmp(back, rec, 3), 0);

    // 777050 + 3 is one byte more than the file has; a write must not make it grow, although a
    // read there succeeds.
    EXPECT_FALSE(cfg::write_bytes(777050, rec, 3));  // would run past the end
    EXPECT_EQ(get(), expected);
}

// ---- Failed writes ---------------------------------------------------------

// Limits the size of files this process may write, so that any write fails
// (also for root, whom file modes do not stop).
struct FileSizeLimit {
    rlimit old{};
    void (*old_handler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old);
        // Ignored before the limit is lowered: by default SIGXFSZ ends the process, while an
        // ignored one lets the write fail with an error. The destructor undoes both in reverse
        // order.
        old_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit lim = old;
        // Only the soft limit changes. An unprivileged process may raise that again up to the hard
        // limit, which the destructor relies on.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, old_handler);
    }
};

TEST_F(ConfigStore, FailedWritesLeaveTheOldFileAndTellTheOperator) {
    Bytes f = complete_file();
    f[14590] = 0x31;
    put(f);
    load();
    // Changed in memory only, so the save has something new to write and the comparison below
    // would show it in the file.
    cfg::store().section3[10] = 0x44;
    {
        // The limit applies to the whole process, so it lasts no longer than the two writes under
        // test.
        FileSizeLimit limit(4096);
        cfg::save_config();
        const uint8_t rec[2] = {5, 6};
        EXPECT_FALSE(cfg::write_bytes(14590, rec, 2));
    }
    EXPECT_EQ(get(), f);
    ASSERT_GE(g_reports.size(), 2u);
    for (const std::string& r : g_reports) {
        // A first line that fits the message box, then the full path.
        EXPECT_NE(r.find("MENDRIX.CFG"), std::string::npos) << r;
        // A message without a line break fails here as well, since npos is greater than 70.
        EXPECT_LE(r.find('\n'), 70u) << r;
        EXPECT_NE(r.find(dir_ + "/MENDRIX."), std::string::npos) << r;
    }
    // Nothing but the old file (and the lock file of the running program)
    // is left in the directory: no temporary file, no half backup.
    std::size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir_))
        entries += e.is_regular_file() && e.path().filename() != ".MENDRIX.CFG.lock" ? 1 : 0;
    EXPECT_EQ(entries, 1u);
}

TEST_F(ConfigStore, FailedCreationLetsTheProgramGoOn) {
    Headless h;
    h.keys({k::Space});
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(load_or_create_config(), 0);
    }
    // A missing file or a partial one is accepted, but not one of the full size.
    EXPECT_FALSE(present() && get().size() == 777052u);
    ASSERT_FALSE(g_reports.empty());
    EXPECT_NE(g_reports[0].find("MENDRIX.CFG"), std::string::npos);
    // The records are set up in memory although the file could not be written, so the program has
    // a configuration to work with.
    EXPECT_EQ(cfg::store().section6.size(), 255u * 54);
}

TEST_F(ConfigStore, UnreadableFileIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "file modes do not stop root";
    put(complete_file());
    fs::permissions(path(), fs::perms::none);
    Headless h;
    // The same code as an abort with Esc, but without a key being read: a file that exists and
    // cannot be read must not lead to the offer to create one.
    EXPECT_EQ(load_or_create_config(), 2);
    EXPECT_EQ(h.term.reads(), 0);
    // Readable again, so that get() can show the contents were left alone.
    fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(get(), complete_file());
    EXPECT_FALSE(g_reports.empty());
}

}  // namespace
}  // namespace mx
