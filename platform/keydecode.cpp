#include "platform/keydecode.h"

#include "platform/cp437.h"

namespace mx {

namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr std::size_t kMaxParams = 16;  // longer parameter runs are garbage

bool is_param(uint8_t b) { return b >= 0x20 && b <= 0x3F; }  // parameters and intermediates
bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Key of a cursor/function letter shared by the CSI and SS3 forms.
bool letter_key(uint8_t f, Key& k) {
    switch (f) {
    case 'A': k = Key::ext(scan::Up); return true;
    case 'B': k = Key::ext(scan::Down); return true;
    case 'C': k = Key::ext(scan::Right); return true;
    case 'D': k = Key::ext(scan::Left); return true;
    case 'H': k = Key::ext(scan::Home); return true;
    case 'F': k = Key::ext(scan::End); return true;
    case 'P': k = Key::ext(scan::F1); return true;
    case 'Q': k = Key::ext(scan::F2); return true;
    case 'Z': k = Key::ext(scan::ShiftTab); return true;
    default: return false;
    }
}

// First number of a parameter string such as "21" or "1;5"; -1 if none.
int first_number(const std::string& p) {
    int n = -1;
    for (char c : p) {
        if (c < '0' || c > '9') break;
        n = (n < 0 ? 0 : n) * 10 + (c - '0');
        if (n > 10000) return -1;
    }
    return n;
}

// Plain key for a decoded character, if it is one the keyboard can type.
void emit_char(char32_t u, std::vector<Key>& out) {
    auto c = cp437::from_unicode(u);
    // The glyphs of the control codes are not typed characters: ♪ must not
    // turn into Enter.
    if (c && *c >= 0x20 && *c != 0x7F) out.push_back(Key::plain(*c));
}

bool printable_ascii(uint8_t b) { return b >= 0x20 && b < 0x7F; }

}  // namespace

namespace scan {
uint8_t alt_of(char32_t c) {
    // PC scan codes of the letter keys, a to z.
    static constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                             49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
    if (c >= '3' && c <= '9') return static_cast<uint8_t>(122 + (c - '3'));
    return AltOther;
}
}  // namespace scan

void KeyDecoder::end_of_read() {
    if (state_ == State::Esc) esc_read_before_ = true;
    if (state_ == State::Esc || state_ == State::Csi || state_ == State::Ss3 || state_ == State::LinuxF)
        open_across_reads_ = true;
}

bool KeyDecoder::split_sequence_seen() {
    const bool seen = split_seen_;
    split_seen_ = false;
    return seen;
}

void KeyDecoder::sequence_done() {
    if (open_across_reads_) split_seen_ = true;
    open_across_reads_ = false;
}

void KeyDecoder::start_utf8(uint8_t lead, State s) {
    lo_ = 0x80;
    hi_ = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need_ = 1;
        cp_ = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need_ = 2;
        cp_ = lead & 0x0F;
        if (lead == 0xE0) lo_ = 0xA0;  // no overlong forms
        if (lead == 0xED) hi_ = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need_ = 3;
        cp_ = lead & 0x07;
        if (lead == 0xF0) lo_ = 0x90;
        if (lead == 0xF4) hi_ = 0x8F;  // nothing above U+10FFFF
    } else {
        state_ = State::Ground;  // stray continuation or invalid lead: dropped
        return;
    }
    state_ = s;
}

void KeyDecoder::ground(uint8_t b, std::vector<Key>& out) {
    state_ = State::Ground;
    if (b == kEsc) {
        state_ = State::Esc;
        esc_read_before_ = false;
        open_across_reads_ = false;
    } else if (b == 0x7F || b == 0x08) {
        out.push_back(Key::plain(keys::Backspace));
    } else if (b == '\r' || b == '\n') {
        out.push_back(Key::plain(keys::Enter));
    } else if (b == 0x00) {
        // Ctrl-Space: code 0 introduces extended keys on the PC; dropped.
    } else if (b < 0x80) {
        out.push_back(Key::plain(b));  // ASCII and the other control keys
    } else {
        start_utf8(b, State::Utf8);
    }
}

void KeyDecoder::finish_mouse(int button, int col, int row, bool press, std::vector<Key>& out) {
    if (!press || (button & 32) || col < 1 || row < 1) return;  // release, motion
    switch (button & ~(4 | 8 | 16)) {                           // Shift, Meta, Ctrl
    case 0: out.push_back(Key::pointer(Mouse::Click, row, col)); break;
    case 64: out.push_back(Key::pointer(Mouse::WheelUp, row, col)); break;
    case 65: out.push_back(Key::pointer(Mouse::WheelDown, row, col)); break;
    default: break;
    }
}

void KeyDecoder::finish_csi(uint8_t f, std::vector<Key>& out) {
    sequence_done();
    Key k;
    if (params_overflow_) return;
    if (!params_.empty() && params_[0] == '<') {  // SGR mouse: < button ; column ; row, M press, m release
        if (f != 'M' && f != 'm') return;
        int v[3] = {-1, -1, -1}, n = 0;
        for (std::size_t i = 1; i < params_.size(); ++i) {
            const char c = params_[i];
            if (c == ';') {
                if (++n > 2) return;
            } else if (c >= '0' && c <= '9') {
                v[n] = (v[n] < 0 ? 0 : v[n]) * 10 + (c - '0');
                if (v[n] > 10000) return;
            } else {
                return;
            }
        }
        if (n == 2 && v[0] >= 0) finish_mouse(v[0], v[1], v[2], f == 'M', out);
        return;
    }
    if (f == 'M' && params_.empty()) {  // the older mouse report: three bytes follow
        state_ = State::OldMouse;
        old_mouse_n_ = 0;
        return;
    }
    // '~' forms; rxvt marks Ctrl with '^' and Ctrl-Shift with '@' instead.
    if (f == '~' || ((f == '^' || f == '@') && !params_.empty())) {
        switch (first_number(params_)) {
        case 1:
        case 7: out.push_back(Key::ext(scan::Home)); break;
        case 2: out.push_back(Key::ext(scan::Insert)); break;
        case 3: out.push_back(Key::ext(scan::Delete)); break;
        case 4:
        case 8: out.push_back(Key::ext(scan::End)); break;
        case 5: out.push_back(Key::ext(scan::PgUp)); break;
        case 6: out.push_back(Key::ext(scan::PgDn)); break;
        case 11: out.push_back(Key::ext(scan::F1)); break;
        case 12: out.push_back(Key::ext(scan::F2)); break;
        case 21: out.push_back(Key::ext(scan::F10)); break;
        default: break;  // other function keys, paste marks: swallowed
        }
        return;
    }
    // Letter forms: no parameters, or "1;<modifier>" (modifiers are ignored).
    bool plain_form = params_.empty() || (params_.size() >= 2 && params_[0] == '1' && params_[1] == ';');
    if (!plain_form) return;
    if (letter_key(f, k)) out.push_back(k);
}

void KeyDecoder::finish_ss3(uint8_t f, std::vector<Key>& out) {
    sequence_done();
    Key k;
    if (letter_key(f, k) && f != 'Z') {
        out.push_back(k);
    } else if (f == 'M') {
        out.push_back(Key::plain(keys::Enter));  // keypad Enter in application mode
    } else if (f >= 'j' && f <= 'y') {
        static constexpr char kPad[] = "*+,-./0123456789";  // keypad keys j..y
        out.push_back(Key::plain(static_cast<uint8_t>(kPad[f - 'j'])));
    } else if (f == 'X') {
        out.push_back(Key::plain('='));
    }
}

void KeyDecoder::feed(uint8_t b, std::vector<Key>& out) {
    switch (state_) {
    case State::Ground: ground(b, out); return;
    case State::Esc: after_esc(b, out); return;
    case State::Csi: in_csi(b, out); return;
    case State::LinuxF: in_linux_f(b, out); return;
    case State::Ss3: in_ss3(b, out); return;
    case State::OldMouse: in_old_mouse(b, out); return;
    case State::Utf8:
    case State::AltUtf8: in_utf8(b, out); return;
    }
}

void KeyDecoder::start_params(State s) {
    state_ = s;
    params_.clear();
    params_overflow_ = false;
}

void KeyDecoder::after_esc(uint8_t b, std::vector<Key>& out) {
    if (b == '[') {
        start_params(State::Csi);
    } else if (b == 'O') {
        start_params(State::Ss3);
    } else if (b == kEsc) {
        out.push_back(Key::plain(keys::Esc));  // ESC ESC: the first one was a key
        esc_read_before_ = false;
        open_across_reads_ = false;
    } else if (b == '0' || b == '1' || b == '2') {
        static constexpr uint8_t kAlt[] = {scan::F10, scan::F1, scan::F2};
        out.push_back(Key::ext(kAlt[b - '0']));
        state_ = State::Ground;
        sequence_done();
    } else if (!esc_read_before_ && printable_ascii(b)) {
        out.push_back(Key::ext(scan::alt_of(b)));  // Alt+key, sent in one write
        state_ = State::Ground;
    } else if (!esc_read_before_ && b >= 0xC2 && b <= 0xF4) {
        start_utf8(b, State::AltUtf8);  // Alt with a character such as ä
    } else {
        // ESC that came alone, then a key in a later read (typed quickly
        // after it), or ESC and a control key: that ESC and then the key.
        out.push_back(Key::plain(keys::Esc));
        state_ = State::Ground;
        ground(b, out);
    }
}

void KeyDecoder::in_csi(uint8_t b, std::vector<Key>& out) {
    if (params_.empty() && b == '[' && !params_overflow_) {
        state_ = State::LinuxF;  // linux console F1..F5: ESC [ [ A..E
    } else if (b == '$' && !params_.empty()) {
        // rxvt ends shifted keys with '$' instead of '~'.
        state_ = State::Ground;
        finish_csi('~', out);
    } else if (is_param(b)) {
        if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(b));
        else params_overflow_ = true;
    } else if (is_final(b)) {
        state_ = State::Ground;
        finish_csi(b, out);
    } else {
        ground(b, out);  // broken sequence: dropped
    }
}

void KeyDecoder::in_linux_f(uint8_t b, std::vector<Key>& out) {
    state_ = State::Ground;
    sequence_done();
    if (b == 'A') out.push_back(Key::ext(scan::F1));
    else if (b == 'B') out.push_back(Key::ext(scan::F2));
    else if (!is_final(b)) ground(b, out);
}

void KeyDecoder::in_ss3(uint8_t b, std::vector<Key>& out) {
    if (b >= '0' && b <= ';') {  // modifier digits of some terminals
        if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(b));
    } else if (is_final(b)) {
        state_ = State::Ground;
        finish_ss3(b, out);
    } else {
        ground(b, out);
    }
}

void KeyDecoder::in_old_mouse(uint8_t b, std::vector<Key>& out) {
    old_mouse_[old_mouse_n_++] = b;
    if (old_mouse_n_ != 3) return;
    state_ = State::Ground;
    const int button = old_mouse_[0] - 32;
    // Button 3 is the release of any button in this form.
    if (button >= 0 && (button & 3) != 3) finish_mouse(button, old_mouse_[1] - 32, old_mouse_[2] - 32, true, out);
}

void KeyDecoder::in_utf8(uint8_t b, std::vector<Key>& out) {
    if (b < lo_ || b > hi_) {
        ground(b, out);  // incomplete character: dropped
        return;
    }
    cp_ = (cp_ << 6) | (b & 0x3F);
    lo_ = 0x80;
    hi_ = 0xBF;
    if (--need_ != 0) return;
    if (state_ == State::AltUtf8) out.push_back(Key::ext(scan::alt_of(cp_)));
    else emit_char(cp_, out);
    state_ = State::Ground;
}

void KeyDecoder::feed(std::string_view bytes, std::vector<Key>& out) {
    for (char c : bytes) feed(static_cast<uint8_t>(c), out);
}

void KeyDecoder::flush(std::vector<Key>& out) {
    if (state_ == State::Esc) out.push_back(Key::plain(keys::Esc));
    state_ = State::Ground;
}

std::vector<Key> decode_keys(std::string_view bytes) {
    KeyDecoder d;
    std::vector<Key> out;
    d.feed(bytes, out);
    d.flush(out);
    return out;
}

}  // namespace mx
