#include "ui/field.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/screen.h"
#include "platform/terminal.h"
#include "ui/refusal.h"
#include "ui/state.h"

namespace mx::ui {

namespace {
constexpr uint8_t kFill = 176;  // '░'

// A position shows the fill when it holds a blank, nothing, or the fill the
// fresh state wrote over the field before the first typed character.
bool shows_fill(uint8_t c) { return c == ' ' || c == 0 || c == kFill; }

// The field works on a fixed buffer: the value, then NULs up to and past
// the field's last position.
struct Buf {
    // The zeroed tail guarantees a NUL even after kMaxValue characters.
    uint8_t b[kMaxValue + kMaxWidth + 2]{};
    explicit Buf(const std::string& s) { std::memcpy(b, s.data(), std::min<std::size_t>(s.size(), kMaxValue)); }
    std::size_t len() const { return std::strlen(reinterpret_cast<const char*>(b)); }
    std::string str() const { return std::string(reinterpret_cast<const char*>(b), len()); }
};

// Text beyond the field is ignored, so cutting it off does not count as a change.
bool differs_in_width(const std::string& a, const std::string& b, int width) {
    const auto w = static_cast<std::size_t>(width);
    return a.substr(0, std::min(a.size(), w)) != b.substr(0, std::min(b.size(), w));
}

void write_at(int row, int col, const uint8_t* s, int n) {
    CellScreen& sc = screen();
    sc.goto_rc(row, col);
    sc.put_bytes(s, static_cast<std::size_t>(n));
}

void write_blanks(int row, int col, int width) {
    const std::string blanks(static_cast<std::size_t>(width), ' ');
    write_at(row, col, reinterpret_cast<const uint8_t*>(blanks.data()), width);
}

// Writes the value's shown part: at most `width` characters up to its end.
void write_value(int row, int col, const Buf& v, int width) {
    const int n = static_cast<int>(std::min<std::size_t>(v.len(), static_cast<std::size_t>(width)));
    write_at(row, col, v.b, n);
}
// One run of the field editor: the value being edited, the cursor and the
// modes, with one function per kind of key.
class FieldEdit {
public:
    FieldEdit(int row, int col, int width, std::string& value, const char* allowed, uint8_t options, bool* typed)
        : row_(row),
          col_(col),
          width_(std::clamp(width, 1, kMaxWidth)),
          value_(value),
          allowed_(allowed),
          options_(options),
          typed_(typed),
          sc_(screen()),
          entry_shape_(sc_.cursor_shape),
          entry_(value.substr(0, std::min<std::size_t>(value.size(), kMaxValue))),
          v_(entry_),
          freed_((options & opt::DigitFill) ? '0' : ' ') {
        pos_ = static_cast<int>(std::min<std::size_t>(v_.len(), static_cast<std::size_t>(width_)));
        if (v_.len() == 1) pos_ = 0;
        if (typed_) *typed_ = false;
    }

    uint8_t run() {
        for (;;) {
            draw();
            const Key k = read_field_key();
            end_refusal();
            std::optional<uint8_t> end;
            if (k.is_click()) {
                end = click(k);
            } else if (k.is_mouse()) {
                continue;
            } else {
                last_key = k.code;
                end = k.extended ? extended_key(k.code) : plain_key(k.code);
            }
            if (end) return *end;
        }
    }

private:
    // The field with the fill in its empty places, and the cursor.
    void draw() {
        sc_.cursor_visible = false;
        uint8_t shown[kMaxWidth];
        for (int i = 0; i < width_; ++i) shown[i] = shows_fill(v_.b[i]) ? kFill : v_.b[i];
        write_at(row_, col_, shown, width_);
        sc_.goto_rc(row_, col_ + std::min(pos_, width_));
        sc_.cursor_shape = insert_ ? CursorShape::Block : entry_shape_;
        sc_.cursor_visible = true;
    }

    // The first position that shows the fill (the field's width if none).
    int value_end() const {
        for (int i = 0; i < width_; ++i)
            if (shows_fill(v_.b[i])) return i;
        return width_;
    }

    // Takes out the character at `at`; the rest of the field moves left.
    void take_out(int at) {
        for (int i = at; i < width_ - 1; ++i) v_.b[i] = v_.b[i + 1] ? v_.b[i + 1] : ' ';
        v_.b[width_ - 1] = freed_;
        changed_ = true;
    }

    // A click in the field places the cursor (not past the value's end); one
    // outside it ends the field.
    std::optional<uint8_t> click(const Key& k) {
        if (k.row == row_ && k.col >= col_ && k.col < col_ + width_) {
            pos_ = std::min(k.col - col_, value_end());
            fresh_ = false;
            return std::nullopt;
        }
        return finish(end_by_click(k));
    }

    // Function and cursor keys.
    std::optional<uint8_t> extended_key(uint8_t code) {
        fresh_ = false;
        switch (code) {
        case scan::ShiftTab:
        case scan::F10:
        case scan::F1:
        case scan::F2: return finish(code);
        case scan::Up: return finish(15);
        case scan::Down: return finish(13);
        case scan::Home: pos_ = 0; break;
        case scan::End: pos_ = value_end(); break;
        case scan::Left:
            if (pos_ > 0) --pos_;
            break;
        case scan::Right:
            if (pos_ < width_ - 1) {
                if (!(options_ & opt::NoBlanks) || !shows_fill(v_.b[pos_ + 1])) ++pos_;
            }
            break;
        case scan::Insert: insert_ = !insert_; break;
        case scan::Delete:
            if (pos_ < width_) take_out(pos_);
            break;
        default: break;
        }
        return std::nullopt;
    }

    // ESC, Enter, Tab, Backspace and the characters.
    std::optional<uint8_t> plain_key(uint8_t c) {
        if (c == keys::Esc) return escape();
        if (c == keys::Enter || c == keys::Tab) return finish(c);
        if (c == keys::Space && (options_ & opt::NoBlanks)) {
            show_refusal(refused_char_reason(c, allowed_, options_));
            return std::nullopt;
        }
        if (c == keys::Backspace) {
            if (pos_ > 0) {
                take_out(pos_ - 1);
                --pos_;
            }
            fresh_ = false;
            return std::nullopt;
        }
        if (!(options_ & opt::AnyChar)) {
            if (c == 0 || !allowed_ || !std::strchr(allowed_, c)) {
                show_refusal(refused_char_reason(c, allowed_, options_));
                return std::nullopt;
            }
        }
        type_char(c);
        return std::nullopt;
    }

    // A character typed: the first one replaces the whole value; later ones
    // overwrite or (in insert mode) push the rest right.
    void type_char(uint8_t c) {
        if (fresh_) {
            fresh_ = false;
            const uint8_t fill = (options_ & opt::DigitFill) ? '0' : kFill;
            for (int i = 0; i < width_; ++i) v_.b[i] = fill;
            for (std::size_t i = static_cast<std::size_t>(width_); i < sizeof v_.b; ++i) v_.b[i] = 0;
            pos_ = 0;
        } else {
            if (pos_ > width_ - 1) {
                show_refusal("The field is full");
                return;
            }
            if (insert_) {
                for (int i = width_ - 1; i > pos_; --i) v_.b[i] = v_.b[i - 1] ? v_.b[i - 1] : ' ';
            }
        }
        uint8_t ch = c;
        if ((options_ & opt::Upper) && ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 32);
        // A gap between the old end and the cursor becomes blanks so the
        // value stays one string.
        for (int i = 0; i < pos_; ++i)
            if (v_.b[i] == 0) v_.b[i] = ' ';
        v_.b[pos_] = ch;
        ++pos_;
        changed_ = true;
    }

    // ESC: the value as it was on entry.
    uint8_t escape() {
        write_blanks(row_, col_, width_);
        v_ = Buf(entry_);
        write_value(row_, col_, v_, width_);
        sc_.cursor_shape = entry_shape_;
        value_ = entry_;
        last_key = 27;
        return 27;
    }

    // Any other way out: the value without the fill and its trailing blanks.
    uint8_t finish(uint8_t code) {
        for (int i = 0; i < width_; ++i)
            if (v_.b[i] == kFill) v_.b[i] = ' ';
        // Cut after the last non-blank character within the field.
        int last = -1;
        for (int i = 0; i < width_ && v_.b[i]; ++i)
            if (v_.b[i] != ' ') last = i;
        for (std::size_t i = static_cast<std::size_t>(last + 1); i < sizeof v_.b; ++i) v_.b[i] = 0;
        write_blanks(row_, col_, width_);
        write_value(row_, col_, v_, width_);
        sc_.cursor_shape = entry_shape_;
        value_ = v_.str();
        if (differs_in_width(value_, entry_, width_)) modified_flag = 1;
        if (typed_) *typed_ = changed_;
        last_key = code;
        return code;
    }

    const int row_, col_, width_;
    std::string& value_;
    const char* const allowed_;
    const uint8_t options_;
    bool* const typed_;
    CellScreen& sc_;
    const CursorShape entry_shape_;
    const std::string entry_;
    Buf v_;
    const uint8_t freed_;
    int pos_ = 0;
    bool insert_ = false;
    bool fresh_ = true;
    bool changed_ = false;
};
}  // namespace

uint8_t edit_field(int row, int col, int width, std::string& value, const char* allowed, uint8_t options, bool* typed) {
    return FieldEdit(row, col, width, value, allowed, options, typed).run();
}

Key read_field_key() { return clicks_end_fields ? read_input() : read_key(); }

uint8_t end_by_click(const Key& click) {
    last_click_row = click.row;
    last_click_col = click.col;
    return kClickKey;
}

}  // namespace mx::ui
