// The mouse: the terminal's reports decoded into mouse events, and what a
// click or the wheel does in the menu bar, the board chooser, a list, a
// form and the questions (headless, on the cell screen).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boards/boards.h"
#include "boards/set_fields.h"
#include "platform/keydecode.h"
#include "test_support.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"
#include "ui/list_view.h"
#include "ui/menu.h"
#include "ui/state.h"

namespace mx {
namespace {

using namespace test;

Key click(int row, int col) { return Key::click(row, col); }
Key wheel(bool up) { return Key::pointer(up ? Mouse::WheelUp : Mouse::WheelDown, 10, 10); }

TEST(KeyDecodeMouse, ReportsBecomeMouseEvents) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<Key> keys;
    } cases[] = {
        {"SGR press and release", "\x1b[<0;12;3M\x1b[<0;12;3m", {click(3, 12)}},
        {"SGR corner cells", "\x1b[<0;1;1M\x1b[<0;80;25M", {click(1, 1), click(25, 80)}},
        {"SGR wheel", "\x1b[<64;5;6M\x1b[<65;5;6M", {wheel(true), wheel(false)}},
        {"SGR modifiers held", "\x1b[<4;2;2M\x1b[<16;2;2M\x1b[<81;2;2M", {click(2, 2), click(2, 2), wheel(false)}},
        {"SGR other buttons and motion swallowed", "\x1b[<1;2;2M\x1b[<2;2;2M\x1b[<32;2;2Ma", {Key::plain('a')}},
        {"SGR far cells held at 255", "\x1b[<0;300;2M", {Key::click(2, 255)}},
        {"SGR broken reports swallowed",
         "\x1b[<0;2M\x1b[<0;2;3;4M\x1b[<0;2;;M\x1b[<;2;2M\x1b[<0;2;2~b",
         {Key::plain('b')}},
        {"SGR split anywhere", "\x1b[<0;4", {}},
        {"older form",
         std::string("\x1b[M") + char(32) + char(32 + 7) + char(32 + 2) + "\x1b[M" + char(35) + char(40) + char(40) +
             "\x1b[M" + char(96) + char(33) + char(33),
         {click(2, 7), wheel(true)}},
        {"then keys as before", "\x1b[<0;1;1M\x1b[A\r", {click(1, 1), Key::ext(scan::Up), Key::plain(13)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Key> got = decode_keys(c.bytes);
        for (Key& k : got)
            if (k.mouse != Mouse::Click) k.row = k.col = (k.is_mouse() ? 10 : 0);
        EXPECT_EQ(got, c.keys);
    }
    // Bytes fed one at a time give the same events.
    KeyDecoder d;
    std::vector<Key> out;
    for (char b : std::string("\x1b[<0;33;4M")) {
        d.feed(static_cast<uint8_t>(b), out);
        d.end_of_read();
    }
    EXPECT_EQ(out, std::vector<Key>{click(4, 33)});
    // A mouse event is no key.
    EXPECT_FALSE(click(1, 1).is(0));
    EXPECT_FALSE(click(1, 1).is_ext(0));
}

TEST(KeyDecodeMouse, ReadKeyPassesOverMouseEvents) {
    Headless h;
    h.keys({click(3, 3), wheel(true), k::Enter});
    EXPECT_EQ(read_key(), k::Enter);
}

TEST(MouseMenu, TitlesOpenItemsPick) {
    const struct {
        const char* what;
        std::vector<Key> keys;
        uint8_t menu, item;
    } cases[] = {
        {"title opens its menu, item picks", {click(1, 14), click(4, 16)}, 2, 2},
        {"last cells of title and item", {click(1, 48), click(4, 50)}, 4, 2},
        {"disabled item and frame do nothing",
         {click(1, 25), click(5, 25), click(2, 25), click(4, 22), k::Enter},
         3,
         1},
        {"desktop does nothing", {click(15, 60), wheel(false), k::Enter}, 1, 1},
        {"title of the open menu keeps the item", {k::Down, click(1, 5), k::Enter}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Headless h;
        ui::current_menu = 1;
        ui::current_item = 1;
        ui::draw_desktop();
        ui::build_menus();
        for (const Key& key : c.keys) h.term.push(key);
        EXPECT_EQ(ui::run_menu_bar(), 13);
        EXPECT_EQ(h.term.remaining(), 0u);
        EXPECT_EQ(ui::current_menu, c.menu);
        EXPECT_EQ(ui::current_item, c.item);
    }
}

TEST(MouseChooser, EntriesPickOutsideCloses) {
    const struct {
        Key key;
        uint8_t result;
    } cases[] = {{click(12, 27), 0}, {click(13, 42), 1}, {click(14, 30), 2}, {click(3, 3), 4}, {click(16, 30), 4}};
    for (const auto& c : cases) {
        Headless h;
        h.keys({wheel(true), click(11, 30), c.key});  // the wheel moves the bar; the frame does nothing
        EXPECT_EQ(choose_set_kind(), c.result);
        EXPECT_EQ(h.term.remaining(), 0u);
    }
}

TEST(MouseList, ClickMovesSecondClickActsWheelScrolls) {
    Headless h;
    std::vector<std::string> drawn(5);
    ui::ListView v{.first_row = 5,
                   .rows = 3,
                   .count = 5,
                   .draw_row =
                       [&](int index, int row, bool current) {
                           drawn[static_cast<std::size_t>(row - 5)] = std::to_string(index) + (current ? "*" : "");
                       },
                   .left = 10,
                   .right = 20};
    bool act = true;
    EXPECT_TRUE(v.mouse(click(6, 10), act));
    EXPECT_FALSE(act);
    EXPECT_EQ(v.current(), 1);
    EXPECT_EQ(drawn[1], "1*");
    EXPECT_TRUE(v.mouse(click(6, 20), act));
    EXPECT_TRUE(act);
    EXPECT_EQ(v.current(), 1);
    EXPECT_FALSE(v.mouse(click(6, 21), act));  // beside the list
    EXPECT_FALSE(v.mouse(click(8, 15), act));  // below it
    EXPECT_FALSE(v.mouse(Key::plain(13), act));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(v.mouse(wheel(false), act));
    EXPECT_EQ(v.current(), 4);
    EXPECT_EQ(v.top, 3);
    EXPECT_EQ(drawn[0], "2");
    EXPECT_TRUE(v.mouse(wheel(true), act));
    EXPECT_EQ(v.current(), 3);
    // A row without an item takes the click and moves nothing.
    ui::ListView short_list{.first_row = 5, .rows = 3, .count = 2, .draw_row = [](int, int, bool) {}};
    EXPECT_TRUE(short_list.mouse(click(7, 1), act));
    EXPECT_FALSE(act);
    EXPECT_EQ(short_list.current(), 0);

    // For an owner: what is left of each event (nothing: the list took it,
    // or it means nothing off the list).
    const struct {
        Key in;
        bool taken;
        Key left;
    } owner_cases[] = {
        {click(7, 12), true, click(7, 12)},                     // moves to row 3
        {click(7, 12), false, Key::plain(keys::Space)},         // the highlighted row
        {click(9, 12), true, click(9, 12)},                     // below the list
        {wheel(true), true, wheel(true)},                       // moves up
        {Key::plain(keys::Tab), false, Key::plain(keys::Tab)},  // a key is the owner's
        {Key::ext(scan::Down), false, Key::ext(scan::Down)},    // even a move key
    };
    for (const auto& c : owner_cases) {
        Key got = c.in;
        EXPECT_EQ(v.take_mouse(got, keys::Space), c.taken);
        EXPECT_EQ(got, c.left);
    }
    EXPECT_EQ(v.current(), 3);
}

ui::Form small_form() {
    using ui::Field;
    using ui::Kind;
    ui::Form f;
    f.fields = {
        Field{.label = "Name  :",
              .row = 5,
              .col = 8,
              .width = 10,
              .kind = Kind::Text,
              .options = ui::opt::AnyChar,
              .required = true},
        Field{.label = "Level :",
              .row = 6,
              .col = 8,
              .width = 5,
              .kind = Kind::Number,
              .allowed = ui::chars::Digits,
              .max = 100},
        Field{.label = "Kind  :", .row = 7, .col = 8, .width = 5, .kind = Kind::Option, .choices = {"One", "Two"}},
        Field{.label = "Mail  :", .row = 8, .col = 8, .width = 1, .kind = Kind::YesNo},
    };
    f.values = {"Joe", "10", "", "N"};
    f.codes = {0, 0, 0, 0};
    return f;
}

TEST(MouseForm, ClickLeavesTheFieldAsTabAndEntersTheClickedOne) {
    // Value columns start at 16.
    const struct {
        const char* what;
        std::vector<Key> keys;
        int current;
        std::string level;
        int kind;
    } cases[] = {
        {"label of another field", {click(6, 8), k::F10}, 1, "10", 0},
        {"value of another field", {click(8, 16), k::F10}, 3, "10", 0},
        {"outside every field: stays", {click(20, 40), click(5, 30), k::F10}, 0, "10", 0},
        {"typed value goes with the click", {click(6, 17), k::ch('5'), click(8, 16), k::F10}, 3, "5", 0},
        {"refused value keeps the cursor",
         {click(6, 17), k::ch('9'), k::ch('9'), k::ch('9'), click(8, 16), k::Esc, k::ch('n')},
         1,
         "999",
         0},
        {"then a good value lets it go",
         {click(6, 16), k::ch('9'), k::ch('9'), k::ch('9'), click(8, 16), k::ch('9'), click(5, 8), k::F10},
         0,
         "9",
         0},
        {"a click on the option steps it", {click(7, 16), click(7, 18), k::F10}, 2, "10", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Headless h;
        for (const Key& key : c.keys) h.term.push(key);
        ui::Form f = small_form();
        ui::draw_form(f);
        ui::show_cursor();
        ui::run_form(f);
        EXPECT_EQ(h.term.remaining(), 0u);
        EXPECT_EQ(f.current, c.current);
        EXPECT_EQ(f.values[1], c.level);
        EXPECT_EQ(f.codes[2], c.kind);
        EXPECT_FALSE(ui::clicks_end_fields);
    }
}

TEST(MouseForm, ClickInTheFieldPlacesTheCursor) {
    Headless h;
    h.keys({click(5, 18), k::ch('X'), click(5, 25), k::ch('!'), k::F10});
    ui::Form f = small_form();
    ui::draw_form(f);
    ui::show_cursor();
    ui::run_form(f);
    EXPECT_EQ(f.values[0], "JoX!");  // the click past the end stops at it
}

TEST(MouseForm, FlagFieldsToggleAndLeaveByClick) {
    Headless h;
    ui::Form f;
    f.fields = {
        sets::flags32_field("Flags :", 5, 8, 32, nullptr),
        ui::Field{
            .label = "Name  :", .row = 7, .col = 8, .width = 10, .kind = ui::Kind::Text, .options = ui::opt::AnyChar}};
    f.values = {std::string(32, '0'), "Joe"};
    f.codes = {0, 0};
    sets::use_flags32(f, sets::FlagMode::TwoStates);
    // Flags start in column 16: a click on C and on 1 toggles them, one on
    // the name goes there.
    h.keys({click(5, 18), click(5, 42), click(5, 18), click(5, 16), click(7, 8), k::F10});
    ui::draw_form(f);
    ui::run_form(f);
    EXPECT_EQ(h.term.remaining(), 0u);
    EXPECT_EQ(f.current, 1);
    EXPECT_EQ(f.values[0], "1" + std::string(25, '0') + "1" + std::string(5, '0'));
}

TEST(MouseForm, ClickFromAnotherFieldReachesEveryFlag) {
    // The WME area set paints 26 cells for each flag field while its 32
    // flags run over 32 columns from column 18.  A click from the tag
    // enters the flag field and a second one toggles the flag clicked; one
    // past the last flag reaches nothing.  A click on the tag's label and
    // F10 end the form.
    const struct {
        const char* what;
        int row, col;
        std::size_t field;  // the flag field on that row
        int reached;        // the field the click enters; 0: it stays on the tag
        int flag;           // toggled, from 1; 0: none
    } cases[] = {
        {"flag 30 of the write flags", 15, 47, 10, 10, 30},
        {"flag 32 of the goto flags", 19, 49, 14, 14, 32},
        {"flag 26, the last painted cell", 13, 43, 8, 8, 26},
        {"one past flag 32", 19, 50, 14, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Headless h;
        h.keys({click(c.row, c.col), click(c.row, c.col), click(4, 5), k::F10});
        forms::Bound b = wme_sets_table(1);
        ui::Form& f = b.form;
        f.values.assign(f.fields.size(), "");
        f.values[0] = "TAG";
        std::vector<int> edited;
        f.after_edit = [&edited](ui::Form&, int i, uint8_t) {
            edited.push_back(i);
            return false;
        };
        ui::draw_form(f);
        EXPECT_EQ(ui::run_form(f), ui::form_result::Kept);
        EXPECT_EQ(h.term.remaining(), 0u);
        const std::vector<int> want = c.reached ? std::vector<int>{0, c.reached, 0} : std::vector<int>{0, 0, 0, 0};
        EXPECT_EQ(edited, want);
        std::string flags = c.flag ? std::string(32, '0') : "";
        if (c.flag) flags[static_cast<std::size_t>(c.flag - 1)] = '1';
        EXPECT_EQ(f.values[c.field], flags);
    }
}

TEST(MouseQuestions, YesNoLettersAnswer) {
    const struct {
        std::vector<Key> keys;
        uint8_t save, del;
    } cases[] = {
        {{click(12, 43)}, 1, 1},
        {{click(12, 45)}, 2, 0},
        {{click(12, 44), click(3, 3), wheel(true), click(12, 43)}, 1, 1},
    };
    for (const auto& c : cases) {
        Headless h;
        for (const Key& key : c.keys) h.term.push(key);
        ui::modified_flag = 1;
        EXPECT_EQ(ui::ask_save_changes(), c.save);
        // The delete question's letters stand one column further right.
        for (Key key : c.keys) {
            if (key.is_click() && key.row == 12 && key.col >= 43) ++key.col;
            h.term.push(key);
        }
        EXPECT_EQ(ui::ask_delete(), c.del);
        EXPECT_EQ(h.term.remaining(), 0u);
    }
}

TEST(MousePicker, ClickMovesAndMarksWheelMovesOutsideLeaves) {
    Headless h;
    uint8_t table[26][9] = {};
    ui::fe_group_flags.fill(0);
    // Row 9 holds group B (mark at column 3, name from 5); row 8 of the
    // right column group N.
    h.keys({click(9, 10), click(9, 3), wheel(false), k::Space, click(8, 50), click(8, 50), click(3, 3)});
    EXPECT_EQ(ui::pick_fe_groups({&table[0][0], 9}), 3);
    EXPECT_EQ(ui::last_click_row, 3);  // where the form goes on
    EXPECT_EQ(ui::last_click_col, 3);
    EXPECT_EQ(ui::fe_group_flags[1], 1);
    EXPECT_EQ(ui::fe_group_flags[2], 1);
    EXPECT_EQ(ui::fe_group_flags[13], 1);
    EXPECT_EQ(ui::fe_group_flags[0] + ui::fe_group_flags[3], 0);
    ui::fe_group_flags.fill(0);
}

}  // namespace
}  // namespace mx
