/*
 * Writes a reason over row 25 and later puts the old cells back. `show_refusal` copies the row on
 * the first call, and `showing` tells `end_refusal` that this copy is waiting to be restored.
 * `refused_char_reason` only builds text and draws nothing; the words after its colon come from
 * `set_words`, looked up by the character set.
 */
#include "ui/refusal.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/screen.h"
#include "ui/draw.h"
#include "ui/field.h"

namespace mx::ui {

namespace {
std::array<uint8_t, CellScreen::kCols * 2> saved_row{};
bool showing = false;

// What a known character set takes, for the reason's second half.
const char* set_words(const char* allowed) {
    if (!allowed) return nullptr;
    struct Words {
        const char* set;
        const char* words;
    };
    static const Words known[] = {
        {chars::YesNo, "only Y or N"},
        {chars::YesNoLower, "only Y or N"},
        {chars::FlagSet, "only X, O or -"},
        {chars::Digits, "only the digits 0 to 9"},
        {chars::BlankDigits, "only digits and blanks"},
        {chars::LogLevel, "only 0, 1, 2, 3 or 4"},
        {chars::Letters, "only the letters A to Z"},
        {chars::FileName, "only letters and \".\""},
        {chars::Name, "letters, blanks, \"-\", \".\" and \x84\x94\x81\x8E\x99\x9A\xE1"},
    };
    for (const Words& w : known)
        if (std::strcmp(w.set, allowed) == 0) return w.words;
    return nullptr;
}
}  // namespace

void show_refusal(const std::string& text, int width) {
    CellScreen& s = screen();
    // A second refusal before `end_refusal` must not save again, or the first message would come
    // back as the row's former content.
    if (!showing) std::memcpy(saved_row.data(), &s.mem[CellScreen::offset(25, 1)], saved_row.size());
    showing = true;
    std::string row = text.substr(0, CellScreen::kCols);
    // `width` pads but never cuts: 20 characters with width 66 fill 66 cells, while 70 characters
    // stay 70.
    row.resize(std::max(row.size(), static_cast<std::size_t>(std::clamp(width, 0, CellScreen::kCols))), ' ');
    const int keep_row = s.cur_row, keep_col = s.cur_col;
    const uint8_t keep_text = s.text_colour, keep_back = s.background;
    put_text_at(25, 1, colour::NormalText, colour::NormalBack, row);
    s.goto_rc(keep_row, keep_col);
    s.set_colours(keep_text, keep_back);
}

void end_refusal() {
    if (!showing) return;
    std::memcpy(&screen().mem[CellScreen::offset(25, 1)], saved_row.data(), saved_row.size());
    showing = false;
}

bool refusal_showing() { return showing; }

std::string refused_char_reason(uint8_t c, const char* allowed, uint8_t options) {
    // This test comes first because NoBlanks outranks both AnyChar and a set that contains a
    // blank.
    if (c == ' ' && (options & opt::NoBlanks)) return "No blanks in this field";
    if (options & opt::AnyChar) return {};
    // `strchr` also finds the zero that ends the set, so code 0 has to be ruled out separately.
    if (c != 0 && allowed && std::strchr(allowed, c)) return {};
    if (c < 32 || c == 127) return "This key is not taken in this field";
    std::string why = "\"";
    why.push_back(static_cast<char>(c));
    why += "\" is not taken in this field";
    if (const char* words = set_words(allowed)) why.append(": ").append(words);
    return why;
}

}  // namespace mx::ui
