// The area-set framework shared by the four board editors: the record
// layouts of the group sets (section 8) and area sets (section 9), the set
// list, the flag-letter key reader and the set editor frame.
//
// A board editor is its field table plus its own rules:
//
//   const sets::Board kBoard{.top = 2, .bottom = 23, .build = my_form,
//                            .load = my_load, .store = my_store};
//   uint8_t edit_xx_sets() { return sets::run_set_editor(kBoard); }
//
// `build` returns the form (fields, hooks) for the set kind; `load` fills the
// edit buffers from the current record, `store` writes them back.  The frame
// runs the list, draws the window, copies fe_groups to and from
// fe_group_flags for group sets, keeps the FastEcho-group letters shown,
// keeps stored texts longer than their field unless the operator changes
// them, and writes the one record at set_position.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ui/form.h"

namespace mx::sets {

// ---- Record layouts ----------------------------------------------------

// The named fields of a set record.  Both kinds hold the same fields at
// different places; a few exist in group sets only.
enum class F : uint8_t {
    name,                 // comment (group) / area_tag (area)
    days_rcvd, days_old, max_msgs,
    option_bits, common_bits,
    read_level, read_flags_on, read_flags_off,
    write_level, write_flags_on, write_flags_off,
    goto_level, goto_flags_on,          // group sets only
    sysop_level, sysop_flags_on, sysop_flags_off,
    sbbs_status, description_source,
    message_groups,                     // 4 words
    alias_file,                         // group sets only
    area_sysop, reply_board,
    name_option, echomail_tag_option,
    min_age, area_status, sbbs_group,
    reserved_byte,                      // group 274 / area 259
    user_names,
    fe_groups,                          // group sets only, 40 bytes
    start_number, ra_type,
    count
};

// Place of a field in a record: offset, size in bytes (0: the kind has no
// such field) and, for numbers, the width of one element (1 or 2 bytes).
struct Place {
    uint16_t at = 0;
    uint16_t size = 0;
    uint8_t elem = 0;
};

struct Layout {
    uint32_t record_size;
    uint8_t section;
    std::array<Place, static_cast<std::size_t>(F::count)> places;
    const Place& operator[](F f) const { return places[static_cast<std::size_t>(f)]; }
};

extern const Layout kGroupLayout;   // section 8, 1554 bytes
extern const Layout kAreaLayout;    // section 9, 430 bytes

struct GroupSetRecord {
    static constexpr uint32_t kSize = 1554;
    std::array<uint8_t, kSize> bytes{};
};
struct AreaSetRecord {
    static constexpr uint32_t kSize = 430;
    std::array<uint8_t, kSize> bytes{};
};

// Little-endian access to a byte buffer; reads past the end give 0, writes
// past it are dropped.
uint8_t get_u8(const uint8_t* buf, std::size_t size, std::size_t at);
uint16_t get_u16(const uint8_t* buf, std::size_t size, std::size_t at);
void put_u8(uint8_t* buf, std::size_t size, std::size_t at, uint8_t v);
void put_u16(uint8_t* buf, std::size_t size, std::size_t at, uint16_t v);

// Named access to one record of either kind.  Every access stays inside the
// field and the record whatever the bytes hold; a field the kind lacks reads
// as 0 / "" and ignores writes.
class SetView {
public:
    SetView(uint8_t* bytes, std::size_t size, const Layout& layout)
        : b_(bytes), size_(size), l_(&layout) {}
    explicit SetView(GroupSetRecord& r) : SetView(r.bytes.data(), r.bytes.size(), kGroupLayout) {}
    explicit SetView(AreaSetRecord& r) : SetView(r.bytes.data(), r.bytes.size(), kAreaLayout) {}

    const Layout& layout() const { return *l_; }
    bool is_group() const { return l_ == &kGroupLayout; }
    bool has(F f) const { return (*l_)[f].size != 0; }
    std::size_t size_of(F f) const { return (*l_)[f].size; }

    // Numbers: element `index` of the field, one byte or a 16-bit word.
    unsigned number(F f, std::size_t index = 0) const;
    // Stores v modulo 256 (byte) or 65536 (word).
    void set_number(F f, unsigned long v, std::size_t index = 0);
    // Byte `index` of a field (bit bytes, codes, flag bytes, fe_groups).
    uint8_t byte(F f, std::size_t index = 0) const;
    void set_byte(F f, uint8_t v, std::size_t index = 0);
    // NUL-terminated text inside the field.
    std::string text(F f) const;
    // At most size-1 characters, then NULs to the end of the field.
    void set_text(F f, const std::string& s);
    void clear(F f);
    void clear_all();

    uint8_t* data() { return b_; }
    const uint8_t* data() const { return b_; }
    std::size_t size() const { return size_; }

private:
    uint8_t* b_;
    std::size_t size_;
    const Layout* l_;
};

// ---- Globals of the framework ------------------------------------------

extern uint32_t set_records_start;   // first record of the current section
extern uint32_t set_position;        // record being edited
extern uint16_t list_top;            // slot on the first list row, 1..241
extern uint16_t list_row;            // cursor row of the list, 0..14
extern GroupSetRecord current_group;
extern AreaSetRecord current_area;

// The current record of set_kind.
SetView current_set();
const Layout& current_layout();

inline constexpr uint16_t kListRows = 15;
inline constexpr uint16_t kLastTop = 241;   // 255 - 14

// ---- The set list ------------------------------------------------------

// A record the list repairs by zeroing: its name is "Unused" in any case,
// longer than the name field, or starts with something other than a letter,
// digit, '(' or blank; or description_source >= 3; or common_bits >= 4.
bool is_damaged(const SetView& r);

// Finds (or appends) the section of set_kind, tidies it and runs the list.
// 1: a slot was chosen (current record and set_position hold it), 0: left
// with Esc, or the file cannot be used (a message was shown).
uint8_t run_set_list();

// ---- Flag keys ---------------------------------------------------------

// One key: "A".."Z"/"a".."z" 1..26, "1".."6" 27..32, Shift-Tab or Up 100,
// anything else 0.  The key's code is left in last_key.
uint8_t read_flag_key();
inline constexpr uint8_t kFlagBack = 100;

// ---- Set editor frame --------------------------------------------------

struct Board {
    int top = 2, bottom = 23;   // window rows; 77 wide from column 2
    // The form for set_kind (0 group, 1 area): fields, hooks, options.
    std::function<ui::Form(uint8_t kind)> build;
    // Current record -> edit buffers (values and codes); the buffers are
    // cleared before.  Groups fields are filled by the frame.
    std::function<void(ui::Form&, const SetView&)> load;
    // Edit buffers -> current record; fe_groups is written by the frame.
    std::function<void(const ui::Form&, SetView&)> store;
};

// List, form, save: 0 list left, 1 set saved, 2 left without saving.
uint8_t run_set_editor(const Board& board);

// Writes the current record of set_kind at set_position.
bool write_current_record();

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

}  // namespace mx::sets

// ---- 32-flag fields (ProBoard, WME) -------------------------------------

namespace mx::sets {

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
