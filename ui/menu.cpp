/*
 * Draws a row of titles with one pull-down open below it and lets keys or the mouse choose an
 * entry. `build_menus` fills a table with the text, screen place and help index of the entries;
 * `run_menu_bar` calls it when the table is empty. The loop there shows the help line, reads one
 * input, changes the item or the menu and moves the highlight to match. Menus and items are
 * numbered from 1, so the table is read at the number less one. The selection lives in
 * `current_menu` and `current_item`, which outlast the call.
 */
#include "ui/menu.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "ui/draw.h"
#include "ui/state.h"

namespace mx::ui {

uint8_t current_menu = 1;
uint8_t current_item = 1;

namespace {

struct MenuItem {
    const char* text;
    int row, col;
    bool disabled;
    int help;
};
struct Menu {
    const char* title;
    int col;
    std::vector<MenuItem> items;
};

// `MenuItem::help` indexes this table. Entry 0 is a placeholder, as `run_menu_bar` leaves the help
// line alone for 0.
constexpr std::array<const char*, 14> kHelp = {
    "",
    "Show general information about Tolvar-/Brisko-Setup",
    "Enter some System-Settings, such as path to FE, loglevel, etc.",
    "Enter the settings for Brisko",
    "Quit Mendrix and optionally save changes",
    "Setup the FrontDoor part",
    "Setup the InterMail part",
    "Define the settings for Remote_Access",
    "Define the settings for ProBoard",
    "Define the settings for QuickBBS",
    "Define the settings for SuperBBS",
    "Define the settings for W M E",
    "Set the options for the netmail-reports",
    "Define the look of the textfiles to be created",
};

std::vector<Menu> g_menus;

std::string padded_help(int index) {
    std::string s = kHelp[static_cast<std::size_t>(index)];
    // Cuts or pads to 67 characters, so that a short text also covers the end of a longer one
    // shown before it.
    s.resize(67, ' ');
    return s;
}

// The first item's length stands for the whole menu, so the item texts of one menu must be padded
// to the same length; in the first menu each has 17 characters.
int width_of(const Menu& m) { return static_cast<int>(std::strlen(m.items.front().text)); }

void draw_title(int m, bool high) {
    const Menu& menu = g_menus[static_cast<std::size_t>(m - 1)];
    put_label(1, menu.col, high ? colour::HighText : colour::NormalText, high ? colour::HighBack : colour::NormalBack,
              menu.title);
}

void draw_item(const Menu& menu, int item, bool high) {
    const MenuItem& it = menu.items[static_cast<std::size_t>(item - 1)];
    uint8_t fg = it.disabled ? colour::DisabledText : colour::NormalText;
    uint8_t bg = colour::NormalBack;
    if (high) {
        fg = colour::HighText;
        bg = colour::HighBack;
    }
    put_label(it.row, it.col, fg, bg, it.text);
}

// The frame lies one cell outside the items, with a shadow two cells wide on the right and one row
// high below. For the Mailer menu (rows 3 and 4, column 14, width 11) the frame takes rows 2 to 5
// and columns 13 to 25, the side shadow columns 26 and 27, and the bottom shadow row 6 from column
// 15 to 27.
void draw_pulldown(const Menu& menu) {
    const int w = width_of(menu);
    const int r0 = menu.items.front().row;
    const int c = menu.items.front().col;
    const int e = menu.items.back().row;
    const std::string line(static_cast<std::size_t>(w), '\xC4');
    put_text_at(r0 - 1, c - 1, colour::NormalText, colour::NormalBack, "\xDA" + line + "\xBF");
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& it = menu.items[i];
        put_text_at(it.row, c - 1, colour::NormalText, colour::NormalBack, "\xB3");
        draw_item(menu, static_cast<int>(i) + 1, false);
        put_text_at(it.row, c + w, colour::NormalText, colour::NormalBack, "\xB3");
        put_text_at(it.row, c + w + 1, 7, 0, "\xB0\xB0");
    }
    put_text_at(e + 1, c - 1, colour::NormalText, colour::NormalBack, "\xC0" + line + "\xD9");
    put_text_at(e + 1, c + w + 1, 7, 0, "\xB0\xB0");
    put_text_at(e + 2, c + 1, 7, 0, std::string(static_cast<std::size_t>(w + 2), '\xB0'));
}

// Covers frame and shadow together, so its size must follow `draw_pulldown`: w + 4 cells from the
// frame's left edge, down to the shadow row. The area is filled with the desktop pattern, not with
// saved cells.
void erase_pulldown(const Menu& menu) {
    const int w = width_of(menu);
    const int c = menu.items.front().col;
    const std::string pattern(static_cast<std::size_t>(w + 4), '\xB0');
    const int r0 = menu.items.front().row;
    const int e = menu.items.back().row;
    for (int r = r0 - 1; r <= e + 2; ++r) put_text_at(r, c - 1, colour::DesktopText, colour::DesktopBack, pattern);
}

// The menu whose title was clicked (1..4), 0 for none.
int title_at(const Key& k) {
    for (std::size_t m = 0; m < g_menus.size(); ++m) {
        const Menu& menu = g_menus[m];
        if (k.clicked(1, menu.col, menu.col + static_cast<int>(std::strlen(menu.title)) - 1))
            return static_cast<int>(m) + 1;
    }
    return 0;
}

// The enabled item of `menu` that was clicked (from 1), 0 for none.
int item_at(const Menu& menu, const Key& k) {
    const int w = width_of(menu);
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& it = menu.items[i];
        if (!it.disabled && k.clicked(it.row, it.col, it.col + w - 1)) return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace

// Replaces the whole table, so a pointer or reference into it must not be used afterwards;
// `run_menu_bar` holds such a pointer while it runs.
void build_menus() {
    g_menus = {
        {" General ",
         3,
         {{" About ......    ", 3, 4, false, 1},
          {" System-Settings ", 4, 4, false, 2},
          {" Brisko-Setup    ", 5, 4, false, 3},
          {" Exit Mendrix    ", 6, 4, false, 4}}},
        {" Mailer ", 13, {{" FrontDoor ", 3, 14, false, 5}, {" InterMail ", 4, 14, false, 6}}},
        {" BBSystems ",
         22,
         {{" Remote Access ", 3, 23, false, 7},
          {" ProBoard      ", 4, 23, false, 8},
          {" QuickBBS      ", 5, 23, true, 9},
          {" SuperBBS      ", 6, 23, false, 10},
          {" W M E         ", 7, 23, true, 11}}},
        {" Miscellaneous ", 34, {{" Netmail-Report ", 3, 35, false, 12}, {" Text-Files     ", 4, 35, false, 13}}},
    };
}

uint8_t run_menu_bar() {
    if (g_menus.empty()) build_menus();
    // A number outside the table would index past its end, so it falls back to 1. The item gets
    // the same test further down, once its menu is known.
    if (current_menu < 1 || current_menu > g_menus.size()) current_menu = 1;
    for (int m = 1; m <= static_cast<int>(g_menus.size()); ++m) draw_title(m, false);
    draw_title(current_menu, true);
    const Menu* menu = &g_menus[current_menu - 1u];
    draw_pulldown(*menu);
    // Captures `menu` by reference, so the count follows when the loop switches menus.
    auto count = [&] { return static_cast<int>(menu->items.size()); };
    if (current_item < 1 || current_item > count()) current_item = 1;
    int item = current_item;
    draw_item(*menu, item, true);

    for (;;) {
        const MenuItem& sel = menu->items[static_cast<std::size_t>(item - 1)];
        if (sel.help != 0) {
            const std::string h = padded_help(sel.help);
            show_help_line(h.c_str());
        }
        Key k = read_input();
        if (k.is_mouse()) {
            // A title opens its menu, an item picks it as Enter; elsewhere
            // (the desktop) a click does nothing, as ESC here would end the
            // program.
            const int to_menu = title_at(k);
            const int to_item = item_at(*menu, k);
            if (to_menu != 0 && to_menu != current_menu) {
                draw_item(*menu, item, false);
                // The old box has to go before the new one is drawn, because neighbouring boxes
                // overlap: with its shadow General reaches column 23, while Mailer starts at 13.
                erase_pulldown(*menu);
                draw_title(current_menu, false);
                current_menu = static_cast<uint8_t>(to_menu);
                menu = &g_menus[static_cast<std::size_t>(to_menu - 1)];
                item = 1;
                draw_title(to_menu, true);
                draw_pulldown(*menu);
                current_item = static_cast<uint8_t>(item);
                draw_item(*menu, item, true);
                continue;
            }
            // A click on the title of the menu already open ends here too, since titles are on row
            // 1 and items start at row 3.
            if (to_item == 0) continue;
            item = to_item;
            k = Key::plain(keys::Enter);
        }
        draw_item(*menu, item, false);
        if (k.is(keys::Enter) || k.is(keys::Esc)) {
            draw_item(*menu, item, true);
            current_item = static_cast<uint8_t>(item);
            last_key = k.code;
            return k.code;
        }
        if (k.is_ext(scan::Up)) {
            // Steps at least once, then on past disabled items, wrapping at the ends. In
            // BBSystems, Up from item 4 skips 3 and stops at 2, and Down from 4 skips 5 and stops
            // at 1. A menu needs at least one enabled item, or these loops would not end.
            do {
                item = item > 1 ? item - 1 : count();
            } while (menu->items[static_cast<std::size_t>(item - 1)].disabled);
        } else if (k.is_ext(scan::Down)) {
            do {
                item = item < count() ? item + 1 : 1;
            } while (menu->items[static_cast<std::size_t>(item - 1)].disabled);
        } else if (k.is_ext(scan::PgUp)) {
            item = 1;
        } else if (k.is_ext(scan::PgDn)) {
            item = count();
        } else if (k.is_ext(scan::Right) || k.is_ext(scan::Left)) {
            erase_pulldown(*menu);
            draw_title(current_menu, false);
            const int n = static_cast<int>(g_menus.size());
            int m = current_menu;
            // Only Right and Left get this far, so the code alone tells them apart. Both wrap:
            // Right from menu 4 goes to 1, Left from 1 to 4.
            if (k.code == scan::Right) m = m < n ? m + 1 : 1;
            else m = m > 1 ? m - 1 : n;
            current_menu = static_cast<uint8_t>(m);
            menu = &g_menus[static_cast<std::size_t>(m - 1)];
            // The old item number may not exist in the new menu, so the highlight starts at the
            // top; the lines after the key tests store and draw it.
            item = 1;
            draw_title(m, true);
            draw_pulldown(*menu);
        }
        current_item = static_cast<uint8_t>(item);
        draw_item(*menu, item, true);
    }
}

}  // namespace mx::ui
