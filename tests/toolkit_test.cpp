// Windows, shadows, save areas, the menu bar and the dialogs, driven
// headless and checked cell by cell.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "fastecho/fastecho.h"
#include "test_support.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/form.h"
#include "ui/menu.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

// A box gets a shadow one column to the right and one row below it. The 28 by 5 box at row 10,
// column 26 covers rows 10..14 and columns 26..53, so its shadow is column 54 on rows 11..15 plus
// row 15 on columns 27..53. Column 54 of row 10 and column 26 of row 15 keep the background.
TEST(Windows, ShadowOfCentredQuestionBox) {
    Headless h;
    screen().set_colours(1, 7);
    screen().clear();
    // Half of what is left of 80 columns is used directly as the 1-based column: (80 - 28) / 2 =
    // 26 and (80 - 40) / 2 = 20. The right margin is therefore two columns wider than the left
    // one, 27 against 25 for the 28-wide box.
    const int left = ui::centred_col(28);
    EXPECT_EQ(left, 26);
    EXPECT_EQ(ui::centred_col(40), 20);
    ui::draw_window(ui::box_template(28, 5), 10, left, 15, 2);
    // Right column 54, rows 11..15; bottom row 15, columns 27..53.
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            const bool in_window = r >= 10 && r <= 14 && c >= 26 && c <= 53;
            const bool shadow = (c == 54 && r >= 11 && r <= 15) || (r == 15 && c >= 27 && c <= 53);
            const uint8_t want = in_window ? attr_of(15, 2) : shadow ? 0x07 : attr_of(1, 7);
            // ASSERT ends the test at the first wrong cell; EXPECT could report up to 2000 of them
            // for a box that is merely shifted.
            ASSERT_EQ(attr_at(r, c), want) << "row " << r << " col " << c;
            if (shadow) {
                ASSERT_EQ(screen().ch(r, c), ' ');  // characters stay
            }
        }
    // Opposite corners of the frame, upper left and lower right, pin both the position and the
    // size of the box.
    EXPECT_EQ(row_text(10, 26, 1), "\xDA");
    EXPECT_EQ(row_text(14, 53, 1), "\xD9");
}

// The box covers columns 72..80 and rows 23..24, so its shadow would need column 81 and row 25.
// Only the bottom part fits, from column 73 to 80; column 72 of row 25 lies left of the shadow and
// keeps its colour.
TEST(Windows, ShadowClippedAtScreenEdge) {
    Headless h;
    screen().set_colours(1, 7);
    screen().clear();
    ui::draw_window(ui::box_template(9, 2), 23, 72, 15, 7);  // shadow column 81 is off screen
    EXPECT_EQ(attr_at(24, 80), attr_of(15, 7));
    for (int c = 73; c <= 80; ++c) EXPECT_EQ(attr_at(25, c), 0x07) << c;
    EXPECT_EQ(attr_at(25, 72), attr_of(1, 7));
}

// Form and Question must keep separate copies. With one shared buffer the second save would
// overwrite the first, and the last restore would bring back the form instead of the desktop.
// Restores run in the reverse order of the saves.
TEST(Windows, NestedSaveAreasRestoreTheOuterScreen) {
    Headless h;
    ui::draw_desktop();
    const auto before = screen().mem;
    ui::save_screen(ui::SaveArea::Form);
    ui::draw_window(ui::box_template(40, 7), 10, 20, 15, 7);
    const auto with_form = screen().mem;
    ui::save_screen(ui::SaveArea::Question);
    ui::draw_window(ui::box_template(28, 5), 10, 26, 15, 2);
    ui::restore_screen(ui::SaveArea::Question);
    EXPECT_EQ(screen().mem, with_form);
    ui::restore_screen(ui::SaveArea::Form);
    EXPECT_EQ(screen().mem, before);
}

TEST(Windows, ClearCellsAndHelpLine) {
    Headless h;
    screen().set_colours(1, 7);
    screen().clear();
    ui::set_colours(11, 1);
    // A count of 0 must leave the cell alone. The colours are changed to 11 on 1 first, so that
    // even one cell painted by mistake would differ from the 1 on 7 it was cleared to.
    ui::clear_cells(3, 3, 0);
    EXPECT_EQ(attr_at(3, 3), attr_of(1, 7));
    // The help text owns columns 1..67 of row 25; column 68 must keep the colour of the screen
    // behind it.
    std::string help(67, 'h');
    ui::show_help_line(help.c_str());
    EXPECT_EQ(row_text(25, 1, 67), help);
    EXPECT_EQ(attr_at(25, 67), attr_of(0, 7));
    EXPECT_EQ(attr_at(25, 68), attr_of(1, 7));
}

// A path row fills the row; a path too long for it keeps its end.
TEST(Windows, PathRowCutsFromTheLeft) {
    Headless h;
    // Built with append: GCC 12 warns falsely on "literal" + string here.
    const auto cat = [](std::string a, const std::string& b) { return a.append(b); };
    // The lengths sit right at the limit of 80 cells: p80 just fits, p81 is one too long, and p77
    // (1 + 75 + 1) just fits behind the three characters of "At ".
    const std::string p80(80, 'p'), p81 = cat("X", p80), p77 = cat("/", std::string(75, 'q')) + "Z";
    // A cut path gives up enough characters for the three dots as well. With p81, four characters
    // go and "..." plus the remaining 77 make 80; with "At " and a path of 78, it is 3 + 3 + 74.
    // In the last case the 82 bytes are 81 glyphs, so cutting before the conversion would keep the
    // wrong number of letters.
    const struct {
        std::string lead, path, row;
    } cases[] = {
        {"", "/a/B.CFG", cat("/a/B.CFG", std::string(72, ' '))},
        {"", p80, p80},
        {"", p81, cat("...", p81.substr(4))},
        {"At ", p77, cat("At ", p77)},
        {"At ", p77 + "!", cat("At ...", (p77 + "!").substr(4))},
        {std::string(78, 'L'), "/x/y", std::string(78, 'L') + "  "},  // no room for "..." and an end
        // A UTF-8 name shows one glyph per letter, '?' where code page 437
        // has none; bytes that are not UTF-8 show as they are.
        {"", "/home/j\xC3\xB6rg/\xE2\x82\xAC/\xFF\x94", cat("/home/j\x94rg/?/\xFF\x94", std::string(65, ' '))},
        {"", std::string(80, 'p') + "\xC3\xA4", cat("...", std::string(76, 'p') + "\x84")},  // cut after conversion
    };
    for (const auto& c : cases) {
        screen().set_colours(1, 7);
        screen().clear();
        ui::put_path_row(24, 0, 7, c.lead, c.path);
        EXPECT_EQ(row_text(24), c.row) << c.lead.size() << " + " << c.path.size();
        EXPECT_EQ(attr_at(24, 1), attr_of(0, 7));
        EXPECT_EQ(attr_at(24, 80), attr_of(0, 7));
        EXPECT_EQ(attr_at(25, 1), attr_of(1, 7));  // nothing past the row
    }
}

TEST(Desktop, PatternAndTitle) {
    Headless h;
    ui::draw_desktop();
    ui::draw_title_line();
    EXPECT_EQ(row_text(2), std::string(80, '\xB0'));
    EXPECT_EQ(attr_at(24, 80), attr_of(1, 7));
    // The title is 58 characters wide including its blanks, so centring puts it at (80 - 58) / 2 =
    // 11, and column 10 still shows the pattern.
    EXPECT_EQ(row_text(13, 11, 58), "  Tolvar & Brisko; Setup V1.13; Software made in Germany  ");
    EXPECT_EQ(attr_at(13, 11), attr_of(0, 7));
    EXPECT_EQ(row_text(13, 10, 1), "\xB0");
}

// ---- Menu bar ------------------------------------------------------------

struct MenuFixture : ::testing::Test {
    Headless h;
    void SetUp() override {
        // The selected menu and item are globals that outlive a test, so they are set back here;
        // otherwise the result would depend on which test ran before.
        ui::current_menu = 1;
        ui::current_item = 1;
        ui::draw_desktop();
        ui::build_menus();
    }
    // Keys are queued before the call because the menu loop reads them until one ends it. The
    // result is the code of that key, 13 for Enter or 27 for Esc.
    uint8_t run(std::initializer_list<Key> ks) {
        h.keys(ks);
        return ui::run_menu_bar();
    }
};

TEST_F(MenuFixture, FirstState) {
    h.term.keep_snapshots = true;
    EXPECT_EQ(run({k::Enter}), 13);
    const CellScreen& s = h.term.snapshots.at(0);
    // row_text and attr_at read the global screen, so the stored snapshot is copied into it before
    // the checks.
    screen() = s;
    EXPECT_EQ(row_text(1, 3, 9), " General ");
    EXPECT_EQ(attr_at(1, 3), attr_of(15, 1));
    EXPECT_EQ(attr_at(1, 13), attr_of(0, 7));
    EXPECT_EQ(row_text(1, 34, 15), " Miscellaneous ");
    EXPECT_EQ(row_text(2, 3, 19), std::string("\xDA").append(17, '\xC4').append("\xBF"));
    // The frame spans columns 3..21 and rows 2..7. The two pattern characters behind it show that
    // the shadow in column 22 changes only the colour, which is checked separately as 7 on 0.
    EXPECT_EQ(row_text(3, 3, 21), "\xB3 About ......    \xB3\xB0\xB0");
    EXPECT_EQ(attr_at(3, 4), attr_of(15, 1));
    EXPECT_EQ(attr_at(4, 4), attr_of(0, 7));
    EXPECT_EQ(attr_at(3, 22), attr_of(7, 0));
    EXPECT_EQ(row_text(7, 3, 21), std::string("\xC0").append(17, '\xC4').append("\xD9\xB0\xB0"));
    EXPECT_EQ(row_text(8, 5, 19), std::string(19, '\xB0'));
    EXPECT_EQ(attr_at(8, 5), attr_of(7, 0));
    EXPECT_EQ(row_text(25, 1, 67), ui::padded("Show general information about Tolvar-/Brisko-Setup", 67));
    EXPECT_EQ(ui::current_menu, 1);
    EXPECT_EQ(ui::current_item, 1);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct NavCase {
    const char* name;
    uint8_t menu, item;
    std::vector<Key> keys;
    uint8_t want_menu, want_item;
};

class MenuNavigation : public MenuFixture, public ::testing::WithParamInterface<NavCase> {};

TEST_P(MenuNavigation, Selects) {
    const NavCase& c = GetParam();
    ui::current_menu = c.menu;
    ui::current_item = c.item;
    // Keys are pushed one by one because run() takes an initializer list, which a vector cannot be
    // turned into.
    for (const Key& key : c.keys) h.term.push(key);
    h.term.push(k::Enter);
    EXPECT_EQ(ui::run_menu_bar(), 13);
    EXPECT_EQ(ui::current_menu, c.want_menu);
    EXPECT_EQ(ui::current_item, c.want_item);
    EXPECT_EQ(ui::last_key, 13);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MenuNavigation,
    ::testing::Values(NavCase{"bbs_down_skips_quickbbs", 3, 2, {k::Down}, 3, 4},
                      NavCase{"bbs_down_from_superbbs_wraps", 3, 4, {k::Down}, 3, 1},
                      NavCase{"bbs_up_from_first_skips_wme", 3, 1, {k::Up}, 3, 4},
                      NavCase{"bbs_pgdn_reaches_wme", 3, 1, {k::PgDn}, 3, 5},
                      NavCase{"pgup_first", 1, 3, {k::PgUp}, 1, 1},
                      NavCase{"right_wraps_to_general", 4, 2, {k::Right}, 1, 1},
                      NavCase{"left_wraps_to_misc", 1, 3, {k::Left}, 4, 1}, NavCase{"remembered_item", 2, 2, {}, 2, 2},
                      NavCase{"down_general", 1, 1, {k::Down, k::Down}, 1, 3},
                      NavCase{"letters_do_nothing",
                              1,
                              2,
                              {k::ch('H'), k::ch('P'), k::ch('K'), k::ch('M'), k::ch('I'), k::ch('Q')},
                              1,
                              2}),
    [](const auto& p) { return std::string(p.param.name); });

// The pull-down that was open stays on the screen when the menu bar returns, so the live screen
// can be checked without a snapshot.
TEST_F(MenuFixture, EscEndsAndRightErasesPulldown) {
    EXPECT_EQ(run({k::Right, k::Esc}), 27);
    EXPECT_EQ(ui::last_key, 27);
    // The General pull-down is gone: desktop pattern where the Mailer one
    // does not cover it.
    EXPECT_EQ(row_text(3, 3, 10), std::string(10, '\xB0'));
    EXPECT_EQ(row_text(9, 5, 19), std::string(19, '\xB0'));
    EXPECT_EQ(attr_at(9, 5), attr_of(1, 7));
    EXPECT_EQ(attr_at(3, 3), attr_of(1, 7));
    EXPECT_EQ(row_text(3, 14, 11), " FrontDoor ");
}

TEST_F(MenuFixture, DisabledItemsDrawnInDisabledColour) {
    ui::current_menu = 3;
    run({k::Enter});
    // Item n of a pull-down stands in row n + 2, so row 5 is item 3, the one that Down steps over.
    EXPECT_EQ(attr_at(5, 23), attr_of(5, 7));
    EXPECT_EQ(row_text(5, 23, 15), " QuickBBS      ");
}

// ---- Dialogs -------------------------------------------------------------

TEST(SaveQuestion, NoChangeNoBox) {
    Headless h;
    ui::modified_flag = 0;
    EXPECT_EQ(ui::ask_save_changes(), 2);
    // With nothing modified the answer is the same 2 as for "no", so only the count of key reads
    // shows that no question was asked.
    EXPECT_EQ(h.term.reads(), 0);
}

// The codes for "no" differ between the two questions: ask_save_changes gives 2 and ask_delete
// gives 0, while "yes" is 1 in both.
struct AnswerCase {
    std::vector<Key> keys;
    uint8_t want;
};

TEST(SaveQuestion, AnswerKeys) {
    const std::vector<AnswerCase> cases = {{{k::ch('y')}, 1}, {{k::ch('Y')}, 1},
                                           {{k::ch('n')}, 2}, {{k::ch('N')}, 2},
                                           {{k::Esc}, 2},     {{k::Enter, k::ch('x'), Key::ext(21), k::ch('y')}, 1}};
    for (const auto& c : cases) {
        Headless h;
        h.term.keep_snapshots = true;
        for (const Key& key : c.keys) h.term.push(key);
        ui::modified_flag = 1;
        const auto before = screen().mem;
        EXPECT_EQ(ui::ask_save_changes(), c.want);
        // An empty queue proves that Enter, 'x' and the extended key were read and ignored, and
        // that only the final 'y' closed the box.
        EXPECT_EQ(h.term.remaining(), 0u);
        EXPECT_EQ(screen().mem, before);
        // The snapshot replaces the live screen only after the comparison with the state before
        // the box, which it would otherwise spoil.
        screen() = h.term.snapshots.at(0);
        EXPECT_EQ(row_text(12, 26, 28), "\xB3  Save changes (Y/N) ?    \xB3");
        EXPECT_EQ(attr_at(12, 30), attr_of(15, 2));
        EXPECT_EQ(attr_at(15, 54), 0x07);
    }
}

TEST(DeleteQuestion, AnswerKeys) {
    // A letter only fills in the answer and Enter confirms it, whereas Esc ends at once with 0.
    // Enter with no answer yet and Tab both leave the question open: had either closed it, keys
    // would remain in the queue.
    const std::vector<AnswerCase> cases = {{{k::Enter, k::ch('y'), k::Enter}, 1},
                                           {{k::ch('n'), k::Enter}, 0},
                                           {{k::Esc}, 0},
                                           {{k::ch('y'), k::Tab, k::Enter}, 1}};
    for (const auto& c : cases) {
        Headless h;
        for (const Key& key : c.keys) h.term.push(key);
        EXPECT_EQ(ui::ask_delete(), c.want);
        EXPECT_EQ(h.term.remaining(), 0u);
        EXPECT_FALSE(screen().cursor_visible);
    }
}

TEST(About, ClosesOnAnyKeyAndRestores) {
    Headless h;
    h.term.keep_snapshots = true;
    ui::draw_desktop();
    const auto before = screen().mem;
    h.keys({k::Down});
    ui::show_about();
    EXPECT_EQ(screen().mem, before);
    EXPECT_EQ(h.term.remaining(), 0u);
    screen() = h.term.snapshots.at(0);
    EXPECT_EQ(attr_at(11, 21), attr_of(15, 4));
    // The three text rows are joined so that the test does not depend on which row carries which
    // name.
    const std::string rows = row_text(12, 20, 40) + row_text(14, 20, 40) + row_text(16, 20, 40);
    EXPECT_NE(rows.find("Tolvar"), std::string::npos);
    EXPECT_NE(rows.find("Brisko"), std::string::npos);
    EXPECT_NE(rows.find("1.13"), std::string::npos);
}

// A message names a file by its host path: UTF-8 letters show as their
// glyphs, one cell each.
TEST(Message, HostPathShowsItsLetters) {
    Headless h;
    h.term.keep_snapshots = true;
    h.keys({k::Enter});
    ui::show_message("MENDRIX.CFG not saved: No space left on device\n/home/j\xC3\xB6rg/MENDRIX.CFG");
    screen() = h.term.snapshots.at(0);
    std::string shown;
    // All 25 rows are searched, so the box may move or change size. The blank after the path shows
    // that its last letter is followed by an empty cell.
    for (int row = 1; row <= 25; ++row) shown += row_text(row);
    EXPECT_NE(shown.find("/home/j\x94rg/MENDRIX.CFG "), std::string::npos);
}

// ---- Group picker --------------------------------------------------------

struct PickerFixture : ::testing::Test {
    Headless h;
    // This refers to the global name table rather than a copy, so names written later in SetUp are
    // seen by the picker, and names it fills in can be read back through fe::group_name.
    const ui::GroupNames names{fe::fe_group_names.data(), fe::kGroupNameSize};
    void SetUp() override {
        fe::fe_group_names.fill(0);
        std::strcpy(fe::group_name(0), "Fidonet");
        std::strcpy(fe::group_name(25), "Zet");
        ui::fe_group_flags.fill(0);
        h.term.keep_snapshots = true;
    }
    // The current entry is drawn 15 on 0; returns its group number.
    int current_in(const CellScreen& s) {
        for (int i = 0; i < 26; ++i) {
            // Groups 0..12 stand in rows 8..20 at column 5 and groups 13..25 in the same rows at
            // column 42. Group 25, for example, is in row 25 - 5 = 20.
            const int row = i < 13 ? 8 + i : i - 5;
            const int col = i < 13 ? 5 : 42;
            if (s.attr(row, col) == attr_of(15, 0)) return i;
        }
        return -1;
    }
};

TEST_F(PickerFixture, MovesBetweenColumns) {
    struct Move {
        std::vector<Key> keys;
        int want;
    };
    // Right and Left keep the row, which changes the group number by 13: from M, 12 + 13 = 25. The
    // moves share one fixture, so they also show that each call starts at A and not where the last
    // one ended.
    const std::vector<Move> moves = {
        {{k::Up}, 0},                         // Up from A stays
        {std::vector<Key>(12, k::Down), 12},  // down to M
        {std::vector<Key>(13, k::Down), 13},  // Down from M goes to N
        {{k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down, k::Down,
          k::Right},
         25},                                 // Right from M goes to Z
        {{k::Right, k::Left}, 0},             // Left from N goes to A
        {std::vector<Key>(30, k::Down), 25},  // Down from Z stays
        {{k::Enter, k::ch('P')}, 0},          // nothing
    };
    for (const Move& m : moves) {
        h.term.snapshots.clear();
        for (const Key& key : m.keys) h.term.push(key);
        h.term.push(k::Tab);
        EXPECT_EQ(ui::pick_fe_groups(names), 1);
        // The last snapshot belongs to the closing Tab, so it shows where all the moves before it
        // have led.
        EXPECT_EQ(current_in(h.term.snapshots.back()), m.want);
    }
}

TEST_F(PickerFixture, ToggleUnusedNamesAndResults) {
    // Space flips the flag of the current group: A is switched once and ends at 1, B twice and
    // ends at 0. Shift-Tab gives the result 2, while Esc, F10 and Tab all give 1.
    h.keys({k::Space, k::Down, k::Space, k::Space, k::ShiftTab});
    EXPECT_EQ(ui::pick_fe_groups(names), 2);
    EXPECT_EQ(ui::fe_group_flags[0], 1);
    EXPECT_EQ(ui::fe_group_flags[1], 0);
    // The word goes into the name table itself and not just onto the screen, so a caller finds the
    // entry changed after the picker returns.
    EXPECT_STREQ(fe::group_name(1), "unused");
    EXPECT_STREQ(fe::group_name(0), "Fidonet");
    EXPECT_EQ(row_text(8, 3, 1), "\xFE");
    EXPECT_EQ(row_text(8, 5, 7), "Fidonet");
    EXPECT_EQ(row_text(20, 42, 3), "Zet");
    EXPECT_EQ(row_text(6, 1, 2), "\xDA\xC4");
    EXPECT_EQ(attr_at(8, 3), attr_of(11, 7));
    EXPECT_EQ(attr_at(8, 5), attr_of(11, 1));
    for (const Key& leave : {k::Esc, k::F10, k::Tab}) {
        h.term.push(leave);
        EXPECT_EQ(ui::pick_fe_groups(names), 1);
    }
}

// The picker reads and writes the names only inside their entries, whatever
// the table holds: a name that fills its entry has no terminator, and an
// entry too short for "unused" stays empty.
TEST_F(PickerFixture, NamesStayInsideTheirEntries) {
    // Entries of 4 bytes are too small for "unused", which takes 7 with its terminator. Written at
    // B's offset 4 it would run to offset 10 and into the entry of C, which starts at 8.
    std::array<uint8_t, 26 * 4> table{};
    std::memcpy(table.data(), "ABCD", 4);
    h.keys({k::Tab});
    EXPECT_EQ(ui::pick_fe_groups(ui::GroupNames{table.data(), 4}), 1);
    EXPECT_EQ(row_text(8, 5, 5), "ABCD ");
    EXPECT_EQ(row_text(9, 5, 6), "      ");
    // Bytes 4..103 are the entries of B to Z; each one must still be zero, as the table was
    // created.
    for (std::size_t i = 4; i < table.size(); ++i) EXPECT_EQ(table[i], 0) << i;
}

}  // namespace
}  // namespace mx
