// Reader of FASTECHO.CFG: commands, result codes, the extension scan and
// the revision check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fastecho/fastecho.h"
#include "test_support.h"
#include "ui/dialogs.h"
#include "watchdog.h"

namespace mx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using namespace fe;

// Stores the value low byte first, so 6 at offset 0 becomes 06 00. The index is unchecked: the
// buffer must already reach `at + 1`, which is why callers size it before they patch it.
void put16(Bytes& b, std::size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
// Low byte first as well: 942 (0x3AE) becomes AE 03 00 00. It needs four bytes from `at` onwards.
void put32(Bytes& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Builds a FASTECHO.CFG: header, extension blocks, node and area records
// (record n filled with the byte n + 1, areas with 0x80 + n).
struct FeFile {
    uint16_t revision = 6;
    // These counts go into the header and also set how many records build() appends, so header and
    // file agree unless a test edits the bytes afterwards.
    uint16_t nodes = 2, areas = 3;
    uint16_t node_len = 40, area_len = 70;
    std::vector<std::pair<uint16_t, Bytes>> blocks;
    // Changes only the length stored in the header. The blocks are still written whole, which lets
    // a test claim less or more than the file holds.
    long extension_length = -1;  // -1: the blocks' real size
    // Makes a full table of 26 names of 36 bytes (936). Only group A at 0 and group Z at 25 * 36 =
    // 900 are set; the 24 between stay empty. Each name must fit 35 characters plus its NUL, as
    // strcpy does not check.
    Bytes groups_block(const char* first, const char* last) const {
        Bytes g(936, 0);
        std::strcpy(reinterpret_cast<char*>(g.data()), first);
        std::strcpy(reinterpret_cast<char*>(g.data() + 25 * 36), last);
        return g;
    }
    // Writes the parts in file order: header, blocks, node records, area records. The header's
    // extension length can only be patched once the blocks are in place.
    Bytes build() const {
        Bytes f(kHeaderSize, 0);
        put16(f, 0, revision);
        put16(f, 6, nodes);
        put16(f, 8, areas);
        put16(f, 3818, 2);
        put16(f, 4630, area_len);
        put16(f, 4638, node_len);
        for (const auto& [type, data] : blocks) {
            // Taken before the resize, so it marks the new block's start. A block is a 6-byte head
            // (16-bit type, 32-bit length) and its data; the length leaves out the head.
            const std::size_t at = f.size();
            f.resize(at + 6 + data.size(), 0);
            put16(f, at, type);
            put32(f, at + 2, static_cast<uint32_t>(data.size()));
            std::memcpy(f.data() + at + 6, data.data(), data.size());
        }
        // Must run before the records are appended, because the size beyond the header is then
        // exactly the blocks with their heads. One full group block gives 6 + 936 = 942.
        put32(f, 4640,
              extension_length < 0 ? static_cast<uint32_t>(f.size() - kHeaderSize)
                                   : static_cast<uint32_t>(extension_length));
        for (uint16_t n = 0; n < nodes; ++n) f.insert(f.end(), node_len, static_cast<uint8_t>(n + 1));
        for (uint16_t n = 0; n < areas; ++n) f.insert(f.end(), area_len, static_cast<uint8_t>(0x80 + n));
        return f;
    }
};

// Gives each test its own directory and cleared reader tables. The reader keeps its tables and its
// open file in globals that outlive a test, so both ends of the fixture have to put them in order.
class FeReader : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = test::temp_template("mx_fe_");
        // mkdtemp replaces the template's last characters in place, so the directory name may be
        // copied only after this call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/FASTECHO.CFG";
        // The same file under its DOS spelling. Tests that call fe_read pass path_ themselves,
        // while check_fe_revision takes no path and goes by this global.
        fastecho_path = dir_ + "\\FASTECHO.CFG";
        reset();
    }
    void TearDown() override {
        // Ends a series the test left open; otherwise the next test's first command would still
        // work on this file's header. The result is ignored, since there may be no file at all.
        fe_read(path_, FE_CLOSE, 0);
        // With an error code remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    static void reset() {
        fe_header.fill(0);
        fe_group_names.fill(0);
        fe_aka_table.fill(0);
        fe_origin_table.fill(0);
        fe_node_record.clear();
        fe_area_record.clear();
    }
    // Replaces the whole file. The stream is closed on return, so the bytes are on hand for the
    // next fe_read; a series that is already open keeps the header it has read.
    void write(const Bytes& b) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    void write(const FeFile& f) { write(f.build()); }
    uint8_t run(uint8_t command, uint16_t index = 0) { return fe_read(path_, command, index); }
    // Opens a fresh series and scans for `type`.
    uint8_t scan(uint16_t type) {
        // Closing comes before the reset because a close on a closed file reads the header again.
        // In the other order, old header values could be back in the globals when the scan starts.
        run(FE_CLOSE);
        reset();
        const uint8_t r = run(FE_READ_EXTENSION, type);
        // Ends the series so that a later write() is noticed. The scan's own result is already
        // saved in `r`, and the tables stay filled for the caller to check.
        run(FE_CLOSE);
        return r;
    }

    std::string dir_, path_;
};

// ---- Extension scan --------------------------------------------------------

Bytes filled(std::size_t n, uint8_t v) { return Bytes(n, v); }

// Data of a block that starts like a type-12 block header of its own.
Bytes decoy(std::size_t n) {
    Bytes d(n, 0);
    put16(d, 0, 12);
    put32(d, 2, 0);
    std::strcpy(reinterpret_cast<char*>(d.data() + 6), "DECOY");
    return d;
}

struct ScanCase {
    // Also serves as the generated test's name, so it may hold only letters, digits and
    // underscores.
    const char* what;
    FeFile file;
    uint16_t wanted;
    uint8_t result;
    const char* group_a;  // expected name of group A after the scan
};

FeFile with_blocks(std::vector<std::pair<uint16_t, Bytes>> blocks, long ext = -1) {
    FeFile f;
    f.blocks = std::move(blocks);
    f.extension_length = ext;
    return f;
}

// FeReader already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FeScan : public FeReader, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(FeScan, FindsTheRightBlock) {
    write(GetParam().file);
    EXPECT_EQ(scan(GetParam().wanted), GetParam().result);
    EXPECT_STREQ(group_name(0), GetParam().group_a);
}

// Used only to call groups_block, which reads no fields, so its counts and lengths have no bearing
// on the cases.
const FeFile kBase;

// The header's length bounds the scan, not the presence of blocks, and a later match replaces an
// earlier one. In groups_after_other_blocks the heads lie at 0, 6 + 2000 = 2006 and 2006 + 6 +
// 1344 = 3356. In claimed_longer_than_file the scan runs on into the node records, whose bytes of
// 1 read as type 0x0101 with length 0x01010101, far past the claimed 100000. Type 5 is found but
// fills no table, so group A stays empty.
INSTANTIATE_TEST_SUITE_P(
    FeReader, FeScan,
    ::testing::Values(
        ScanCase{"no_extension_area", with_blocks({}), 12, FE_NOT_FOUND, ""},
        ScanCase{"blocks_but_extension_length_zero", with_blocks({{12, kBase.groups_block("MAIN", "Z")}}, 0), 12,
                 FE_NOT_FOUND, ""},
        ScanCase{"groups_after_other_blocks",
                 with_blocks({{3, decoy(2000)}, {7, filled(1344, 1)}, {12, kBase.groups_block("FIDO", "LAST")}}), 12,
                 FE_OK, "FIDO"},
        ScanCase{"later_block_of_same_type_wins",
                 with_blocks({{12, kBase.groups_block("FIRST", "Z")}, {12, kBase.groups_block("SECOND", "Z")}}), 12,
                 FE_OK, "SECOND"},
        ScanCase{"other_type_found_without_table",
                 with_blocks({{5, filled(10, 0)}, {12, kBase.groups_block("G", "Z")}}), 5, FE_OK, ""},
        ScanCase{"type_missing", with_blocks({{7, filled(1344, 0)}, {8, filled(1240, 0)}}), 12, FE_NOT_FOUND, ""},
        ScanCase{"claimed_longer_than_file", with_blocks({{12, kBase.groups_block("CUT", "Z")}}, 100000), 12, FE_OK,
                 "CUT"}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(FeReader, ScanStopsAtTheEndOfTheExtensionArea) {
    FeFile f = with_blocks({{3, filled(8, 0)}, {12, kBase.groups_block("REAL", "Z")}});
    // Makes a node record exactly as long as the decoy written over the first one below.
    f.node_len = 50;
    Bytes b = f.build();
    // The first node record would read as a further type-12 block.
    const std::size_t node0 = b.size() - 2 * 50 - 3 * 70;
    std::memcpy(b.data() + node0, decoy(50).data(), 50);
    write(b);
    EXPECT_EQ(scan(12), FE_OK);
    EXPECT_STREQ(group_name(0), "REAL");
}

TEST_F(FeReader, WrappingBlockLengthEndsTheScan) {
    // In 32 bits the step over this block would be 0, and the scan would meet the same head
    // forever. The extension length is set to its maximum so that it cannot end the scan earlier.
    FeFile f = with_blocks({{3, filled(4, 0)}});
    Bytes b = f.build();
    put32(b, kHeaderSize + 2, 0xFFFFFFFAu);  // 6 + length = 2^32
    put32(b, 4640, 0xFFFFFFFFu);
    write(b);
    EXPECT_EQ(scan(12), FE_NOT_FOUND);
}

TEST_F(FeReader, TablesAreReadWhole) {
    // 1344 is 32 entries of 42 bytes and 1240 is 20 entries of 62. Each table is checked right
    // after its own scan, because the next scan() clears both.
    Bytes aka = filled(1344, 0xA1), origin = filled(1240, 0xB2);
    write(with_blocks({{7, aka}, {8, origin}}));
    EXPECT_EQ(scan(7), FE_OK);
    EXPECT_TRUE(std::equal(aka.begin(), aka.end(), fe_aka_table.begin()));
    EXPECT_EQ(scan(8), FE_OK);
    EXPECT_TRUE(std::equal(origin.begin(), origin.end(), fe_origin_table.begin()));
}

TEST_F(FeReader, GroupNamesStayTerminatedInTheirField) {
    // No NUL anywhere in the block: the reader has to end each 36-byte name itself, which leaves
    // 35 characters. An index past group Z gives an empty string.
    Bytes g = filled(936, 'A');
    write(with_blocks({{12, g}}));
    EXPECT_EQ(scan(12), FE_OK);
    for (std::size_t i = 0; i < kGroupCount; ++i) EXPECT_EQ(std::strlen(group_name(i)), 35u) << i;
    EXPECT_STREQ(group_name(26), "");
}

// ---- The layout FastEcho writes ----------------------------------------------

// One 36-byte name per group FastEcho has (the header counts them at 3816),
// then the address block (42-byte entries) and the origin block (62-byte
// entries), then node and area records full of text.
Bytes fastecho_layout() {
    Bytes f(kHeaderSize, 0);
    put16(f, 0, 6);
    f[3816] = 3;
    put16(f, 6, 2);  // nodes
    put16(f, 8, 2);  // areas
    put16(f, 3818, 1);
    put16(f, 4630, 120);
    put16(f, 4638, 90);
    // The resize fills with zeros, which ends each name, provided the text is shorter than its
    // entry; the copy does not check this.
    auto block = [&f](uint16_t type, std::size_t entry, const std::vector<std::string>& texts) {
        const std::size_t at = f.size();
        f.resize(at + 6 + entry * texts.size(), 0);
        put16(f, at, type);
        put32(f, at + 2, static_cast<uint32_t>(entry * texts.size()));
        for (std::size_t i = 0; i < texts.size(); ++i)
            std::memcpy(&f[at + 6 + i * entry], texts[i].data(), texts[i].size());
    };
    block(12, 36, {"Fidonet", "Local echoes", "Regional"});
    block(7, 42, {"2:240/5000", "2:240/5001", "21:1/100", "39:160/200"});
    block(8, 62, {"Mendrix test system, Berlin", "Second origin line"});
    put32(f, 4640, static_cast<uint32_t>(f.size() - kHeaderSize));
    // Repeats the text to the record's full length, leaving no zero bytes. A table read beyond its
    // block would therefore pick up visible text.
    auto records = [&f](std::size_t len, const std::vector<std::string>& texts) {
        for (const std::string& t : texts) {
            Bytes r(len, 0);
            for (std::size_t i = 0; i < len; ++i) r[i] = static_cast<uint8_t>(t[i % t.size()]);
            f.insert(f.end(), r.begin(), r.end());
        }
    };
    records(90, {"2:240/1 Hubert Node SECRETPW ", "2:240/2 Second Node PASSWORD "});
    records(120, {"FIDO.GER German echo C:\\MSG\\FIDO ", "LOCAL.TALK Local talk area "});
    return f;
}

TEST_F(FeReader, TablesReachOnlyAsFarAsTheirBlocks) {
    const Bytes f = fastecho_layout();
    write(f);
    ASSERT_EQ(scan(12), FE_OK);
    EXPECT_STREQ(group_name(0), "Fidonet");
    EXPECT_STREQ(group_name(1), "Local echoes");
    EXPECT_STREQ(group_name(2), "Regional");
    for (std::size_t i = 3; i < kGroupCount; ++i) EXPECT_STREQ(group_name(i), "") << i;
    ASSERT_EQ(scan(7), FE_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(&fe_aka_table[3 * 42]), "39:160/200");
    // Four addresses fill 4 * 42 = 168 bytes; from there on the table must be zero, although the
    // origin block follows directly in the file.
    EXPECT_TRUE(std::all_of(fe_aka_table.begin() + 4 * 42, fe_aka_table.end(), [](uint8_t b) { return b == 0; }));
    ASSERT_EQ(scan(8), FE_OK);
    EXPECT_STREQ(reinterpret_cast<const char*>(&fe_origin_table[62]), "Second origin line");
    EXPECT_TRUE(std::all_of(fe_origin_table.begin() + 2 * 62, fe_origin_table.end(), [](uint8_t b) { return b == 0; }));
    // The records are still where the header says.
    ASSERT_EQ(run(FE_READ_AREA, 1), FE_OK);
    EXPECT_EQ(std::string(fe_area_record.begin(), fe_area_record.begin() + 10), "LOCAL.TALK");
}

TEST_F(FeReader, PickerShowsTheNamedGroupsAndUnusedForTheRest) {
    write(fastecho_layout());
    fastecho_path = dir_ + "\\FASTECHO.CFG";
    // Besides checking the revision this loads the group names, which the picker is then given.
    ASSERT_TRUE(check_fe_revision());
    test::Headless h;
    h.keys({test::k::Tab});
    ASSERT_EQ(ui::pick_fe_groups(ui::GroupNames{fe_group_names.data(), kGroupNameSize}), 1);
    EXPECT_EQ(test::row_text(8, 5, 35), "Fidonet" + std::string(28, ' '));
    EXPECT_EQ(test::row_text(10, 5, 35), "Regional" + std::string(27, ' '));
    for (int i = 3; i < 26; ++i) {
        // The picker shows 13 groups to a column: M (12) is at row 20, column 5, and N (13) starts
        // again at row 8, column 42.
        const int row = i < 13 ? 8 + i : i - 5, col = i < 13 ? 5 : 42;
        EXPECT_EQ(test::row_text(row, col, 35), "unused" + std::string(29, ' ')) << "group " << char('A' + i);
    }
}

// Tables and blocks that end before the table: what lies beyond is neither
// read from the next block nor kept from an earlier block of that type.
TEST_F(FeReader, ShortBlocksLeaveTheRestOfTheTableEmpty) {
    Bytes three(3 * 36, 0), one(36, 0);
    std::strcpy(reinterpret_cast<char*>(three.data()), "OLD A");
    std::strcpy(reinterpret_cast<char*>(three.data() + 36), "OLD B");
    std::strcpy(reinterpret_cast<char*>(one.data()), "NEW A");
    Bytes area_end = kBase.groups_block("CUT", "Z");
    // The second block holds one name only, so "OLD B" from the first must be gone after the scan,
    // not just "OLD A" overwritten.
    write(with_blocks({{12, three}, {12, one}}));
    EXPECT_EQ(scan(12), FE_OK);
    EXPECT_STREQ(group_name(0), "NEW A");
    EXPECT_STREQ(group_name(1), "");
    // A block claiming more than the extension area holds is read only up
    // to the area's end: group Z would lie in the node records.
    FeFile f = with_blocks({{12, area_end}});
    // The area ends after 78 bytes, the head and two names, while the block still claims 936.
    // Group Z would start at 6 + 900 = 906.
    f.extension_length = 6 + 2 * 36;
    write(f);
    EXPECT_EQ(scan(12), FE_OK);
    EXPECT_STREQ(group_name(0), "CUT");
    EXPECT_STREQ(group_name(25), "");
}

// Extension lengths far beyond the file: a small file, a sparse one of
// 4 GiB, and real zero bytes (empty blocks of type 0) before the groups.
// Each scan must end within a second.
TEST_F(FeReader, OversizedExtensionLengthEndsWithTheFile) {
    const Bytes groups = kBase.groups_block("FAR", "Z");
    // Keeps only the header of a default file and sets the claimed extension length. What follows
    // it is laid down by each case.
    auto header = [](uint32_t ext) {
        Bytes b = FeFile{}.build();
        b.resize(kHeaderSize);
        put32(b, 4640, ext);
        return b;
    };
    auto block12 = [&groups] {
        Bytes b(6, 0);
        put16(b, 0, 12);
        put32(b, 2, 936);
        b.insert(b.end(), groups.begin(), groups.end());
        return b;
    };
    struct Case {
        const char* what;
        // 0 leaves the size to what is written, so the zeros before the block are then real bytes
        // and not a hole.
        uint64_t size;      // file size (sparse beyond what is written)
        uint64_t block_at;  // where the type-12 block lies (0: none)
        uint8_t result;
        const char* group_a;
    };
    const uint64_t gib = uint64_t{1} << 30;
    // An empty type-0 block is 6 zero bytes, so the group block must lie at a multiple of 6 after
    // the header to be met at its head: 6 * 174763 = 1048578, just over 1 MiB. The 2 GiB hole
    // amounts to about 716 million such blocks, too many to read one by one in a second. The small
    // file has three and 2 bytes over.
    const Case cases[] = {
        {"small file", kHeaderSize + 20, 0, FE_NOT_FOUND, ""},
        {"sparse 4 GiB, nothing in it", 4 * gib, 0, FE_NOT_FOUND, ""},
        {"sparse, groups after 2 GiB of hole", 4 * gib, kHeaderSize + 6 * (gib / 3), FE_OK, "FAR"},
        {"1 MiB of zero bytes, then the groups", 0, kHeaderSize + 6 * 174763, FE_OK, "FAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Truncates the file, so the size and the blocks of the case before do not carry over. The
        // open below has no O_TRUNC and keeps this header.
        write(header(0xFFFFFFFFu));
        {
            const int fd = ::open(path_.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            if (c.size) {
                // Done before the block is written: the size is extended without data, and the
                // pwrite then fills only the block's own bytes.
                ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(c.size)), 0);
            }
            if (c.block_at) {
                const Bytes b = block12();
                if (!c.size) {
                    const Bytes zeros(static_cast<std::size_t>(c.block_at - kHeaderSize), 0);
                    ASSERT_EQ(::pwrite(fd, zeros.data(), zeros.size(), kHeaderSize),
                              static_cast<ssize_t>(zeros.size()));
                }
                ASSERT_EQ(::pwrite(fd, b.data(), b.size(), static_cast<off_t>(c.block_at)),
                          static_cast<ssize_t>(b.size()));
            }
            ::close(fd);
        }
        EXPECT_TRUE(test::finishes_within(std::chrono::seconds(1), [&] {
            return scan(12) == c.result && std::strcmp(group_name(0), c.group_a) == 0;
        }));
    }
}

// ---- Records ---------------------------------------------------------------

TEST_F(FeReader, RecordsAreReadAtTheirPositions) {
    FeFile f = with_blocks({{12, kBase.groups_block("A", "Z")}});
    // Area 2 lies 942 + 2 * 40 + 2 * 5000 = 11022 bytes after the header. Reading area 0 after it
    // shows that a position comes from the record number, not from where the last read ended.
    f.area_len = 5000;  // longer than any fixed buffer would be
    write(f);
    ASSERT_EQ(run(FE_READ_NODE, 1), FE_OK);
    EXPECT_EQ(fe_node_record, Bytes(40, 2));
    ASSERT_EQ(run(FE_READ_AREA, 2), FE_OK);
    EXPECT_EQ(fe_area_record, Bytes(5000, 0x82));
    ASSERT_EQ(run(FE_READ_AREA, 0), FE_OK);
    EXPECT_EQ(fe_area_record, Bytes(5000, 0x80));
}

TEST_F(FeReader, RecordNumberAtTheCountFails) {
    write(FeFile{});
    ASSERT_EQ(run(FE_READ_AREA, 1), FE_OK);
    // Records count from 0, so 3 areas allow 0 to 2. A refused number must leave the last record
    // read untouched.
    const Bytes before = fe_area_record;
    EXPECT_EQ(run(FE_READ_AREA, 3), FE_FAILED);
    EXPECT_EQ(fe_area_record, before);
    EXPECT_EQ(run(FE_READ_NODE, 2), FE_FAILED);
    EXPECT_EQ(run(FE_READ_NODE, 0xFFFF), FE_FAILED);
}

TEST_F(FeReader, RecordPastTheEndOfAShortFileReadsAsZero) {
    FeFile f;
    f.areas = 3;
    Bytes b = f.build();
    // Area 2 would start at 0xFFFFFFF0 + 80 + 140 after the header. Wrapped to 32 bits that is
    // 204, inside the real area records, and the result would be bytes 0x81 and 0x82 in place of
    // zeros.
    put32(b, 4640, 0xFFFFFFF0u);  // positions beyond 4 GiB, never wrapped
    write(b);
    EXPECT_EQ(run(FE_READ_AREA, 2), FE_OK);
    EXPECT_EQ(fe_area_record, Bytes(70, 0));
    b.resize(kHeaderSize);  // the header alone, claiming records
    put32(b, 4640, 0);
    write(b);
    // Without this the open series would go on with the old header and its huge extension length.
    // The record still gets its full 40 bytes, the length the header states.
    run(FE_CLOSE);
    EXPECT_EQ(run(FE_READ_NODE, 1), FE_OK);
    EXPECT_EQ(fe_node_record, Bytes(40, 0));
}

// ---- Commands and the open state ---------------------------------------------

TEST_F(FeReader, UnknownCommandOpensAndKeepsTheFileOpen) {
    FeFile f;
    f.revision = 4;
    write(f);
    // The file is opened and its header read before the command is refused, which is why the
    // revision is known afterwards.
    EXPECT_EQ(run(50), FE_BAD_COMMAND);
    EXPECT_EQ(revision(), 4);
    // Still open: a changed file is not read again until the series ends.
    f.revision = 6;
    write(f);
    EXPECT_EQ(run(FE_OPEN), FE_OK);
    EXPECT_EQ(revision(), 4);
    EXPECT_EQ(run(FE_CLOSE), FE_OK);
    EXPECT_EQ(run(FE_OPEN), FE_OK);
    EXPECT_EQ(revision(), 6);
}

TEST_F(FeReader, CloseOnAClosedFileReadsTheHeader) {
    write(FeFile{});
    // The close opens the file, reads the header and closes it again; the header values stay
    // available after that.
    EXPECT_EQ(run(FE_CLOSE), FE_OK);
    EXPECT_EQ(revision(), 6);
    EXPECT_EQ(area_count(), 3);
    EXPECT_EQ(mailer_bits(), 2);
}

TEST_F(FeReader, MissingFileFailsEveryCommand) {
    // The open fails before the command matters, so these codes give the same result, and the
    // header stays as reset() left it.
    for (int c : {1, 2, 9, 98, 99, 77}) EXPECT_EQ(run(static_cast<uint8_t>(c)), FE_FAILED) << c;
    EXPECT_EQ(revision(), 0);
}

TEST_F(FeReader, ReadOnlyFileIsRead) {
    write(FeFile{});
    // The reader may ask for read access only. The directory stays writable, which is what
    // TearDown needs to delete the file.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(run(FE_OPEN), FE_OK);
    EXPECT_EQ(revision(), 6);
}

TEST_F(FeReader, ShortHeaderLeavesTheRestZero) {
    Bytes b = FeFile{}.build();
    // Eight bytes hold the revision at 0 and the node count at 6. The area count at 8 is the first
    // field cut off, and the extension length at 4640 is zero too, so there is nothing to scan.
    b.resize(8);
    write(b);
    EXPECT_EQ(run(FE_OPEN), FE_OK);
    EXPECT_EQ(revision(), 6);
    EXPECT_EQ(node_count(), 2);
    EXPECT_EQ(area_count(), 0);
    EXPECT_EQ(run(FE_READ_EXTENSION, 12), FE_NOT_FOUND);
}

// ---- Revision check ----------------------------------------------------------

struct RevisionCase {
    // Printed as a signed 16-bit number in the message, so 0xFFFF appears as -1.
    uint16_t revision;
    bool passes;
    const char* printed;
};

class FeRevision : public FeReader, public ::testing::WithParamInterface<RevisionCase> {};

TEST_P(FeRevision, ChecksAndReports) {
    FeFile f = with_blocks({{12, kBase.groups_block("GROUP A", "GROUP Z")}});
    f.revision = GetParam().revision;
    write(f);
    ::testing::internal::CaptureStdout();
    // Kept in a variable so that the capture is ended and compared before the other checks run.
    // The group names are expected even where the revision is refused.
    const bool ok = check_fe_revision();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), GetParam().printed);
    EXPECT_EQ(ok, GetParam().passes);
    EXPECT_STREQ(group_name(0), "GROUP A");
    EXPECT_STREQ(group_name(25), "GROUP Z");
    // The series is closed: the next call reads the header afresh.
    f.revision = 9;
    write(f);
    run(FE_OPEN);
    EXPECT_EQ(revision(), 9);
}

INSTANTIATE_TEST_SUITE_P(
    FeReader, FeRevision,
    ::testing::Values(RevisionCase{6, true, ""},
                      RevisionCase{5, false, "\n\n\a Wrong revision of FASTECHO.CFG, must be 6, not 5\n\n"},
                      RevisionCase{0xFFFF, false, "\n\n\a Wrong revision of FASTECHO.CFG, must be 6, not -1\n\n"}));

TEST_F(FeReader, UnopenableFileReportsRevisionZero) {
    // No header can be read, so the revision is still the 0 set by SetUp, and the message is the
    // one for a wrong revision.
    fastecho_path = dir_ + "\\NOPE.CFG";
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(check_fe_revision());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n\n\a Wrong revision of FASTECHO.CFG, must be 6, not 0\n\n");
}

}  // namespace
}  // namespace mx
