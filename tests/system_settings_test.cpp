// The System-Settings form: screen, moves, holds on empty fields, ESC and
// F10, and the bytes it leaves in sections 1 and 3.
#include <gtest/gtest.h>

#include <cstring>

#include "config/config.h"
#include "editors/editors.h"
#include "test_support.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

struct SystemForm : ::testing::Test {
    Headless h;
    void SetUp() override {
        cfg::store().section1.fill(0);
        cfg::store().section3.fill(0);
        std::strcpy(reinterpret_cast<char*>(&cfg::store().section1[81]), "Joe Sysop");
        cfg::store().section3[0] = 5;  // any non-zero value is "yes"
        cfg::store().section3[1] = 2;
        std::strcpy(reinterpret_cast<char*>(&cfg::store().section3[3]), "C:\\LOG\\TOLVAR.LOG");
        std::strcpy(reinterpret_cast<char*>(&cfg::store().section3[124]), "kept");
        cfg::store().section3[124 + 10] = 0x55;  // junk after the kept text's terminator
        ui::modified_flag = 0;
    }
    uint8_t run() { return edit_system_settings(); }
    std::string name() { return reinterpret_cast<const char*>(&cfg::store().section1[81]); }
    std::string logname() { return reinterpret_cast<const char*>(&cfg::store().section3[3]); }
};

TEST_F(SystemForm, DrawsWindowLabelsAndValues) {
    h.term.keep_snapshots = true;
    h.keys({k::Esc});
    EXPECT_EQ(run(), 1);
    screen() = h.term.snapshots.at(0);
    EXPECT_EQ(row_text(10, 20, 40), "\xDA" + std::string(38, '\xC4') + "\xBF");
    EXPECT_EQ(row_text(12, 23, 9), "Name    :");
    EXPECT_EQ(attr_at(12, 23), attr_of(0, 7));
    EXPECT_EQ(row_text(12, 33, 10), "Joe\xB0Sysop\xB0");  // edited field shows the fill pattern
    EXPECT_EQ(attr_at(12, 33), attr_of(15, 1));
    EXPECT_EQ(row_text(14, 23, 11), "Loglevel: 2");
    EXPECT_EQ(row_text(14, 46, 8), "Sound: Y");
    EXPECT_EQ(attr_at(14, 53), attr_of(11, 1));
    EXPECT_EQ(row_text(15, 33, 17), "C:\\LOG\\TOLVAR.LOG");
    EXPECT_EQ(attr_at(17, 60), 0x07);  // shadow right of the window
    EXPECT_EQ(attr_at(17, 21), 0x07);  // shadow below
    EXPECT_EQ(row_text(25, 1, 20), "Your name, spelled e");
}

TEST_F(SystemForm, EscWithoutChangeCopiesNothing) {
    h.keys({k::Esc});
    const auto s1 = cfg::store().section1;
    const auto s3 = cfg::store().section3;
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(cfg::store().section1, s1);
    EXPECT_EQ(cfg::store().section3, s3);
    EXPECT_EQ(h.term.remaining(), 0u);
}

TEST_F(SystemForm, EscAfterChangeAnsweredNo) {
    h.type("Ann").keys({k::Esc, k::ch('n')});
    const auto s1 = cfg::store().section1;
    run();
    EXPECT_EQ(cfg::store().section1, s1);
}

TEST_F(SystemForm, F10KeepsEverything) {
    // Name, Loglevel 4, Sound n, Logname, F10 on the last field.
    h.type("M\x84ller")
        .to("Loglevel:")
        .type("4")
        .to("Sound:")
        .type("n")
        .to("Logname :")
        .type("D:\\X.LOG")
        .keys({k::F10});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(name(), "M\x84ller");
    EXPECT_EQ(cfg::store().section3[1], 4);
    EXPECT_EQ(cfg::store().section3[0], 0);
    EXPECT_EQ(logname(), "D:\\X.LOG");
    // Kept text: same text, the junk after its terminator becomes 0.
    EXPECT_STREQ(reinterpret_cast<const char*>(&cfg::store().section3[124]), "kept");
    EXPECT_EQ(cfg::store().section3[134], 0);
    // Bytes after the 31 written stay.
    for (std::size_t i = 81 + 31; i < 81 + 35; ++i) EXPECT_EQ(cfg::store().section1[i], 0);
}

TEST_F(SystemForm, SoundYesIsStoredAsOne) {
    h.to("Sound:").type("y").keys({k::F10});
    run();
    EXPECT_EQ(cfg::store().section3[0], 1);
}

TEST_F(SystemForm, OddStoredLoglevelSurvivesAKeep) {
    cfg::store().section3[1] = 200;  // shown as -56
    h.keys({k::F10});
    run();
    EXPECT_EQ(cfg::store().section3[1], 200);
}

TEST_F(SystemForm, LoglevelAcceptsOnlyZeroToFour) {
    h.to("Loglevel:").type("79").keys({k::F10});
    run();
    EXPECT_EQ(cfg::store().section3[1], 2);
}

TEST_F(SystemForm, EmptyNameHoldsTheCursorUntilEsc) {
    // Emptied name: Enter, Tab, Up and F10 keep the cursor there; the
    // further keys land in the name field, and only ESC leaves.
    h.keys({k::Home, k::Del, k::Del, k::Del, k::Del, k::Del, k::Del, k::Del, k::Del, k::Del, k::Enter, k::Tab, k::Up,
            k::F10})
        .type("Bo")
        .keys({k::F10});
    run();
    EXPECT_EQ(name(), "Bo");
}

TEST_F(SystemForm, TabVisitsTheFieldsInOrder) {
    h.term.keep_snapshots = true;
    h.keys({k::Tab, k::Tab, k::Tab, k::Tab, k::Esc});
    run();
    EXPECT_EQ(order_error(h.term, 0, {{"Name    :"}, {"Loglevel:"}, {"Sound:"}, {"Logname :"}}), "");
}

TEST_F(SystemForm, MovesWrapBothWays) {
    // Shift-Tab from Name goes to Logname; Tab from Logname back to Name.
    h.keys({k::ShiftTab}).type("L.LOG").keys({k::Tab}).type("Al").keys({k::F10});
    run();
    EXPECT_EQ(logname(), "L.LOG");
    EXPECT_EQ(name(), "Al");
}

TEST_F(SystemForm, LongNameFromTheOtherFormIsCutTo24) {
    std::strcpy(reinterpret_cast<char*>(&cfg::store().section1[81]), "Abcdefghij Klmnopqrst Uvwxy");  // 27
    h.keys({k::Tab, k::F10});
    run();
    EXPECT_EQ(name(), "Abcdefghij Klmnopqrst Uv");
    for (std::size_t i = 81 + 24; i < 81 + 31; ++i) EXPECT_EQ(cfg::store().section1[i], 0);
}

TEST_F(SystemForm, UnterminatedTextsStayInsideTheirFields) {
    std::memset(&cfg::store().section3[3], 'A', 31);  // no terminator inside the 31 bytes
    cfg::store().section3[34] = 'Z';
    h.keys({k::ShiftTab, k::F10});
    run();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cfg::store().section3[3]), 24), std::string(24, 'A'));
    EXPECT_EQ(cfg::store().section3[3 + 24], 0);
    EXPECT_EQ(cfg::store().section3[34], 'Z');
}

}  // namespace
}  // namespace mx
