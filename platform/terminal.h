// The two adapters between the program and the outside world: a display
// that shows the cell screen and a key source that delivers keys in the PC
// keyboard model.  The UI only ever sees CellScreen and Key.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace mx {

// Scan codes of the extended keys the program knows.
namespace scan {
inline constexpr uint8_t ShiftTab = 15, F1 = 59, F2 = 60, F10 = 68, Home = 71, Up = 72, PgUp = 73, Left = 75,
                         Right = 77, End = 79, Down = 80, PgDn = 81, Insert = 82, Delete = 83;
}
// Alt keys.  Alt with a letter or a digit carries the PC's scan code for it
// (Alt-Q 16 ... Alt-M 50, Alt-3 ... Alt-9 122 ... 128; Alt-0, Alt-1 and
// Alt-2 are the shortcuts for F10, F1 and F2); Alt with any other character
// has no code of its own and carries AltOther.  No screen acts on them.
namespace scan {
inline constexpr uint8_t AltOther = 0;
uint8_t alt_of(char32_t c);
}  // namespace scan
// Plain key codes.
namespace keys {
inline constexpr uint8_t Backspace = 8, Tab = 9, Enter = 13, Esc = 27, Space = 32;
}

// What the mouse did, where the terminal reports it: the left button
// pressed, or the wheel turned one notch.
enum class Mouse : uint8_t { None, Click, WheelUp, WheelDown };

// One key press.  A plain key carries its code page 437 code; an extended
// key (delivered on the PC as 0 or 224 followed by a scan code) carries its
// scan code with `extended` set.  A mouse event is a key of its own kind
// (code 0, not extended) with the cell it happened on (1-based; 255 for
// anything beyond column or row 254).
struct Key {
    uint8_t code = 0;
    bool extended = false;
    Mouse mouse = Mouse::None;
    uint8_t row = 0, col = 0;
    static Key plain(uint8_t c) { return Key{c, false}; }
    static Key ext(uint8_t s) { return Key{s, true}; }
    static Key pointer(Mouse m, int row, int col) {
        auto cell = [](int v) { return static_cast<uint8_t>(v < 1 ? 1 : v > 255 ? 255 : v); };
        return Key{0, false, m, cell(row), cell(col)};
    }
    static Key click(int row, int col) { return pointer(Mouse::Click, row, col); }
    bool is(uint8_t plain_code) const { return mouse == Mouse::None && !extended && code == plain_code; }
    bool is_ext(uint8_t scan_code) const { return mouse == Mouse::None && extended && code == scan_code; }
    bool is_mouse() const { return mouse != Mouse::None; }
    bool is_click() const { return mouse == Mouse::Click; }
    bool clicked(int r, int c0, int c1) const { return is_click() && row == r && col >= c0 && col <= c1; }
    bool operator==(const Key&) const = default;
};

class Terminal {
public:
    virtual ~Terminal() = default;
    // Shows the cell screen (only what changed) and waits for the next key.
    virtual Key read_key(const CellScreen& s) = 0;
    // Shows the cell screen without waiting (used before long operations).
    virtual void present(const CellScreen& s) = 0;
};

// Thrown from read_key by a terminal whose user asked to end the program
// where the screen cannot be shown (ESC while the window is too small).
struct LeaveRequested {};

// Installed terminal; nullptr until one is installed.
Terminal* terminal();
void set_terminal(Terminal* t);

// Reads one key through the installed terminal, showing the screen first;
// mouse events are passed over.
Key read_key();
// The same, mouse events included (for the screens that take them).
Key read_input();

// Test backend: keys come from a script; the screen is read straight from
// CellScreen.  Running out of keys throws ScriptExhausted so that a test
// fails with a clear message instead of waiting forever.
struct ScriptExhausted : std::runtime_error {
    ScriptExhausted() : std::runtime_error("key script ran out of keys") {}
    explicit ScriptExhausted(const std::string& what) : std::runtime_error(what) {}
};

class ScriptTerminal : public Terminal {
public:
    ScriptTerminal() = default;
    explicit ScriptTerminal(std::vector<Key> ks) : keys_(ks.begin(), ks.end()) {}
    void push(Key k) { keys_.push_back(k); }
    void push_text(const std::string& cp437_text);
    Key read_key(const CellScreen& s) override;
    void present(const CellScreen&) override {}
    std::size_t remaining() const { return keys_.size(); }
    int reads() const { return reads_; }
    // Called before each key is handed out (tests use it to look at the screen).
    std::vector<CellScreen> snapshots;
    bool keep_snapshots = false;
private:
    std::deque<Key> keys_;
    int reads_ = 0;
};

}  // namespace mx
