// The boards' general settings form: where each of the nine flags lives in
// section 4, the bits of the word at offset 9 it carries, and its moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "boards/boards.h"
#include "config/config.h"
#include "screen_pictures.h"
#include "test_support.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

struct GeneralForm : ::testing::Test {
    Headless h;
    void SetUp() override {
        cfg::store().section4.fill(0);
        ui::modified_flag = 0;
        h.term.keep_snapshots = true;
    }
    const CellScreen& at(std::size_t i) const { return h.term.snapshots.at(i); }
    static std::string row_of(const CellScreen& s, int row, int col, int n) {
        std::string t;
        for (int c = col; c < col + n; ++c) t.push_back(static_cast<char>(s.ch(row, c)));
        return t;
    }
};

// A field and where it is stored, in the order Tab visits the fields.
struct Place {
    const char* label;
    std::size_t byte;
    uint16_t word_bit;  // bit of the word at offset 9, 0 for a byte
};

std::ostream& operator<<(std::ostream& o, const Place& p) { return o << p.label; }

const Place kPlaces[] = {
    {"Import Dupeboard:", 1, 0},   {"Badmail-Board:", 2, 0},   {"Create Messages-File:", 9, 0x0001},
    {"Use QWK-Mode :", 9, 0x0002}, {"Security   Read:", 4, 0}, {"Write:", 6, 0},
    {"Purging   #Msgs:", 3, 0},    {" #Days:", 8, 0},          {" #Rcvd Days:", 7, 0},
};

class GeneralFormPlace : public GeneralForm, public ::testing::WithParamInterface<Place> {};

TEST_P(GeneralFormPlace, TypingYStoresOnlyItsOwnFlag) {
    const Place& p = GetParam();
    // Everything the form does not own is set, everything it owns is clear.
    cfg::store().section4.fill(0xA5);
    for (const Place& q : kPlaces)
        if (!q.word_bit) cfg::store().section4[q.byte] = 0;
    cfg::store().section4[9] = 0xFC;
    cfg::store().section4[10] = 0xFF;
    auto expected = cfg::store().section4;
    if (p.word_bit) {
        expected[9] = static_cast<uint8_t>(expected[9] | p.word_bit);
    } else {
        expected[p.byte] = 1;
    }

    h.to(p.label).type("y").keys({k::F10});
    EXPECT_EQ(edit_general_settings(), 1);
    EXPECT_EQ(cfg::store().section4, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, GeneralFormPlace, ::testing::ValuesIn(kPlaces));

TEST_F(GeneralForm, ShowsStoredFlagsAndClearsThemWithN) {
    for (const Place& p : kPlaces)
        if (!p.word_bit) cfg::store().section4[p.byte] = 1;
    cfg::store().section4[9] = 0x03;
    cfg::store().section4[10] = 0x80;
    // QWK mode to N, the rest kept.
    h.to("Use QWK-Mode :").type("n").keys({k::F10});
    EXPECT_EQ(edit_general_settings(), 1);
    const CellScreen& s = at(0);
    EXPECT_EQ(s.ch(12, 33), 'Y');
    EXPECT_EQ(s.ch(13, 57), 'Y');
    EXPECT_EQ(s.ch(18, 59), 'Y');
    EXPECT_EQ(cfg::store().section4[9], 0x01);
    EXPECT_EQ(cfg::store().section4[10], 0x80);
    EXPECT_EQ(cfg::store().section4[1], 1);
}

TEST_F(GeneralForm, TabVisitsTheFieldsInOrder) {
    std::vector<FieldName> order;
    for (const Place& p : kPlaces) order.push_back({p.label});
    for (std::size_t i = 0; i < order.size(); ++i) h.keys({k::Tab});
    h.keys({k::Esc});
    EXPECT_EQ(edit_general_settings(), 2);
    EXPECT_EQ(order_error(h.term, 0, order), "");
}

TEST_F(GeneralForm, EscWithoutChangeLeavesAtOnce) {
    cfg::store().section4[9] = 0xFF;
    const auto before = cfg::store().section4;
    h.keys({k::Esc});
    EXPECT_EQ(edit_general_settings(), 2);
    EXPECT_EQ(cfg::store().section4, before);
    EXPECT_EQ(h.term.remaining(), 0u);
}

TEST_F(GeneralForm, EmptyValueHoldsTheCursorAndSavesAsNo) {
    cfg::store().section4[1] = 1;
    // Delete the letter, Enter stays; Esc and "y" keep.
    h.keys({k::Del, k::Enter, k::Esc, k::ch('y')});
    EXPECT_EQ(edit_general_settings(), 1);
    EXPECT_EQ(cfg::store().section4[1], 0);
    // The key after Enter was read with the cursor still on field 1.
    EXPECT_EQ(at(2).cur_row, 12);
    EXPECT_EQ(at(2).cur_col, 33);
}

TEST_F(GeneralForm, MovesWrapBothWays) {
    h.keys({k::Up, k::Tab, k::Esc});
    EXPECT_EQ(edit_general_settings(), 2);
    EXPECT_EQ(at(1).cur_row, 18);  // Up on field 1: " #Rcvd Days:"
    EXPECT_EQ(at(1).cur_col, 59);
    EXPECT_EQ(at(2).cur_row, 12);  // Tab from there: "Import Dupeboard:"
    EXPECT_EQ(at(2).cur_col, 33);
}

TEST_F(GeneralForm, DrawsTheWindowLabelsAndHelp) {
    h.keys({k::Esc});
    const CellScreen before = screen();
    edit_general_settings();
    const CellScreen& s = at(0);
    EXPECT_EQ(row_of(s, 10, 13, 1), "\xDA");
    EXPECT_EQ(row_of(s, 20, 64, 1), "\xD9");
    EXPECT_EQ(row_of(s, 15, 16, 45), "Use the following settings from Fastecho.Cfg:");
    EXPECT_EQ(row_of(s, 12, 15, 17), "Import Dupeboard:");
    EXPECT_EQ(row_of(s, 18, 46, 12), " #Rcvd Days:");
    EXPECT_EQ(s.attr(12, 15), attr_of(0, 7));
    EXPECT_EQ(s.attr(18, 59), attr_of(11, 1));
    EXPECT_EQ(s.attr(12, 33), attr_of(15, 1));  // field 1 being edited
    EXPECT_EQ(row_of(s, 25, 1, 61), "Shall Fastecho's DUPEBOARD(s) be imported into the BBS-Setup?");
    EXPECT_TRUE(test::same_screen(screen(), before, false));
}

}  // namespace
}  // namespace mx
