// The field codec: how each kind of catalogue field (config/catalogue.h)
// is held in its bytes.  Every way in and out of MENDRIX.CFG goes through
// these: the forms' bindings (forms/binding.cpp) turn the values into edit
// buffers, the text form (render_value, apply_value) into the words of a
// dump.  Nothing here knows a screen or a text line; each function reads or
// writes only the bytes of its field, and only inside `rec`.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/bytes.h"
#include "config/catalogue.h"

namespace mx::cfg {

// Whether the field's bytes (and, for flag sets, its flags-off bytes) lie
// inside a buffer of `size` bytes.
bool place_fits(const Place& p, std::size_t size);

// ---- Numbers, yes/no, codes, letters -------------------------------------

uint32_t number_of(const Place& p, ConstBytes rec);
void put_number(const Place& p, MutBytes rec, uint32_t v);

// Kind::YesNo: the byte is not 0; Kind::Bit: the entry's bit is set.
bool yes_of(const Entry& e, const Place& p, ConstBytes rec);
// Kind::YesNo writes 1 or 0; Kind::Bit sets or clears its bits alone.
void put_yes(const Entry& e, const Place& p, MutBytes rec, bool yes);

// Kind::Option: the code byte.
uint8_t code_of(const Place& p, ConstBytes rec);
void put_code(const Place& p, MutBytes rec, uint8_t code);

// Kind::Letter: the letter's code, 0 for none.
uint8_t letter_of(const Place& p, ConstBytes rec);
void put_letter(const Place& p, MutBytes rec, uint8_t c);

// ---- Flags ------------------------------------------------------------------

// 32 flags, bit k for flag k: "A".."Z" (sets A to D: A1..A8 ... D1..D8 in
// bit order), "1".."6".
struct Flags {
    uint32_t on = 0;   // must have
    uint32_t off = 0;  // must not have (Kind::FlagSets only)
};
// The character flag k (0 to 31) stands for: "A".."Z", "1".."6".
char flag_char(int k);
// Kind::FlagSets: the four flags-on and four flags-off bytes; Kind::Flags32:
// the must-have bytes (off is 0).
Flags flags_of(const Entry& e, const Place& p, ConstBytes rec);
// Writes `f` whole; with `keep_off` (or for Kind::Flags32) only the
// must-have bytes.
void put_flags(const Entry& e, const Place& p, MutBytes rec, Flags f, bool keep_off = false);
// One set (0 = A) of a flag-set field: its on and off bytes alone.
void put_flag_set(const Place& p, MutBytes rec, unsigned set, uint8_t on, uint8_t off);

// ---- FastEcho groups --------------------------------------------------------

// Kind::Groups: 40 bytes, byte i is 1 when group 'A' + i is chosen (i < 26);
// the last 14 bytes are carried.
inline constexpr std::size_t kGroupBytes = 40;
std::array<uint8_t, kGroupBytes> groups_of(const Place& p, ConstBytes rec);
// Writes the first `chosen.size()` bytes (at most 40) of the field.
void put_groups(const Place& p, MutBytes rec, std::span<const uint8_t> chosen);

// ---- Special-board users ----------------------------------------------------

// Kind::Users: the 32-bit mask, bit i set when mailer user i may use the board.
uint32_t users_of(const Place& p, ConstBytes rec);
// Writes the entry's bits (`mask`) of `users`; the other bits keep theirs.
void put_users(const Entry& e, const Place& p, MutBytes rec, uint32_t users);

// ---- The format marker ------------------------------------------------------

// Kind::Marker: true for the marker a save writes (bytes 1 and 20), false
// for a new file's two zeros, nothing for any other pair of bytes.
std::optional<bool> marker_of(const Place& p, ConstBytes rec);
// Writes the saved marker, or the new file's zeros.
void put_marker(const Place& p, MutBytes rec, bool saved);
// Sets the saved marker in the data of section 1 (the one step every save
// of sections 1 to 6 takes, from a form or from the text commands).
void mark_saved(MutBytes section1);

// ---- Texts ------------------------------------------------------------------

// The text up to its NUL within the first `bytes` of the field (0: all).
std::string text_of(const Place& p, ConstBytes rec, uint16_t bytes = 0);
// Writes a text the way `put` says (the entry's own way unless a form
// writes it differently).
void put_text(const Place& p, MutBytes rec, std::string_view text, TextPut put);

// A text as the field editor hands it back when the field is left: the
// blanks at its end cut.
std::string_view without_trailing_blanks(std::string_view s);

}  // namespace mx::cfg
