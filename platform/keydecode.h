// Decoder from the bytes a terminal sends to the PC key model (mx::Key).
//
// Understands UTF-8 text, the xterm/tmux/linux-console escape sequences for
// cursor and function keys (CSI, SS3 and CSI ~ forms, with or without
// modifier parameters), the Alt-digit shortcuts ESC 0 / ESC 1 / ESC 2 for
// F10 / F1 / F2 and the other Alt keys: a terminal sends Alt+key as ESC and
// the key in one write, so ESC followed in the same read by a printable
// character is one Alt key (see scan::alt_of); ESC at the end of one read
// and a character in a later one are ESC and that character.  It is
// incremental: bytes can arrive split anywhere; the caller marks where one
// read ends (end_of_read).  A lone ESC cannot be told from the start of a
// sequence until some time has passed, so the decoder reports pending() and
// the caller calls flush() when no further byte arrived within its escape
// delay.
//
// Mouse reports (xterm's SGR form ESC [ < b ; x ; y M, and the older
// ESC [ M b x y) become mouse events: a press of the left button and the
// wheel's notches, whatever modifier is held; releases, motion and the
// other buttons are swallowed.
//
// Whatever the input, only keys come out: unknown sequences are swallowed
// whole, characters that code page 437 lacks are dropped.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace mx {

class KeyDecoder {
public:
    // Feeds bytes of the current read; decoded keys are appended to `out`.
    void feed(uint8_t byte, std::vector<Key>& out);
    void feed(std::string_view bytes, std::vector<Key>& out);
    // The current read is over: the next byte comes from a later one.
    void end_of_read();

    // True while bytes are held that a following byte could still complete.
    bool pending() const { return state_ != State::Ground; }

    // No more bytes came in time: a lone ESC becomes the ESC key; any
    // unfinished sequence or character is dropped.
    void flush(std::vector<Key>& out);

    // Whether, since the last call, a cursor or function key (or an Alt
    // digit) came whole although its bytes were split over several reads:
    // the link splits keys, and the caller may wait longer after an ESC.
    bool split_sequence_seen();

private:
    enum class State { Ground, Esc, Csi, Ss3, LinuxF, Utf8, AltUtf8, OldMouse };
    // One byte in each state (feed picks the one for the state it is in).
    void ground(uint8_t b, std::vector<Key>& out);
    void after_esc(uint8_t b, std::vector<Key>& out);
    void in_csi(uint8_t b, std::vector<Key>& out);
    void in_linux_f(uint8_t b, std::vector<Key>& out);
    void in_ss3(uint8_t b, std::vector<Key>& out);
    void in_old_mouse(uint8_t b, std::vector<Key>& out);
    void in_utf8(uint8_t b, std::vector<Key>& out);
    void start_params(State s);  // a CSI or SS3 sequence begins
    void finish_csi(uint8_t final_byte, std::vector<Key>& out);
    void finish_ss3(uint8_t final_byte, std::vector<Key>& out);
    void start_utf8(uint8_t lead, State s);
    void finish_mouse(int button, int col, int row, bool press, std::vector<Key>& out);
    void sequence_done();

    State state_ = State::Ground;
    bool esc_read_before_ = false;    // the pending ESC came in an earlier read
    bool open_across_reads_ = false;  // a read ended inside the sequence being decoded
    bool split_seen_ = false;
    std::string params_;  // parameter bytes of the CSI/SS3 sequence
    bool params_overflow_ = false;
    char32_t cp_ = 0;                // UTF-8 character being assembled
    int need_ = 0;                   // continuation bytes still to come
    uint8_t lo_ = 0x80, hi_ = 0xBF;  // allowed range of the next continuation byte
    uint8_t old_mouse_[3] = {};      // ESC [ M: button, column, row bytes
    int old_mouse_n_ = 0;
};

// Decodes a complete byte string as one read, flushing at the end (for tests
// and tools).
std::vector<Key> decode_keys(std::string_view bytes);

}  // namespace mx
