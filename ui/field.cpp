#include "ui/field.h"

#include <algorithm>
#include <cstring>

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
    uint8_t b[kMaxValue + kMaxWidth + 2]{};
    explicit Buf(const std::string& s) { std::memcpy(b, s.data(), std::min<std::size_t>(s.size(), kMaxValue)); }
    std::size_t len() const { return std::strlen(reinterpret_cast<const char*>(b)); }
    std::string str() const { return std::string(reinterpret_cast<const char*>(b), len()); }
};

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
}  // namespace

uint8_t edit_field(int row, int col, int width, std::string& value, const char* allowed, uint8_t options, bool* typed) {
    width = std::clamp(width, 1, kMaxWidth);
    CellScreen& sc = screen();
    const CursorShape entry_shape = sc.cursor_shape;
    const std::string entry = value.substr(0, std::min<std::size_t>(value.size(), kMaxValue));
    Buf v(entry);
    const uint8_t freed = (options & opt::DigitFill) ? '0' : ' ';

    int pos = static_cast<int>(std::min<std::size_t>(v.len(), static_cast<std::size_t>(width)));
    if (v.len() == 1) pos = 0;
    bool insert = false;
    bool fresh = true;
    bool changed = false;
    if (typed) *typed = false;

    auto finish = [&](uint8_t code) -> uint8_t {
        for (int i = 0; i < width; ++i)
            if (v.b[i] == kFill) v.b[i] = ' ';
        // Cut after the last non-blank character within the field.
        int last = -1;
        for (int i = 0; i < width && v.b[i]; ++i)
            if (v.b[i] != ' ') last = i;
        for (std::size_t i = static_cast<std::size_t>(last + 1); i < sizeof v.b; ++i) v.b[i] = 0;
        write_blanks(row, col, width);
        write_value(row, col, v, width);
        sc.cursor_shape = entry_shape;
        value = v.str();
        if (differs_in_width(value, entry, width)) modified_flag = 1;
        if (typed) *typed = changed;
        last_key = code;
        return code;
    };

    for (;;) {
        sc.cursor_visible = false;
        uint8_t shown[kMaxWidth];
        for (int i = 0; i < width; ++i) shown[i] = shows_fill(v.b[i]) ? kFill : v.b[i];
        write_at(row, col, shown, width);
        sc.goto_rc(row, col + std::min(pos, width));
        sc.cursor_shape = insert ? CursorShape::Block : entry_shape;
        sc.cursor_visible = true;

        const Key k = read_key();
        end_refusal();
        last_key = k.code;

        if (k.extended) {
            fresh = false;
            switch (k.code) {
            case scan::ShiftTab:
            case scan::F10:
            case scan::F1:
            case scan::F2: return finish(k.code);
            case scan::Up: return finish(15);
            case scan::Down: return finish(13);
            case scan::Home: pos = 0; break;
            case scan::End: {
                int p = width;
                for (int i = 0; i < width; ++i)
                    if (shows_fill(v.b[i])) {
                        p = i;
                        break;
                    }
                pos = p;
                break;
            }
            case scan::Left:
                if (pos > 0) --pos;
                break;
            case scan::Right:
                if (pos < width - 1) {
                    if (!(options & opt::NoBlanks) || !shows_fill(v.b[pos + 1])) ++pos;
                }
                break;
            case scan::Insert: insert = !insert; break;
            case scan::Delete:
                if (pos < width) {
                    for (int i = pos; i < width - 1; ++i) v.b[i] = v.b[i + 1] ? v.b[i + 1] : ' ';
                    v.b[width - 1] = freed;
                    changed = true;
                }
                break;
            default: break;
            }
            continue;
        }

        const uint8_t c = k.code;
        if (c == keys::Esc) {
            write_blanks(row, col, width);
            v = Buf(entry);
            write_value(row, col, v, width);
            sc.cursor_shape = entry_shape;
            value = entry;
            last_key = 27;
            return 27;
        }
        if (c == keys::Enter || c == keys::Tab) return finish(c);
        if (c == keys::Space && (options & opt::NoBlanks)) {
            show_refusal(refused_char_reason(c, allowed, options));
            continue;
        }
        if (c == keys::Backspace) {
            if (pos > 0) {
                for (int i = pos - 1; i < width - 1; ++i) v.b[i] = v.b[i + 1] ? v.b[i + 1] : ' ';
                v.b[width - 1] = freed;
                --pos;
                changed = true;
            }
            fresh = false;
            continue;
        }
        if (!(options & opt::AnyChar)) {
            if (c == 0 || !allowed || !std::strchr(allowed, c)) {
                show_refusal(refused_char_reason(c, allowed, options));
                continue;
            }
        }
        if (fresh) {
            fresh = false;
            const uint8_t fill = (options & opt::DigitFill) ? '0' : kFill;
            for (int i = 0; i < width; ++i) v.b[i] = fill;
            for (std::size_t i = static_cast<std::size_t>(width); i < sizeof v.b; ++i) v.b[i] = 0;
            pos = 0;
        } else {
            if (pos > width - 1) {
                show_refusal("The field is full");
                continue;
            }
            if (insert) {
                for (int i = width - 1; i > pos; --i) v.b[i] = v.b[i - 1] ? v.b[i - 1] : ' ';
            }
        }
        uint8_t ch = c;
        if ((options & opt::Upper) && ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 32);
        // A gap between the old end and the cursor becomes blanks so the
        // value stays one string.
        for (int i = 0; i < pos; ++i)
            if (v.b[i] == 0) v.b[i] = ' ';
        v.b[pos] = ch;
        ++pos;
        changed = true;
    }
}

}  // namespace mx::ui
