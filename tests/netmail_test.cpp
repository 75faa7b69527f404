// The Netmail-Report form: screen, option fields, holds on empty Y/N
// fields, ESC and F10, and the bytes (and bits) it leaves in section 5.
#include <gtest/gtest.h>

#include <cstring>

#include "config/bytes.h"
#include "config/config.h"
#include "editors/editors.h"
#include "test_support.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

std::vector<Step> operator+(std::vector<Step> a, const std::string& text) {
    for (unsigned char c : text) a.push_back(Key::plain(c));
    return a;
}
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
using Steps = std::vector<Step>;

struct NetmailForm : ::testing::Test {
    Headless h;
    std::array<uint8_t, 67> before{};
    void SetUp() override {
        cfg::store().section5.fill(0);
        cfg::store().section5[0] = 1;     // passive lists: Areas
        cfg::store().section5[1] = 1;     // areas w/o description
        cfg::store().section5[2] = 0xFA;  // JAM and SDM, high bits from another program
        cfg::store().section5[3] = 2;     // Empty only
        cfg::store().section5[4] = 0;
        cfg::store().section5[5] = 3;  // link warning: Both
        cfg::store().section5[6] = 3;
        std::memcpy(&cfg::store().section5[7], "NETREP", 7);
        ui::modified_flag = 0;
        before = cfg::store().section5;
    }
    uint8_t run() { return edit_netmail_reports(); }
    std::string area() { return cfg::get_text(cfg::store().section5, 7, 60); }
};

TEST_F(NetmailForm, DrawsLabelsAndValuesFromBytesAndBits) {
    h.term.keep_snapshots = true;
    h.keys({k::Esc});
    EXPECT_EQ(run(), 2);
    screen() = h.term.snapshots.at(0);
    std::string top = "\xDA";  // appended: GCC 12 misreads a literal plus a temporary (-Wrestrict)
    top.append(48, '\xC4').append("\xBF");
    EXPECT_EQ(row_text(8, 12, 50), top);
    EXPECT_EQ(row_text(11, 15, 16), "Aka to use   : 3");
    EXPECT_EQ(row_text(13, 15, 32), "Create lists of passive : Areas ");
    EXPECT_EQ(row_text(15, 15, 9), "Squish: N");
    EXPECT_EQ(row_text(15, 27, 6), "JAM: Y");
    EXPECT_EQ(row_text(15, 52, 6), "SDM: Y");
    EXPECT_EQ(row_text(17, 15, 15), "Error Log   : N");
    EXPECT_EQ(row_text(17, 35, 14), "      Empty: Y");
    EXPECT_EQ(row_text(18, 15, 19), "Link Warning: Both ");
    EXPECT_EQ(attr_at(18, 29), attr_of(11, 1));
    EXPECT_EQ(row_text(25, 1, 66), "Name of area, the reports shall be written to, blank for Netmail  ");
}

struct Case {
    const char* what;
    Steps keys;
    // Expected section 5 bytes 0..6 and the area tag.
    std::array<uint8_t, 7> bytes;
    const char* area;
};

TEST_F(NetmailForm, ScriptsAndTheBytesTheyWrite) {
    const Steps none;
    const Step to_aka = to_field("Aka to use   :"), to_passive = to_field("Create lists of passive :");
    // Up from the area goes round backwards.
    const Step up_to_error_log = to_field("Error Log   :", "", k::Up),
               up_to_link_warning = to_field("Link Warning:", "", k::Up);
    const std::vector<Case> cases = {
        // Keeping without a change: bits 4-7 of byte 2 go, the rest stays.
        {"f10 at once", {k::F10}, {1, 1, 0x0A, 2, 0, 3, 3}, "NETREP"},
        {"area upper case", none + "echo.rep" + Steps{k::F10}, {1, 1, 0x0A, 2, 0, 3, 3}, "ECHO.REP"},
        {"area emptied means netmail",
         Steps{k::Bksp, k::Bksp, k::Bksp, k::Bksp, k::Bksp, k::Bksp, k::F10},
         {1, 1, 0x0A, 2, 0, 3, 3},
         ""},
        {"aka 45 not range checked", Steps{to_aka} + "45" + Steps{k::F10}, {1, 1, 0x0A, 2, 0, 3, 45}, "NETREP"},
        {"passive steps and wraps",
         Steps{to_passive, k::Space, k::Space, k::Space, k::F10},
         {0, 1, 0x0A, 2, 0, 3, 3},
         "NETREP"},
        {"letters in option field do nothing",
         Steps{to_passive} + "PHD" + Steps{k::Space, k::F10},
         {2, 1, 0x0A, 2, 0, 3, 3},
         "NETREP"},
        {"squish and passthrough",
         Steps{to_field("Squish:")} + "y" + Steps{to_field("Passthrough:")} + "y" + Steps{k::F10},
         {1, 1, 0x0F, 2, 0, 3, 3},
         "NETREP"},
        {"error log bits",
         Steps{up_to_error_log} + "y" + Steps{to_field("      Empty:")} + "n" + Steps{k::F10},
         {1, 1, 0x0A, 1, 0, 3, 3},
         "NETREP"},
        // Up on Area wraps to Local, Down on Local back to Area.
        {"wrap", Steps{k::Up} + "y" + Steps{k::Down} + "q" + Steps{k::F10}, {1, 1, 0x0A, 2, 1, 3, 3}, "Q"},
        {"link warning both wraps to none",
         Steps{up_to_link_warning, k::Space, k::F10},
         {1, 1, 0x0A, 2, 0, 0, 3},
         "NETREP"},
        // An emptied Y/N field holds against Down and F10.
        {"empty y/n holds",
         Steps{to_field("Areas w/o description   :"), k::Del, k::Down, k::F10} + "n" + Steps{k::F10},
         {1, 0, 0x0A, 2, 0, 3, 3},
         "NETREP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (const Step& step : c.keys) h.term.push(step);
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(h.term.remaining(), 0u);
        for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(cfg::store().section5[i], c.bytes[i]) << "byte " << i;
        EXPECT_EQ(area(), c.area);
    }
}

TEST_F(NetmailForm, TabVisitsTheFieldsInOrder) {
    const std::vector<FieldName> order = {{"Area         :"},
                                          {"Aka to use   :"},
                                          {"Create lists of passive :"},
                                          {"Areas w/o description   :"},
                                          {"Squish:"},
                                          {"JAM:"},
                                          {"Passthrough:"},
                                          {"SDM:"},
                                          {"Error Log   :"},
                                          {"      Empty:"},
                                          {"Link Warning:"},
                                          {"      Local:"}};
    h.term.keep_snapshots = true;
    for (std::size_t i = 0; i < order.size(); ++i) h.keys({k::Tab});
    h.keys({k::Esc});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(order_error(h.term, 0, order), "");
}

TEST_F(NetmailForm, PlainCopyOfTheAreaKeepsBytesAfterTheTerminator) {
    h.type("AB").keys({k::F10});
    run();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&cfg::store().section5[7]), 7), std::string("AB\0REP\0", 7));
}

TEST_F(NetmailForm, AkaStoredAsSignedByteRoundTrips) {
    cfg::store().section5[6] = 0xFF;  // shown as -1
    h.term.keep_snapshots = true;
    h.keys({k::F10});
    run();
    screen() = h.term.snapshots.at(0);
    EXPECT_EQ(row_text(11, 30, 2), "-1");
    EXPECT_EQ(cfg::store().section5[6], 0xFF);
}

// An AKA byte whose signed number does not fit the two digits is shown as
// far as it fits, passed without a trap and kept as stored unless typed
// over; a typed AKA is stored as typed.
TEST_F(NetmailForm, AkaWiderThanTheFieldIsKeptUnlessTyped) {
    struct AkaCase {
        uint8_t stored;
        Steps keys;  // in the AKA field
        const char* shown;
        uint8_t want;
    };
    const std::vector<AkaCase> cases = {
        {200, {k::Enter}, "-5", 200},  // -56
        {128, {k::Tab}, "-1", 128},    // -128
        {100, {k::Down}, "10", 100},
        {200, Steps{} + "45" + Steps{k::Enter}, "-5", 45},
        {200, Steps{} + "07" + Steps{k::Enter}, "-5", 7},
        {200, {k::Home, k::Right, k::Enter}, "-5", 200},  // cursor keys only
    };
    for (const AkaCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " shown as " + c.shown);
        SetUp();
        cfg::store().section5[6] = c.stored;
        h.term.keep_snapshots = true;
        h.term.snapshots.clear();
        h.to("Aka to use   :");
        for (const Step& step : c.keys) h.term.push(step);
        h.keys({k::F10});
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(h.term.remaining(), 0u);
        auto text = [](const CellScreen& sc, int row, int col, int n) {
            std::string t;
            for (int i = 0; i < n; ++i) t.push_back(static_cast<char>(sc.ch(row, col + i)));
            return t;
        };
        EXPECT_EQ(text(h.term.snapshots.at(0), 11, 30, 2), c.shown);
        // Moved on: F10 was read in "Create lists of passive".
        EXPECT_EQ(text(h.term.snapshots.back(), 25, 1, 13), "Which passive");
        EXPECT_EQ(cfg::store().section5[6], c.want);
    }
}

TEST_F(NetmailForm, EscAnswers) {
    h.keys({k::Esc});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(h.term.remaining(), 0u);
    EXPECT_EQ(cfg::store().section5, before);

    // Only a SPACE in an option field: the question is asked; N drops it.
    SetUp();
    h.term.push(to_field("Link Warning:", "", k::Up));
    h.keys({k::Space, k::Esc, k::ch('n')});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(h.term.remaining(), 0u);
    EXPECT_EQ(cfg::store().section5, before);

    SetUp();
    h.to("Create lists of passive :").keys({k::Space, k::Esc, k::ch('y')});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(cfg::store().section5[0], 2);
}

TEST_F(NetmailForm, UnterminatedAreaStaysInsideTheSectionAndIsKeptUnlessTypedOver) {
    std::memset(&cfg::store().section5[7], 'A', 60);  // to the last byte of the section
    h.term.keep_snapshots = true;
    h.keys({k::Esc});
    EXPECT_EQ(run(), 2);
    screen() = h.term.snapshots.at(0);
    EXPECT_EQ(row_text(10, 30, 31), std::string(30, 'A') + " ");  // shown cut to 30

    // Kept, it stays byte for byte: 60 bytes and no terminator.
    SetUp();
    std::memset(&cfg::store().section5[7], 'A', 60);
    h.keys({k::Enter, k::F10});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(area(), std::string(60, 'A'));
    EXPECT_EQ(cfg::store().section5[66], 'A');

    // Typed over, the new tag goes back with its NUL, the rest of the field as it was.
    SetUp();
    std::memset(&cfg::store().section5[7], 'A', 60);
    h.type("NETREP").keys({k::F10});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(area(), "NETREP");
    EXPECT_EQ(cfg::store().section5[14], 'A');
}

}  // namespace
}  // namespace mx
