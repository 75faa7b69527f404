// The demo maker writes files in the formats mendrix reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "editors/area_lists.h"
#include "editors/help_file.h"
#include "fastecho/areas.h"
#include "fastecho/fastecho.h"
#include "test_support.h"

namespace {

// Runs the demo maker as a separate process into a fresh temporary directory and checks the bytes
// it leaves there. The fixture loads the configuration and mailer files into memory once per test,
// and slurp, le and text_at let the tests read numbers and names at fixed offsets. A file that
// can't be opened gives an empty vector, so the tests assert sizes or found positions before they
// rely on the contents. Areas and help boxes are also read back through mendrix's own code.
std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}
// Builds a little-endian number from its highest byte down: bytes 24 12 (hex) with width 2 give
// 0x1224. Bytes past the end count as 0, so a short file gives wrong values instead of a bad read.
uint32_t le(const std::vector<uint8_t>& b, std::size_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | (at + i < b.size() ? b[at + i] : 0);
    return v;
}
// Stops at the first NUL, after width bytes or at the end of the data. A result of exactly width
// characters therefore means the field has no terminator.
std::string text_at(const std::vector<uint8_t>& b, std::size_t at, std::size_t width) {
    std::string s;
    for (std::size_t i = at; i < at + width && i < b.size() && b[i] != 0; ++i) s.push_back(static_cast<char>(b[i]));
    return s;
}

class MakeDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = mx::test::temp_template("mx_demo_");
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        // Copied only after mkdtemp, which writes the real directory name into tmpl in place.
        root = tmpl;
        // Only root exists at this point, so the maker has to create both a and fe.
        std::string cmd = std::string(MAKE_DEMO_BIN) + " " + root + "/a/fe >/dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        cfg = slurp(root + "/a/fe/FASTECHO.CFG");
        fd = slurp(root + "/a/fe/SETUP.FD");
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string root;
    std::vector<uint8_t> cfg, fd;
};

TEST_F(MakeDemoTest, FastEchoHeaderAndRecordLayout) {
    ASSERT_GE(cfg.size(), 4644u);
    EXPECT_EQ(le(cfg, 0, 2), 6u);         // revision
    EXPECT_EQ(le(cfg, 3818, 2) & 3, 1u);  // FrontDoor
    const uint32_t nodes = le(cfg, 6, 2), areas = le(cfg, 8, 2);
    EXPECT_GT(areas, 15u);  // more than one list page
    // Fixed header, extension area, then node and area records, whose sizes come from the header
    // itself. The exact match catches missing as well as surplus bytes.
    const uint32_t size = 4644 + le(cfg, 4640, 4) + nodes * le(cfg, 4638, 2) + areas * le(cfg, 4630, 2);
    EXPECT_EQ(cfg.size(), size);
}

TEST_F(MakeDemoTest, ExtensionBlocksChainToTheGroupNames) {
    const std::size_t end = 4644 + le(cfg, 4640, 4);
    std::size_t pos = 4644;
    std::vector<uint32_t> types;
    std::size_t groups_at = 0;
    while (pos + 6 <= end) {
        types.push_back(le(cfg, pos, 2));
        // A payload starts at 4650 or later, so 0 can stand for "not found".
        if (types.back() == 12) groups_at = pos + 6;
        // Each block is a 2-byte type, a 4-byte length and the payload; the 6 covers type and
        // length, so even an empty block moves pos on.
        pos += 6 + le(cfg, pos + 2, 4);
    }
    EXPECT_EQ(pos, end);  // blocks fill the extension area exactly
    ASSERT_NE(groups_at, 0u);
    EXPECT_GE(types.size(), 2u);  // another block precedes the names
    EXPECT_EQ(text_at(cfg, groups_at + 0 * 36, 36), "Fidonet backbone");
    EXPECT_EQ(text_at(cfg, groups_at + 1 * 36, 36), "Local areas");
    int named = 0;
    for (int g = 0; g < 26; ++g) {
        std::string n = text_at(cfg, groups_at + g * 36, 36);
        // Shorter than the 36-byte slot means the name ends in a NUL inside it.
        EXPECT_LT(n.size(), 36u);
        named += !n.empty();
    }
    EXPECT_GT(named, 3);
    EXPECT_LT(named, 26);  // some groups are empty
}

// The demo's areas, as mendrix's area reader finds them: every record
// whole, echo tags each once, areas only in named groups and none in Z,
// every storage and area type, one deleted area.
TEST_F(MakeDemoTest, AreasFillNamedGroupsWithTagsOfTheirOwn) {
    mx::fe::AreaTable t;
    ASSERT_TRUE(mx::fe::read_areas(root + "/a/fe/FASTECHO.CFG", t));
    mx::fe::fe_read(root + "/a/fe/FASTECHO.CFG", mx::fe::FE_CLOSE, 0);
    EXPECT_TRUE(t.cut.empty());
    ASSERT_EQ(t.areas.size(), le(cfg, 8, 2));
    // Steps back 26 names of 36 bytes, 936 in all, from the end of the extension area. A block
    // added after the names would shift this.
    const std::size_t names_at = 4644 + le(cfg, 4640, 4) - 26 * 36;  // the group block is the last one
    std::set<std::string> tags;
    std::set<int> storages, types;
    for (const mx::fe::Area& a : t.areas) {
        // insert reports false in second for a tag already in the set.
        EXPECT_TRUE(tags.insert(a.tag).second) << a.tag;
        EXPECT_FALSE(a.tag.empty());
        // Asserted before the group number is used as an index into the names below.
        ASSERT_LT(a.group, 25) << a.tag;  // group Z holds none
        EXPECT_NE(text_at(cfg, names_at + a.group * 36u, 36), "") << a.tag;
        storages.insert(a.storage());
        types.insert(a.type());
    }
    // Set equality fails on a missing value and on an unexpected one alike.
    EXPECT_EQ(storages, (std::set<int>{0, 1, 2, 3, 7}));
    EXPECT_EQ(types, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(t.deleted(), 1u);
}

TEST_F(MakeDemoTest, MailerFileHoldsTenUsers) {
    ASSERT_EQ(fd.size(), 14699u);
    for (int i = 0; i < 10; ++i) {
        std::string n = text_at(fd, 10069 + 45 * i, 45);
        EXPECT_FALSE(n.empty()) << i;
        EXPECT_LT(n.size(), 45u);
    }
    EXPECT_EQ(text_at(fd, 10069, 45), "Hanna Vogt");
}

// The demo's MENDRIX.HLP, shown by mendrix's own help reader: block 1 and
// block 2 each a whole framed box that fits the screen.
TEST(MakeDemoHelp, WritesBothTemplateBoxes) {
    std::string tmpl = mx::test::temp_template("mx_demo_hlp_");
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const std::string root = tmpl;
    // The destructor removes the directory even when a failed ASSERT returns early. It holds a
    // reference, so root must be declared before it.
    const struct Removed {
        const std::string& dir;
        ~Removed() { std::filesystem::remove_all(dir); }
    } removed{root};
    const std::string cmd = std::string(MAKE_DEMO_BIN) + " " + root + "/fe " + root + "/own >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(root + "/own/MENDRIX.HLP"));
    EXPECT_FALSE(std::filesystem::exists(root + "/fe/MENDRIX.HLP"));

    mx::help_path = root + "/own/MENDRIX.HLP";
    for (int block : {1, 2}) {
        SCOPED_TRACE(block);
        mx::test::Headless h;
        h.term.keep_snapshots = true;
        // Queued before the call, because the help box reads its key inside show_help_block.
        h.keys({mx::test::k::Esc});
        mx::show_help_block(block);
        ASSERT_EQ(h.term.snapshots.size(), 1u);
        // Puts the captured picture back, so the checks below see the box as it stood when shown.
        mx::screen() = h.term.snapshots[0];
        // The box's top left corner, then its rows down to the bottom one.
        int top = 0, left = 0;
        // Rows and columns count from 1, so top == 0 means no corner yet; the first hit ends both
        // loops.
        for (int r = 1; r <= 25 && !top; ++r)
            for (int c = 1; c <= 80 && !top; ++c)
                if (mx::screen().ch(r, c) == 0xC9) {
                    top = r;
                    left = c;
                }
        ASSERT_NE(top, 0);
        // Stops one cell before the corner, and the increment after it steps onto it: with the
        // corner in column 70, right goes 69, then 70.
        int right = left;
        while (right < 80 && mx::screen().ch(top, right + 1) != 0xBB) ++right;
        ++right;
        ASSERT_EQ(mx::screen().ch(top, right), 0xBB);
        int bottom = top + 1;
        // Follows the left edge down; bottom ends on the first row without a side piece, which
        // must be the bottom border.
        while (bottom < 25 && mx::screen().ch(bottom, left) == 0xBA) {
            EXPECT_EQ(mx::screen().ch(bottom, right), 0xBA) << bottom;
            ++bottom;
        }
        EXPECT_EQ(mx::screen().ch(bottom, left), 0xC8);
        EXPECT_EQ(mx::screen().ch(bottom, right), 0xBC);
        // At least two rows inside the frame: top 5 and bottom 8 leave rows 6 and 7.
        EXPECT_GE(bottom - top, 3);
        const std::string title = block == 1 ? "Listformat" : "Group-Text";
        EXPECT_NE(mx::test::row_text(top, left, right - left + 1).find(title), std::string::npos);
    }
}

}  // namespace
