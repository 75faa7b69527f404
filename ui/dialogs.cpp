/*
 * Draws the modal boxes of the program (save, delete and overwrite questions, messages, the about
 * box) and the picker that marks FastEcho groups. The boxes save the screen, draw, wait for a
 * closing key or click and restore the same save area: Question for the questions and messages,
 * PickList for the about box. The group picker saves nothing, so its frame stays on the screen
 * when it returns. It works directly on shared state, fe_group_flags and the caller's name table,
 * and its result only tells how it was left.
 */
#include "ui/dialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/terminal.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/state.h"

namespace mx::ui {

// One mark per group, non-zero meaning marked. The picker uses the first 26 entries and changes
// them at once, so leaving it with Esc does not undo a mark.
std::array<uint8_t, 40> fe_group_flags{};

namespace {

// Five rows of 28 columns. line3 must bring its own borders and be 28 characters long too, or the
// right edge is broken.
std::vector<std::string> question_box(const char* line3) {
    return {
        "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
        "\xBF",
        "\xB3                          \xB3", line3, "\xB3                          \xB3",
        "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
        "\xD9"};
}

// The click and input columns below depend on this position: the third line of the box falls on
// row 12, and in the save question the Y is at offset 17, so at column 26 + 17 = 43.
constexpr int kQuestionTop = 10;
constexpr int kQuestionLeft = 26;

}  // namespace

// Returns 1 for yes and 2 for no or Esc; with nothing modified it returns 2 without asking. 0 only
// means "not answered yet" inside the loop.
uint8_t ask_save_changes() {
    if (modified_flag == 0) return 2;
    CellScreen& s = screen();
    const bool was_shown = s.cursor_visible;
    hide_cursor();
    save_screen(SaveArea::Question);
    draw_window(question_box("\xB3  Save changes (Y/N) ?    \xB3"), kQuestionTop, kQuestionLeft, colour::QuestionText,
                colour::QuestionBack);
    uint8_t answer = 0;
    while (answer == 0) {
        const Key k = read_input();
        if (k.clicked(12, 43, 43)) answer = 1;  // the "Y" of "(Y/N)"
        if (k.clicked(12, 45, 45)) answer = 2;  // the "N"
        // Clicks are tested above this line because a mouse event must not go on to the letter
        // tests; the loop condition then sees an answer set by a click.
        if (k.extended || k.is_mouse()) continue;
        if (k.code == 'y' || k.code == 'Y') answer = 1;
        else if (k.code == 'n' || k.code == 'N' || k.code == keys::Esc) answer = 2;
    }
    restore_screen(SaveArea::Question);
    s.cursor_visible = was_shown;
    return answer;
}

uint8_t ask_delete() {
    set_colours(colour::QuestionText, colour::QuestionBack);
    std::string answer;
    save_screen(SaveArea::Question);
    show_cursor();
    draw_window(question_box("\xB3 Delete setting (Y/N) ? _ \xB3"), kQuestionTop, kQuestionLeft, colour::QuestionText,
                colour::QuestionBack);
    // The flag is shared with other fields, so the old value is put back after the loop.
    const bool clicks_before = clicks_end_fields;
    clicks_end_fields = true;
    for (;;) {
        set_colours(colour::QuestionText, colour::QuestionBack);
        const uint8_t key = edit_field(12, 51, 1, answer, chars::YesNoLower, opt::Upper);
        if (key == kClickKey && last_click_row == 12 && (last_click_col == 44 || last_click_col == 46)) {
            answer.assign(1, last_click_col == 44 ? 'Y' : 'N');  // the letters of "(Y/N)"
            break;
        }
        if (key == keys::Esc) break;
        // Enter on an empty field asks again; the answer typed so far is kept from one round to
        // the next.
        if (key == keys::Enter && (answer == "Y" || answer == "N")) break;
    }
    clicks_end_fields = clicks_before;
    const uint8_t result = answer == "Y" ? 1 : 0;
    restore_screen(SaveArea::Question);
    hide_cursor();
    return result;
}

void show_about() {
    save_screen(SaveArea::PickList);
    std::vector<std::string> box = box_template(40, 9);
    auto centre = [&](int row, const char* text) {
        const std::size_t n = std::min<std::size_t>(std::strlen(text), 38);
        // Offset 0 is the border. A text of 33 characters starts at 1 + (38 - 33) / 2 = 3, leaving
        // two blanks on its left and three on its right.
        const std::size_t at = 1 + (38 - n) / 2;
        box[static_cast<std::size_t>(row)].replace(at, n, text, n);
    };
    centre(2, "Setup for Tolvar & Brisko");
    char version[40];
    std::snprintf(version, sizeof version, "Mendrix Version %s", MENDRIX_VERSION);
    centre(4, version);
    centre(6, "Area conversion & dead-area tools");
    draw_window(box, 10, 20, colour::Frame, colour::AboutBack);
    read_key();
    restore_screen(SaveArea::PickList);
}

namespace {

// The lines of a message: split at '\n', each cut into pieces of at most
// 70 characters (a long path is shown whole, over several lines), at most
// 12 lines.
std::vector<std::string> message_lines(const std::string& text) {
    constexpr std::size_t kWidth = 70, kMost = 12;
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t nl = text.find('\n', from);
        std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        // The body runs once even for an empty line, so blank lines survive. 150 characters give
        // pieces of 70, 70 and 10; 140 give two, with no empty piece after them.
        do {
            lines.push_back(line.substr(0, kWidth));
            line.erase(0, std::min(line.size(), kWidth));
        } while (!line.empty());
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    if (lines.size() > kMost) lines.resize(kMost);
    return lines;
}

// Draws a box with the lines of `text` (question colours) and returns the
// key that closes it, for which `closes` says yes.
Key message_box(const std::string& text, bool (*closes)(const Key&)) {
    save_screen(SaveArea::Question);
    const bool was_shown = screen().cursor_visible;
    hide_cursor();
    const std::vector<std::string> lines = message_lines(host_text(text));
    std::size_t longest = 0;
    for (const std::string& l : lines) longest = std::max(longest, l.size());
    // Border and two blanks on each side; the height likewise adds a border and a blank row above
    // and below. At the limits of 70 characters and 12 lines the box is 76 by 16, filling rows 10
    // to 25.
    const int width = static_cast<int>(longest) + 6;
    const int height = static_cast<int>(lines.size()) + 4;
    std::vector<std::string> box = box_template(width, height);
    for (std::size_t i = 0; i < lines.size(); ++i) box[2 + i].replace(3, lines[i].size(), lines[i]);
    // The first line stays on row 12, where a one-line message has always
    // been; a long message starts higher so that it fits above row 25.
    draw_window(box, std::min(10, 26 - height), centred_col(width), colour::QuestionText, colour::QuestionBack);
    Key k = read_key();
    while (!closes(k)) k = read_key();
    restore_screen(SaveArea::Question);
    screen().cursor_visible = was_shown;
    return k;
}

}  // namespace

void show_message(const std::string& text) {
    message_box(text, [](const Key&) { return true; });
}

bool ask_overwrite(const std::string& text) {
    const Key k = message_box(text + "\n\nY overwrites, N (or ESC, Enter) keeps what is there", [](const Key& key) {
        if (key.extended) return false;
        return key.code == 'y' || key.code == 'Y' || key.code == 'n' || key.code == 'N' || key.code == keys::Esc ||
               key.code == keys::Enter;
    });
    return k.code == 'y' || k.code == 'Y';
}

// An entry that fills its whole width needs no NUL, as the scan stops at entry_size. No table or
// an index out of range gives an empty name.
std::string GroupNames::name(std::size_t i) const {
    if (!table || i >= kCount) return {};
    const uint8_t* entry = table + i * entry_size;
    std::size_t n = 0;
    while (n < entry_size && entry[n]) ++n;
    return std::string(reinterpret_cast<const char*>(entry), n);
}

namespace {
struct GroupCell {
    int row, mark_col, name_col;
};
// Two columns of 13 groups on rows 8 to 20. Group 13 is at the top right (13 - 5 = 8), where the
// mark stands to the right of the name instead of the left.
GroupCell group_cell(int i) {
    if (i < 13) return {8 + i, 3, 5};
    return {i - 5, 78, 42};
}
void draw_group(const GroupNames& names, int i, bool current) {
    const GroupCell c = group_cell(i);
    const uint8_t mark = fe_group_flags[static_cast<std::size_t>(i)] ? 254 : ' ';
    screen().set_cell(c.row, c.mark_col, mark, static_cast<uint8_t>(colour::NormalBack << 4 | colour::Value));
    put_text_at(c.row, c.name_col, current ? colour::PickText : colour::Value,
                current ? colour::PickBack : colour::ValueBack, names.name(static_cast<std::size_t>(i)));
}
}  // namespace

// Returns 1 for Tab, Esc or F10, 2 for Shift-Tab and 3 for a click outside. names is a copy, but
// its table pointer still leads to the caller's bytes.
uint8_t pick_fe_groups(GroupNames names) {
    hide_cursor();
    std::vector<std::string> frame = box_template(80, 17);
    for (std::size_t r = 0; r < frame.size(); ++r)
        put_text_at(6 + static_cast<int>(r), 1, colour::Frame, colour::NormalBack, frame[r]);
    static constexpr char kUnused[] = "unused";
    for (int i = 0; i < 26; ++i) {
        uint8_t* entry = names.table ? names.table + static_cast<std::size_t>(i) * names.entry_size : nullptr;
        // This writes into the caller's table: an empty name really becomes "unused", provided
        // that its six letters and the NUL fit in the entry.
        if (entry && names.entry_size >= sizeof kUnused && entry[0] == 0) std::memcpy(entry, kUnused, sizeof kUnused);
        const GroupCell c = group_cell(i);
        set_colours(colour::Value, colour::ValueBack);
        // draw_group writes only as many cells as the name has, so the rest of the field is
        // blanked here first.
        clear_cells(c.row, c.name_col, 35);
        draw_group(names, i, false);
    }
    int cur = 0;
    uint8_t result = 0;
    while (result == 0) {
        draw_group(names, cur, true);
        const Key k = read_input();
        // The highlight is taken off before the key is handled, so the branches below can change
        // cur freely and the next round highlights the new group.
        draw_group(names, cur, false);
        if (k.is_click() && (k.row < 6 || k.row > 22)) {
            end_by_click(k);
            result = 3;  // outside the picker: leave it, as Tab does, for what was clicked
        } else if (k.is_click()) {
            // A click on a group's mark or name moves there; on the one
            // already highlighted it marks it, as SPACE does.
            for (int i = 0; i < 26; ++i) {
                const GroupCell c = group_cell(i);
                // min and max cover both layouts: group 0 takes columns 3 to 39, group 13 columns
                // 42 to 78.
                if (!k.clicked(c.row, std::min(c.mark_col, c.name_col), std::max(c.mark_col, c.name_col + 34)))
                    continue;
                // Must come before cur is set to i; the other way round the first click on a group
                // would already change its mark.
                if (i == cur) fe_group_flags[static_cast<std::size_t>(i)] ^= 1;
                cur = i;
            }
        } else if (k.mouse == Mouse::WheelUp) {
            if (cur > 0) --cur;
        } else if (k.mouse == Mouse::WheelDown) {
            if (cur < 25) ++cur;
        } else if (k.is(keys::Space)) {
            auto& f = fe_group_flags[static_cast<std::size_t>(cur)];
            f = f ? 0 : 1;
        } else if (k.is_ext(scan::Up)) {
            if (cur > 0) --cur;
        } else if (k.is_ext(scan::Down)) {
            if (cur < 25) ++cur;
        } else if (k.is_ext(scan::Left) || k.is_ext(scan::Right)) {
            // Left and Right do the same with only two columns: 4 goes to 17 and back, both on row
            // 12.
            cur = cur < 13 ? cur + 13 : cur - 13;
        } else if (k.is(keys::Tab) || k.is(keys::Esc) || k.is_ext(scan::F10)) {
            result = 1;
        } else if (k.is_ext(scan::ShiftTab)) {
            result = 2;
        }
    }
    // The cursor is shown on leaving, whatever its state was before the call.
    show_cursor();
    return result;
}

}  // namespace mx::ui
