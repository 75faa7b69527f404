// FastEcho's areas and the sets that reach them: the area reader on a
// FASTECHO.CFG laid out as FastEcho lays it out, the text of --areas and
// the findings of --check about sets that reach no area.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/area_reach.h"
#include "fastecho/areas.h"
#include "fastecho/fastecho.h"
#include "fastecho_fixture.h"
#include "temp_dir.h"
#include "text_fixture.h"

namespace mx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using test::FastEchoFile;
using test::FeArea;

// Five areas: one in group A on a Hudson board, one in group B, a deleted
// one, one with group index 26 and one whose tag is in lower case.
FastEchoFile base_file() {
    FastEchoFile f;
    f.areas = {
        FeArea{"FIDO.GER", 0, 12, 0, 0},       FeArea{"LOCAL.TALK", 1},
        FeArea{"OLD.ECHO", 0, 0x8000},         FeArea{"NEW.ECHO", 26, 0x4000, 2},
        FeArea{"fido.sysop", 0, 0x4000, 3, 2},
    };
    return f;
}

// Group sets for A, for C (named, but no area is in it) and for B and C;
// area sets for two tags FastEcho has (one in another case), a typo, the
// deleted area and the area of group index 26.
const char* const kSets =
    "ra.group[1].comment = \"Backbone\"\nra.group[1].valid_for_fe_groups = \"A\"\n"
    "ra.group[2].comment = \"Regional only\"\nra.group[2].valid_for_fe_groups = \"C\"\n"
    "ra.group[3].comment = \"Local and regional\"\nra.group[3].valid_for_fe_groups = \"BC\"\n"
    "ra.group[4].comment = \"No group yet\"\n"
    "ra.area[1].areatag = \"FIDO.GER\"\nra.area[2].areatag = \"FIDO.SYSOP\"\n"
    "ra.area[3].areatag = \"FIDO.GRE\"\nra.area[4].areatag = \"OLD.ECHO\"\nra.area[7].areatag = \"NEW.ECHO\"\n";

class AreaReach : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = test::temp_template("mx_areas_");
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        path_ = dir_ + "/FASTECHO.CFG";
    }
    void TearDown() override {
        fe::fe_read(path_, fe::FE_CLOSE, 0);
        fs::remove_all(dir_);
    }

    struct Read {
        fe::AreaTable table;
        std::string text;
        std::vector<cfg::Finding> findings;
        std::string finding(const std::string& where) const {
            for (const cfg::Finding& f : findings)
                if (f.where == where) return f.what;
            return "(none)";
        }
    };
    // Reads the areas of `file` (cut to `size` bytes when given) as --areas
    // and --check do, against the sets of kSets.
    Read read(const Bytes& file, std::size_t size = SIZE_MAX) {
        {
            std::ofstream out(path_, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.data()),
                      static_cast<std::streamsize>(std::min(size, file.size())));
        }
        Read r;
        fe::fe_read(path_, fe::FE_CLOSE, 0);
        fe::fe_group_names.fill(0);
        fe::fe_read(path_, fe::FE_READ_EXTENSION, 12);
        std::array<std::string, 26> names;
        for (std::size_t g = 0; g < 26; ++g) names[g] = fe::group_name(g);
        EXPECT_TRUE(fe::read_areas(path_, r.table));
        fe::fe_read(path_, fe::FE_CLOSE, 0);
        const areas::Sets sets = areas::read_sets(test::load_onto_new(kSets));
        r.text = areas::areas_text(r.table, names, sets);
        r.findings = areas::reach_findings(r.table, sets);
        return r;
    }
    std::string dir_, path_;
};

// Where area record 0 starts in a file built from `f`.
std::size_t first_area(const FastEchoFile& f) { return f.build().size() - f.areas.size() * f.area_len; }

TEST_F(AreaReach, EachAreaWithTheSetsThatReachIt) {
    const Read r = read(base_file().build());
    EXPECT_TRUE(r.table.cut.empty());
    EXPECT_EQ(r.text,
              "# mendrix-areas 1\n"
              "# area\ttag\tgroup\tgroup_name\ttype\tstorage\tboard\tgroup_sets\tarea_sets\n"
              // reached by a group set and an area set
              "1\t\"FIDO.GER\"\tA\t\"Fidonet backbone\"\techomail\thudson\t12\t1 \"Backbone\"\t1 \"FIDO.GER\"\n"
              // one group set holds group B
              "2\t\"LOCAL.TALK\"\tB\t\"Local echoes\"\techomail\tjam\tnone\t3 \"Local and regional\"\t-\n"
              // deleted: no set
              "3\t\"OLD.ECHO\"\tA\t\"Fidonet backbone\"\techomail\tjam\tdeleted\t-\t-\n"
              // group index 26: no letter, no group set; its tag still reaches its area set
              "4\t\"NEW.ECHO\"\t#26\t\"\"\techomail\tsquish\tnone\t-\t7 \"NEW.ECHO\"\n"
              // the tag differs from the set's only in case
              "5\t\"fido.sysop\"\tA\t\"Fidonet backbone\"\tlocal\tjam\tnone\t1 \"Backbone\"\t2 \"FIDO.SYSOP\"\n");
}

TEST_F(AreaReach, SetsThatReachNoAreaAreNamed) {
    const Read r = read(base_file().build());
    ASSERT_EQ(r.findings.size(), 3u) << r.finding("ra.group[4].valid_for_fe_groups");
    EXPECT_EQ(r.finding("ra.area[3].areatag"),
              "reaches no FastEcho area: none of the 5 areas in FASTECHO.CFG is tagged \"FIDO.GRE\"; "
              "the closest there: \"FIDO.GER\", \"fido.sysop\", \"NEW.ECHO\"");
    EXPECT_EQ(r.finding("ra.area[4].areatag"),
              "reaches no FastEcho area: the area tagged \"OLD.ECHO\" is deleted (5 areas in FASTECHO.CFG)");
    EXPECT_EQ(r.finding("ra.group[2].valid_for_fe_groups"),
              "reaches no FastEcho area: none of the 5 areas in FASTECHO.CFG is in group C");
}

// The file's shape: record lengths, cuts and counts.  Each case gives the
// lines of --areas it must hold, the first area number it must not list,
// and what it says was cut.
struct ShapeCase {
    const char* what;
    uint16_t area_len;
    long cut_at;  // bytes after area record 0's start where the file ends; -1: whole
    int claimed;  // the header's area count; -1: as many as there are
    std::vector<std::string> lines;
    const char* absent;  // "N\t": no line of area N
    const char* cut;     // in what the reader says was cut ("" none)
};

class AreaShapes : public AreaReach, public ::testing::WithParamInterface<ShapeCase> {};

const std::string kFirst =
    "1\t\"FIDO.GER\"\tA\t\"Fidonet backbone\"\techomail\thudson\t12\t1 \"Backbone\"\t1 \"FIDO.GER\"\n";
const std::string kLast =
    "5\t\"fido.sysop\"\tA\t\"Fidonet backbone\"\tlocal\tjam\tnone\t1 \"Backbone\"\t2 \"FIDO.SYSOP\"\n";

TEST_P(AreaShapes, ReadWhatIsThereAndSayWhatWasCut) {
    const ShapeCase& c = GetParam();
    FastEchoFile f = base_file();
    f.area_len = c.area_len;
    f.claimed = c.claimed;
    const std::size_t at = first_area(f);
    const Read r = read(f.build(), c.cut_at < 0 ? SIZE_MAX : at + static_cast<std::size_t>(c.cut_at));
    for (const std::string& line : c.lines) EXPECT_NE(r.text.find(line), std::string::npos) << line << r.text;
    if (*c.absent) {
        EXPECT_EQ(r.text.find(std::string("\n") + c.absent), std::string::npos) << r.text;
    }
    std::string cut;
    for (const std::string& s : r.table.cut) cut += s + "\n";
    if (*c.cut) {
        EXPECT_NE(cut.find(c.cut), std::string::npos) << cut;
    } else {
        EXPECT_EQ(cut, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    AreaReach, AreaShapes,
    ::testing::Values(
        ShapeCase{"records_of_200_bytes_step_by_the_stored_length", 200, -1, -1, {kFirst, kLast}, "", ""},
        ShapeCase{"cut_inside_the_third_record",
                  190,
                  2 * 190 + 70,
                  -1,
                  {kFirst, "3\t\"OLD.ECHO\"\tA\t\"Fidonet backbone\"\techomail\tjam\tdeleted\t-\t-\n"},
                  "4\t",
                  "; the file ends inside area 3 (70 of its bytes): 2 areas read whole, that one in part"},
        ShapeCase{"cut_inside_a_tag",
                  190,
                  190 + 4,
                  -1,
                  {kFirst, "2\t\"LOCA\"\t?\t\"\"\t?\t?\t?\t-\t-\n"},
                  "3\t",
                  "ends inside area 2 (4 of its bytes)"},
        ShapeCase{"count_claims_more_than_the_file_holds",
                  190,
                  -1,
                  9,
                  {kFirst, kLast},
                  "6\t",
                  "the header names 9 areas of 190 bytes from offset "},
        ShapeCase{"records_past_the_end", 190, 0, -1, {}, "1\t", "past the end of the file: no area read"},
        ShapeCase{"records_shorter_than_the_fields",
                  60,
                  -1,
                  -1,
                  {"1\t\"FIDO.GER\"\t?\t\"\"\t?\t?\t12\t-\t1 \"FIDO.GER\"\n"},
                  "",
                  "area records are 60 bytes long, shorter than the 190 bytes of their fields"},
        ShapeCase{"record_length_zero", 0, -1, -1, {}, "1\t", "an area record length of 0"}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(AreaReach, NoAreaReadLeavesEverySetUnreached) {
    FastEchoFile f = base_file();
    const Read r = read(f.build(), first_area(f));
    EXPECT_EQ(r.finding("ra.area[1].areatag"),
              "reaches no FastEcho area: none of the 0 areas in FASTECHO.CFG is tagged \"FIDO.GER\"");
    EXPECT_EQ(r.finding("ra.group[3].valid_for_fe_groups"),
              "reaches no FastEcho area: none of the 0 areas in FASTECHO.CFG is in group B or C");
    EXPECT_EQ(r.finding("ra.group[4].valid_for_fe_groups"), "(none)");  // no group ticked
}

TEST_F(AreaReach, HostileBytesStayEscaped) {
    FastEchoFile f;
    f.groups = {std::string("Evil\x1b]2;x\x07") + "\x94"};
    f.areas = {FeArea{"BAD\x1b[2J\"\\", 0}};
    const Read r = read(f.build());
    EXPECT_NE(r.text.find("1\t\"BAD\\x1b[2J\\\"\\\\\"\tA\t\"Evil\\x1b]2;x\\x07\xC3\xB6\""), std::string::npos)
        << r.text;
}

TEST(AreaReachTags, DistanceAndSameness) {
    EXPECT_EQ(areas::tag_key("fido.Ger"), areas::tag_key("FIDO.GER"));
    EXPECT_NE(areas::tag_key("FIDO.GER"), areas::tag_key("FIDO.GER2"));
    EXPECT_NE(areas::tag_key("\x84"), areas::tag_key("\x8E"));  // only ASCII letters fold
    const std::string a64(64, 'A'), a65(65, 'A');
    const struct {
        std::string a, b;
        unsigned d;
    } cases[] = {
        {"FIDO.GRE", "FIDO.GER", 2}, {"kitten", "SITTING", 3}, {"", "ABC", 3},      {"ABC", "", 3},
        {"fido.ger", "FIDO.GER", 0}, {"AB", "BA", 2},          {"FLAW", "LAWN", 2}, {a64, a64 + "B", 1},
        {a65, "B" + a65, 1},         {a65, a64 + "B", 1},      {a64, "", 64},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(areas::tag_distance(c.a, c.b), c.d) << c.a << " / " << c.b;
        // From either tag, the longer one's table too.
        EXPECT_EQ(areas::TagDistance(c.a).to(c.b), c.d) << c.a << " / " << c.b;
        EXPECT_EQ(areas::TagDistance(c.b).to(c.a), c.d) << c.b << " / " << c.a;
    }
}

}  // namespace
}  // namespace mx
