// The pieces the board editors build their forms from: field builders,
// conversions between edit buffers and record fields, the A-D flag sets and
// the 32-flag fields with their key reader.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "boards/set_records.h"
#include "ui/form.h"

namespace mx::sets {

// ---- Flag keys ---------------------------------------------------------

// One key: "A".."Z"/"a".."z" 1..26, "1".."6" 27..32, Shift-Tab or Up 100,
// anything else 0.  The key's code is left in last_key.
uint8_t read_flag_key();
inline constexpr uint8_t kFlagBack = 100;

// ---- Helpers for the board tables --------------------------------------

// Eight "X" (on) / "O" (off) / "-" characters, flag 1 (bit 0) first.
std::string flag_set_text(uint8_t on, uint8_t off);
// Back into the two bytes (others than X and O leave a flag clear).
void flag_set_bits(const std::string& v, uint8_t& on, uint8_t& off);
// A flags field of the record and the form field that shows it: from
// `field` on four A-D flag sets (Remote Access, SuperBBS) or one 32-flag
// field (ProBoard, WME).  `off` is F::count where the form leaves the
// flags-off part alone.
struct FlagField {
    int field;
    F on, off;
};
using FlagFields = std::span<const FlagField>;
// Each pair into four A-D edit buffers from its field, and back (both
// record fields cleared first).
void load_flag_sets(ui::Form& f, FlagFields flags, const SetView& r);
void store_flag_sets(const ui::Form& f, FlagFields flags, SetView& r);
// "A-Flag :" to "D-Flag :" on four rows from `row`, one help text each.
struct FlagSetBlock {
    int row, col;
    const char* help[4];
};
void add_flag_sets(std::vector<ui::Field>& fields, const FlagSetBlock& block);

// 32 flags "A".."Z", "1".."6": states 0 (does not matter), 1 (on), 2 (off).
using FlagStates = std::array<uint8_t, 32>;
// From the flags-on field and, when `off` is not F::count, the flags-off
// field (state 2 wins where both are set).
FlagStates flag_states(const SetView& r, F on, F off = F::count);
// Clears the fields and sets the bits of states 1 (and 2 when `off` given).
void store_flag_states(const FlagStates& s, SetView& r, F on, F off = F::count);
// The character flag k (0-based) shows: "-" for state 0, its letter/digit.
char flag_char(int k, uint8_t state);

// Field builders (absolute label place; value one column after the label).
ui::Field text_field(const char* label, int row, int col, int width, const char* help,
                     bool upper = false);
ui::Field number_field(const char* label, int row, int col, int width, long max,
                       const char* help);
ui::Field yes_no_field(const char* label, int row, int col, const char* help);
ui::Field option_field(const char* label, int row, int col, int width,
                       std::vector<const char*> choices, const char* help);
ui::Field flag_set_field(const char* label, int row, int col, const char* help);
ui::Field groups_field(const char* label, int row, int col, int width, const char* help);

// Buffer <-> record conversions for the common kinds.
void load_number(ui::Form& f, int i, const SetView& r, F fld, std::size_t index = 0);
void store_number(const ui::Form& f, int i, SetView& r, F fld, std::size_t index = 0);
void load_code(ui::Form& f, int i, const SetView& r, F fld);
void store_code(const ui::Form& f, int i, SetView& r, F fld);
void load_bit(ui::Form& f, int i, const SetView& r, F fld, uint8_t bit);
// Yes/no fields standing for the bits of one byte: (field index, bit).
using BitFields = std::span<const std::pair<int, uint8_t>>;
void load_bits(ui::Form& f, const SetView& r, F fld, BitFields bits);
// The byte written whole: the bits of the fields that are "Y", all others 0.
uint8_t yes_bits(const ui::Form& f, BitFields bits);

// ---- 32-flag fields (ProBoard, WME) -------------------------------------

// A 32-flag field is a Custom field whose edit buffer holds one state
// character per flag, '0' (does not matter), '1' (must have) or '2' (must
// not have), flag "A" first.  The board's form routes its `custom` and
// `draw` hooks for these fields to run_flags32 and draw_flags32.
enum class FlagMode : uint8_t {
    ThreeStates,   // a key steps 0, 1, 2, 0; state 2 shown black on light grey
    TwoStates,     // a key steps 0 to 1 and 1 or 2 to 0; state 2 shown like 1
};

// `area`: the width of the painted value area; the 32 characters always run
// over 32 columns from the value column.
ui::Field flags32_field(const char* label, int row, int col, int area, const char* help);
std::string flags32_buffer(const FlagStates& s);
FlagStates flags32_states(const std::string& buffer);
void draw_flags32(const ui::Form& f, int i, uint8_t text, uint8_t back, FlagMode mode);
// Reads flag keys until another key: Shift-Tab/Up give endkey::Prev, any
// other key (Esc and F10 included) endkey::Next.  Every flag key sets
// modified_flag.
uint8_t run_flags32(ui::Form& f, int i, FlagMode mode);
// Routes the form's Custom fields to run_flags32 and draw_flags32; a draw
// hook set before still draws the other fields.
void use_flags32(ui::Form& f, FlagMode mode);
// Each flags field into the edit buffer of its 32-flag field, and back.
void load_flags32(ui::Form& f, FlagFields flags, const SetView& r);
void store_flags32(const ui::Form& f, FlagFields flags, SetView& r);

// Draws field i's value over a painted area of `area` cells, the text up
// to `shown` characters (for fields typed wider or narrower than their
// area).
void draw_in_area(const ui::Form& f, int i, int area, int shown, uint8_t text, uint8_t back);

}  // namespace mx::sets
