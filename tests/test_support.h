// Shared helpers for the headless screen tests: a scripted terminal, key
// shorthands and readers for the cell screen.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "key_script.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "temp_dir.h"

namespace mx::test {

namespace k {
inline const Key Enter = Key::plain(13), Tab = Key::plain(9), Esc = Key::plain(27), Bksp = Key::plain(8),
                 Space = Key::plain(32);
inline const Key ShiftTab = Key::ext(15), F1 = Key::ext(59), F2 = Key::ext(60), F10 = Key::ext(68), Home = Key::ext(71),
                 Up = Key::ext(72), PgUp = Key::ext(73), Left = Key::ext(75), Right = Key::ext(77), End = Key::ext(79),
                 Down = Key::ext(80), PgDn = Key::ext(81), Ins = Key::ext(82), Del = Key::ext(83);
inline Key ch(char c) { return Key::plain(static_cast<uint8_t>(c)); }
}  // namespace k

// Installs a scripted terminal for the lifetime of the object and clears
// the cell screen.
struct Headless {
    KeyScript term;
    Headless() {
        screen() = CellScreen{};
        set_terminal(&term);
    }
    ~Headless() { set_terminal(nullptr); }
    Headless& keys(std::initializer_list<Key> ks) {
        for (const Key& x : ks) term.push(x);
        return *this;
    }
    Headless& type(const std::string& cp437) {
        term.push_text(cp437);
        return *this;
    }
    // Tab (back_to: Shift-Tab) until the field after `label` is edited; a
    // label that stands more than once is named by the label it follows.
    Headless& to(const std::string& label, const std::string& after = {}) {
        term.push(to_field(label, after));
        return *this;
    }
    Headless& back_to(const std::string& label, const std::string& after = {}) {
        term.push(to_field(label, after, k::ShiftTab));
        return *this;
    }
    // Presses nothing: the field after `label` is being edited now.
    Headless& at(const std::string& label, const std::string& after = {}) {
        term.push(at_field(label, after));
        return *this;
    }
    Headless& to_group_picker() {
        term.push(to_picker());
        return *this;
    }
};

// Characters of row `row` from `col`, `n` cells (code page 437 bytes).
inline std::string row_text(int row, int col = 1, int n = 80) {
    std::string s;
    for (int c = col; c < col + n && c <= 80; ++c) s.push_back(static_cast<char>(screen().ch(row, c)));
    return s;
}
inline uint8_t attr_at(int row, int col) { return screen().attr(row, col); }
inline uint8_t attr_of(uint8_t text, uint8_t back) { return static_cast<uint8_t>((back & 7) << 4 | (text & 15)); }

// Row 25 of `s` starts with `why` (a refused key's reason) while the field
// after `label` is still the one being edited: the key kept the cursor.
inline ::testing::AssertionResult refused_in(const CellScreen& s, const std::string& label, const std::string& why) {
    std::string row;
    for (int c = 1; c <= CellScreen::kCols; ++c) row.push_back(static_cast<char>(s.ch(25, c)));
    if (row.compare(0, why.size(), why) != 0) return ::testing::AssertionFailure() << "row 25: \"" << row << "\"";
    std::string where;
    if (!field_edited(s, label, {}, where)) return ::testing::AssertionFailure() << where << "\n" << screen_dump(s);
    return ::testing::AssertionSuccess();
}

}  // namespace mx::test
