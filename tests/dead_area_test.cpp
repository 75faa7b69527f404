// The Brisko form: screen, moves around the group picker, holds on empty
// fields, ESC and F10, and the bytes it leaves in section 1.
#include <gtest/gtest.h>

#include <cstring>

#include "config/config.h"
#include "editors/editors.h"
#include "fastecho/fastecho.h"
#include "test_support.h"
#include "ui/dialogs.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

void put(std::size_t at, const char* text) { std::memcpy(&cfg::store().section1[at], text, std::strlen(text) + 1); }
std::string text_at(std::size_t at) { return reinterpret_cast<const char*>(&cfg::store().section1[at]); }

struct BriskoForm : ::testing::Test {
    Headless h;
    std::array<uint8_t, 356> before{};
    void SetUp() override {
        cfg::store().section1.fill(0);
        put(81, "Joe Sysop");
        put(2, "30");
        put(6, "60");
        put(10, "EXCLUDE.TXT");
        put(24, "INFO.TXT");
        put(38, "ASCII.LST");
        put(52, "VERBOSE.LST");
        put(66, "NEW.LST");
        put(157, "INFO.HDR");
        put(171, "VERB.HDR");
        put(185, "NEW.HDR");
        cfg::store().section1[116 + 2] = 1;   // C
        cfg::store().section1[116 + 25] = 1;  // Z
        cfg::store().section1[116 + 30] = 7;  // beyond the 26 groups: carried
        cfg::store().section1[80] = 0x5A;     // not this form's byte
        fe::fe_group_names.fill(0);
        ui::fe_group_flags.fill(0);
        ui::modified_flag = 0;
        before = cfg::store().section1;
    }
    uint8_t run() { return edit_dead_area_settings(); }
};

TEST_F(BriskoForm, DrawsFrameLabelsAndValues) {
    h.term.keep_snapshots = true;
    h.keys({k::Esc});
    EXPECT_EQ(run(), 2);
    screen() = h.term.snapshots.at(0);
    EXPECT_EQ(row_text(6, 10, 61),
              std::string("\xDA").append(28, '\xC4').append("Brisko").append(25, '\xC4').append("\xBF"));
    EXPECT_EQ(row_text(20, 10, 1), "\xC0");
    EXPECT_EQ(row_text(12, 12, 11), "Exclude: CZ");  // letters in group order
    EXPECT_EQ(attr_at(12, 21), attr_of(11, 1));
    EXPECT_EQ(row_text(10, 12, 23), "Days before notify : 30");
    EXPECT_EQ(row_text(15, 44, 17), "Header : INFO.HDR");
    EXPECT_EQ(row_text(17, 12, 23), "New-Echo-List : NEW.LST");
    EXPECT_EQ(row_text(18, 12, 17), "Write PKT     : N");
    EXPECT_EQ(attr_at(18, 12), attr_of(0, 7));
    EXPECT_EQ(attr_at(21, 11), 0x07);  // shadow below
}

// Key scripts and the bytes they leave (section 1 offset -> text).
struct Case {
    const char* what;
    std::vector<Step> keys;
    std::vector<std::pair<std::size_t, const char*>> texts;
    int pkt;  // expected byte 156
};

std::vector<Step> typed(const std::vector<Step>& start, const std::string& text) {
    std::vector<Step> ks;
    ks.reserve(start.size() + text.size());
    ks.insert(ks.end(), start.begin(), start.end());
    for (unsigned char c : text) ks.emplace_back(Key::plain(c));
    return ks;
}
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
const Step to_notify = to_field("Days before notify :"), to_areafix = to_field("Days before AreaFix:"),
           to_exclude_file = to_field("Exclude-File  :"), to_groups = to_picker();

TEST_F(BriskoForm, ScriptsAndTheBytesTheyWrite) {
    const std::vector<Case> cases = {
        {"F10 at once", {k::F10}, {{81, "Joe Sysop"}, {2, "30"}, {185, "NEW.HDR"}}, 0},
        {"name typed", typed({}, "Ann") + std::vector<Step>{k::F10}, {{81, "Ann"}}, 0},
        {"days",
         typed({to_notify}, "7") + typed({to_areafix}, " 9") + std::vector<Step>{k::F10},
         {{2, "7"}, {6, " 9"}},
         0},
        // Through the picker (Tab leaves it) to the exclude file; digits refused.
        {"exclude file",
         typed({to_exclude_file}, "ex1.l2st") + std::vector<Step>{k::F10},
         {{10, "EX.LST"}, {24, "INFO.TXT"}},
         0},
        {"header beside verbose list",
         typed({to_field("Header :", "Verbose List  :")}, "v.h") + std::vector<Step>{k::F10},
         {{171, "V.H"}, {52, "VERBOSE.LST"}},
         0},
        // Up from the name wraps to Write PKT; "y" is stored as 1.
        {"write pkt", typed({k::Up}, "y") + std::vector<Step>{k::F10}, {}, 1},
        // Down from Write PKT wraps to the name.
        {"wrap last to first",
         typed({k::Up}, "y") + std::vector<Step>{k::Down} + typed({}, "Bob") + std::vector<Step>{k::F10},
         {{81, "Bob"}},
         1},
        // Up from the exclude file passes over the picker to the AreaFix days.
        {"up skips picker", typed({to_exclude_file, k::Up}, "5") + std::vector<Step>{k::F10}, {{6, "5"}, {2, "30"}}, 0},
        // Shift-Tab inside the picker goes back to the AreaFix days.
        {"shift-tab in picker", typed({to_groups, k::ShiftTab}, "4") + std::vector<Step>{k::F10}, {{6, "4"}}, 0},
        // ESC and F10 leave the picker forward without ending the form.
        {"esc in picker", typed({to_groups, k::Esc}, "E") + std::vector<Step>{k::F10}, {{10, "E"}}, 0},
        {"f10 in picker", typed({to_groups, k::F10}, "F") + std::vector<Step>{k::F10}, {{10, "F"}}, 0},
        // An emptied name holds against Down and F10.
        {"empty name holds",
         typed({}, " ") + std::vector<Step>{k::Down, k::F10, k::Tab} + typed({}, "X") + std::vector<Step>{k::F10},
         {{81, "X"}, {2, "30"}},
         0},
        {"empty days hold",
         typed({to_notify}, " ") + std::vector<Step>{k::Tab, k::Up, k::F10} + typed({}, "8") +
             std::vector<Step>{k::F10},
         {{2, "8"}, {81, "Joe Sysop"}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const Step& step : c.keys) h.term.push(step);
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(h.term.remaining(), 0u);
        for (const auto& [at, text] : c.texts) EXPECT_EQ(text_at(at), text) << "offset " << at;
        EXPECT_EQ(cfg::store().section1[156], c.pkt);
        EXPECT_EQ(cfg::store().section1[80], 0x5A);
        EXPECT_EQ(cfg::store().section1[116 + 30], 7);
    }
}

TEST_F(BriskoForm, TabVisitsTheFieldsInOrder) {
    const std::vector<FieldName> order = {{"Name :"},
                                          {"Days before notify :"},
                                          {"Days before AreaFix:"},
                                          {""},
                                          {"Exclude-File  :"},
                                          {"ASCII-List    :"},
                                          {"Information   :"},
                                          {"Header :", "Information   :"},
                                          {"Verbose List  :"},
                                          {"Header :", "Verbose List  :"},
                                          {"New-Echo-List :"},
                                          {"Header :", "New-Echo-List :"},
                                          {"Write PKT     :"}};
    h.term.keep_snapshots = true;
    for (std::size_t i = 0; i < order.size(); ++i) h.keys({k::Tab});
    h.keys({k::Esc});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(order_error(h.term, 0, order), "");
}

TEST_F(BriskoForm, F10WithoutChangesRewritesTheSameBytes) {
    h.keys({k::F10});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(cfg::store().section1, before);
}

TEST_F(BriskoForm, PlainCopyKeepsBytesAfterTheTerminator) {
    h.type("Ann").keys({k::F10});
    run();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cfg::store().section1[81]), 10),
              std::string("Ann\0Sysop\0", 10));
}

TEST_F(BriskoForm, PickerTogglesAreStoredWhole) {
    // Picker: SPACE on A, Down to B, SPACE, Tab out; F10 keeps.
    h.to_group_picker().keys({k::Space, k::Down, k::Space, k::Tab, k::F10});
    EXPECT_EQ(run(), 1);
    std::array<uint8_t, 40> want{};
    want[0] = want[1] = want[2] = want[25] = 1;
    want[30] = 7;
    EXPECT_EQ(0, std::memcmp(&cfg::store().section1[116], want.data(), 40));
}

TEST_F(BriskoForm, EscAnswers) {
    // No change: no question, nothing stored.
    h.keys({k::Esc});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(h.term.remaining(), 0u);
    EXPECT_EQ(cfg::store().section1, before);

    // A changed name, ESC, N: dropped.
    SetUp();
    h.type("Ann").keys({k::Tab, k::Esc, k::ch('n')});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(cfg::store().section1, before);

    // Only a group toggled counts as a change; Y keeps it.
    SetUp();
    h.to_group_picker().keys({k::Space, k::Tab, k::Esc, k::ch('y')});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(cfg::store().section1[116], 1);
}

TEST_F(BriskoForm, OverlongAndUnterminatedTextsStayInsideTheirFields) {
    std::memset(&cfg::store().section1[10], 'B', 14);  // exclude file without terminator
    std::memset(&cfg::store().section1[81], 'A', 35);  // name without terminator
    h.term.keep_snapshots = true;
    h.keys({k::F10});
    EXPECT_EQ(run(), 1);
    screen() = h.term.snapshots.at(0);
    EXPECT_EQ(row_text(13, 28, 13), std::string(12, 'B') + " ");  // shown cut to 12
    EXPECT_EQ(row_text(8, 19, 30), std::string(29, 'A') + " ");
    // The exclude file was not entered: kept whole; the name field was left
    // with F10 and is cut to its 29 places.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cfg::store().section1[10]), 14), std::string(14, 'B'));
    EXPECT_EQ(text_at(24), "INFO.TXT");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cfg::store().section1[81]), 29), std::string(29, 'A'));
    EXPECT_EQ(cfg::store().section1[81 + 29], 0);
    EXPECT_EQ(cfg::store().section1[115], 'A');
    EXPECT_EQ(cfg::store().section1[116], 0);
}

}  // namespace
}  // namespace mx
