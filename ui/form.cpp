#include "ui/form.h"

#include <algorithm>
#include <cstring>

#include "platform/terminal.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/refusal.h"
#include "ui/state.h"

namespace mx::ui {

int Form::value_row(int i) const {
    const Field& fd = fields[static_cast<std::size_t>(i)];
    return fd.value_row ? fd.value_row : fd.row;
}

int Form::value_col(int i) const {
    const Field& fd = fields[static_cast<std::size_t>(i)];
    return fd.value_col ? fd.value_col : fd.col + static_cast<int>(std::strlen(fd.label)) + 1;
}

std::string Form::shown(int i) const {
    const Field& fd = fields[static_cast<std::size_t>(i)];
    const auto w = static_cast<std::size_t>(fd.width);
    if (fd.kind == Kind::Option) {
        const int code = codes[static_cast<std::size_t>(i)];
        if (code >= 0 && static_cast<std::size_t>(code) < fd.choices.size())
            return padded(fd.choices[static_cast<std::size_t>(code)], w);
        // A code another program stored beyond this list: shown as its number.
        return padded(std::string("#").append(std::to_string(code)).c_str(), w);
    }
    const std::string& v = values[static_cast<std::size_t>(i)];
    return v.substr(0, std::min(v.size(), w));
}

void Form::draw_value(int i, uint8_t text, uint8_t back) const {
    if (draw && draw(*this, i, text, back)) return;
    const Field& fd = fields[static_cast<std::size_t>(i)];
    set_colours(text, back);
    clear_cells(value_row(i), value_col(i), fd.width);
    put_text_at(value_row(i), value_col(i), text, back, shown(i));
}

void draw_form(Form& f) {
    f.values.resize(f.fields.size());
    f.codes.resize(f.fields.size());
    if (!f.frame.empty()) draw_window(f.frame, f.top, f.left, f.frame_text, f.frame_back);
    if (f.decorate) f.decorate(f);
    for (std::size_t i = 0; i < f.fields.size(); ++i) {
        const Field& fd = f.fields[i];
        put_label(fd.row, fd.col, colour::NormalText, colour::NormalBack, fd.label);
        f.draw_value(static_cast<int>(i), colour::Value, colour::ValueBack);
    }
}

uint8_t run_option(Form& f, int i) {
    const Field& fd = f.fields[static_cast<std::size_t>(i)];
    int& code = f.codes[static_cast<std::size_t>(i)];
    const int entry_code = code;
    CellScreen& s = screen();
    const bool was_shown = s.cursor_visible;
    hide_cursor();
    f.draw_value(i, colour::Edit, colour::EditBack);
    Key k = read_field_key();
    end_refusal();
    uint8_t result = endkey::Stay;
    if (k.is_click() && field_at(f, k.row, k.col) == i) {
        k = Key::plain(keys::Space);  // a click on the option steps it as SPACE
    } else if (k.is_click()) {
        result = end_by_click(k);
    }
    if (k.is(keys::Space)) {
        const int n = static_cast<int>(fd.choices.size());
        code = (code + 1 >= n || code < 0) ? 0 : code + 1;
        if (f.option_step_marks || code != entry_code) modified_flag = 1;
    } else if (k.is(keys::Enter) || k.is_ext(scan::Down)) {
        result = endkey::Next;
    } else if (k.is(keys::Tab)) {
        result = endkey::Tab;
    } else if (k.is_ext(scan::ShiftTab) || k.is_ext(scan::Up)) {
        result = endkey::Prev;
    } else if (k.is(keys::Esc)) {
        result = endkey::Esc;
    } else if (k.is_ext(scan::F10)) {
        result = endkey::Keep;
    }
    f.draw_value(i, colour::Value, colour::ValueBack);
    s.cursor_visible = was_shown;
    last_key = result;
    return result;
}

namespace {

uint8_t run_flag_set(Form& f, int i, bool* typed) {
    const Field& fd = f.fields[static_cast<std::size_t>(i)];
    std::string& v = f.values[static_cast<std::size_t>(i)];
    set_colours(colour::Edit, colour::EditBack);
    const uint8_t key =
        edit_field(f.value_row(i), f.value_col(i), fd.width, v, chars::FlagSet, opt::Upper | opt::NoBlanks, typed);
    v.resize(static_cast<std::size_t>(fd.width), '-');
    for (char& c : v)
        if (c != 'X' && c != 'O') c = '-';
    return key;
}

uint8_t run_groups(const Form& f) {
    const auto before = fe_group_flags;
    save_screen(SaveArea::PickList);
    const uint8_t r = pick_fe_groups(f.group_names);
    restore_screen(SaveArea::PickList);
    if (fe_group_flags != before) modified_flag = 1;
    last_key = r == 2 ? endkey::Prev : r == 3 ? endkey::Click : endkey::Tab;
    return last_key;
}

// Edits field i by its kind; `typed` tells whether the operator changed the
// value in an edit_field field.
uint8_t edit_one(Form& f, int i, bool& typed) {
    const Field& fd = f.fields[static_cast<std::size_t>(i)];
    std::string& v = f.values[static_cast<std::size_t>(i)];
    typed = false;
    switch (fd.kind) {
    case Kind::Text:
    case Kind::Number:
        set_colours(colour::Edit, colour::EditBack);
        return edit_field(f.value_row(i), f.value_col(i), fd.width, v, fd.allowed ? fd.allowed : chars::Any, fd.options,
                          &typed);
    case Kind::YesNo:
        set_colours(colour::Edit, colour::EditBack);
        return edit_field(f.value_row(i), f.value_col(i), 1, v, chars::YesNo, opt::Upper | opt::NoBlanks, &typed);
    case Kind::Option: return run_option(f, i);
    case Kind::FlagSet: return run_flag_set(f, i, &typed);
    case Kind::Groups: {
        const uint8_t k = run_groups(f);
        return k;
    }
    case Kind::Custom: return f.custom ? f.custom(f, i) : endkey::Next;
    }
    return endkey::Stay;
}

// A text or number wider than its field as it was loaded: edit_field showed
// and returned only what fits.  While the operator has not typed in the
// field the whole stored value stays; a text whose shown part came back
// unchanged gets its hidden rest back too.
void keep_stored_value(Form& f, int i, const std::string& loaded, bool typed_now) {
    const Field& fd = f.fields[static_cast<std::size_t>(i)];
    if (!fd.keep_stored || (fd.kind != Kind::Text && fd.kind != Kind::Number)) return;
    const auto w = static_cast<std::size_t>(fd.width);
    if (loaded.size() <= w) return;
    std::string& v = f.values[static_cast<std::size_t>(i)];
    if (!typed_now && !f.typed[static_cast<std::size_t>(i)]) {
        v = loaded;
        return;
    }
    if (fd.kind == Kind::Text) {
        std::string shown = loaded.substr(0, w);
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        if (v == shown) v = loaded;
    }
}

// Why field i's value may not be left ("" when it may).  `saving`: the
// check runs because the operator answered "y" to the save question; an
// emptied yes/no field then stores "N", a defined value.
std::string why_refused(const Form& f, int i, bool saving) {
    const Field& fd = f.fields[static_cast<std::size_t>(i)];
    const std::string& v = f.values[static_cast<std::size_t>(i)];
    if (fd.required && v.empty() && !(saving && fd.kind == Kind::YesNo)) return "This field may not be left empty";
    // The range holds what the operator typed; a number as it was stored
    // (another program's value, or one wider than the field) is kept as it
    // is and never traps the cursor.
    const bool typed = static_cast<std::size_t>(i) < f.typed.size() && f.typed[static_cast<std::size_t>(i)];
    if (fd.kind == Kind::Number && fd.max >= 0 && typed) {
        // Only digits can be typed; a long run of them is simply too large.
        if (v.size() > 9 || static_cast<long>(decimal_value(v)) > fd.max)
            return "The largest number this field takes is " + std::to_string(fd.max);
    }
    if (f.check && !f.check(f, i)) return "This value is not taken here";
    return {};
}

// Whether the form may be kept now, with the cursor on field i; if not,
// the cursor is left on the field to change.
// `why` receives the reason when the current field's own value is refused.
bool may_keep(Form& f, int i, bool saving, std::string& why) {
    why = why_refused(f, i, saving);
    if (!why.empty()) return false;
    if (!f.keep_check) return true;
    const int refused = f.keep_check(f);
    if (refused < 0 || refused >= static_cast<int>(f.fields.size())) return true;
    f.current = refused;
    return false;
}

int step(Form& f, int from, bool forward) {
    if (f.move) {
        const int to = f.move(f, from, forward);
        if (to >= 0) return to;
    }
    const int n = static_cast<int>(f.fields.size());
    return forward ? (from + 1) % n : (from + n - 1) % n;
}

}  // namespace

uint8_t run_form(Form& f) {
    f.values.resize(f.fields.size());
    f.codes.resize(f.fields.size());
    if (f.fields.empty()) return 2;
    const std::vector<std::string> loaded = f.values;
    // Why the last key was refused: shown over the help line until the next
    // key (fields edited by edit_field or as an option), else as a notice.
    std::string refused;
    f.typed.assign(f.fields.size(), false);
    uint8_t exit_code = 0;
    f.current = std::clamp(f.current, 0, static_cast<int>(f.fields.size()) - 1);
    while (exit_code == 0) {
        const int i = f.current;
        const auto at = static_cast<std::size_t>(i);
        const Field& fd = f.fields[at];
        if (!f.notice.empty()) {
            show_help_line(padded(f.notice.c_str(), static_cast<std::size_t>(f.help_width)).c_str());
            f.notice.clear();
        } else if (fd.help) {
            show_help_line(padded(fd.help, static_cast<std::size_t>(f.help_width)).c_str());
        }
        if (!refused.empty()) {
            if (fd.kind == Kind::Groups || fd.kind == Kind::Custom)
                show_help_line(padded(refused.c_str(), static_cast<std::size_t>(f.help_width)).c_str());
            else show_refusal(refused, f.help_width);
            refused.clear();
        }
        bool typed_now = false;
        const bool clicks_before = clicks_end_fields;
        clicks_end_fields = true;
        const uint8_t key = edit_one(f, i, typed_now);
        clicks_end_fields = clicks_before;
        keep_stored_value(f, i, loaded[at], typed_now);
        if (typed_now) f.typed[at] = true;
        if (fd.kind != Kind::Option) f.draw_value(i, colour::Value, colour::ValueBack);
        if (f.after_edit && f.after_edit(f, i, key)) continue;
        if (key == endkey::Esc && fd.kind != Kind::Groups) {
            // "y" with a value its field refuses goes back to the field.
            const uint8_t answer = ask_save_changes();
            if (answer == 1 && !may_keep(f, i, true, refused)) continue;
            exit_code = answer;
            break;
        }
        refused = why_refused(f, i, false);
        if (!refused.empty()) continue;
        switch (key) {
        case endkey::Next:
        case endkey::Tab: f.current = step(f, i, true); break;
        case endkey::Prev: f.current = step(f, i, false); break;
        case endkey::Click: {
            const int to = field_at(f, last_click_row, last_click_col);
            if (to >= 0) f.current = to;
            break;
        }
        case endkey::Keep:
            if (may_keep(f, i, false, refused)) exit_code = 1;
            break;
        default: break;
        }
    }
    return exit_code;
}

int field_at(const Form& f, int row, int col) {
    for (std::size_t i = 0; i < f.fields.size(); ++i) {
        const Field& fd = f.fields[i];
        const int n = static_cast<int>(std::strlen(fd.label));
        const int vr = f.value_row(static_cast<int>(i)), vc = f.value_col(static_cast<int>(i));
        const int w = std::max(fd.width, fd.drawn_width);
        if ((row == fd.row && col >= fd.col && col < fd.col + n) || (row == vr && col >= vc && col < vc + w))
            return static_cast<int>(i);
    }
    return -1;
}

std::string yes_no(bool set) { return set ? "Y" : "N"; }

bool is_yes(const std::string& v) { return !v.empty() && v[0] == 'Y'; }

unsigned long decimal_value(const std::string& v) {
    unsigned long n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10 + static_cast<unsigned long>(c - '0');
        if (n > 0xFFFFFFFFul) n %= 0x100000000ul;  // values are kept modulo 2^32
    }
    return n;
}

std::string padded(const char* text, std::size_t width) {
    std::string s = text ? text : "";
    if (s.size() < width) s.resize(width, ' ');
    return s;
}

}  // namespace mx::ui
