// Forms bound to the stored fields of MENDRIX.CFG.  A bound form is a form
// (ui/form.h) whose fields are each tied to an entry of the catalogue
// (config/catalogue.h): the entry says where the field's bytes are and what
// they hold, the binding says how this form shows and writes them.  Loading
// and storing a form then follow from its table:
//
//   forms::Bound b;
//   b.add(Field{.label = "Loglevel:", ...}, "system.loglevel", {.signed_byte = true});
//   b.load_settings();        // sections 1 to 5 -> edit buffers
//   ... ui::run_form(b.form) ...
//   b.store_settings();       // edit buffers -> sections 1 to 5
//
// A field's buffer from its bytes, by the entry's kind and the form field's:
//
//   Text     the text up to its NUL           Number   decimal digits
//   YesNo    "Y" for a non-zero byte          Bit      "Y" for a set bit
//   Option   the code (Form::codes)           Letter   the byte as a glyph, "" for 0
//   Groups   fe_group_flags, the letters shown
//   FlagSets shown as an A-D field: eight X / O / -; as a 32-flag field
//            (ui::Kind::Custom): 32 states '0', '1' must have, '2' must not
//   Flags32  a 32-flag field of must-have flags
//
// A field the record kind does not hold (an area set has no alias file)
// shows its empty value and is not stored.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/bytes.h"
#include "config/catalogue.h"
#include "config/codec.h"
#include "ui/form.h"

namespace mx::forms {

// How a text goes back into its field (the codec's, config/codec.h).
using TextStore = cfg::TextStore;

struct How {
    TextStore text = TextStore::Padded;
    uint16_t bytes = 0;        // Text: only the first `bytes` of the field (0: all of it)
    uint8_t set = 0;           // FlagSets shown as A-D fields: the set (0 = A)
    bool signed_byte = false;  // Number: a byte shown as signed ("-56") and typed back so
    bool whole = false;        // Bit: the bit set is written whole, bits no binding of
                               // the form sets become 0
    bool must_have = false;    // FlagSets as a 32-flag field: the must-have flags only
                               // (the must-not-have bytes are kept)
    bool zero = false;         // not shown: written as 0 whenever the form is kept
};

struct Binding {
    const cfg::Entry* entry = nullptr;
    int field = -1;  // the form field; -1: not shown (its value is carried, or zeroed)
    How how;
};

struct Bound {
    ui::Form form;
    std::vector<Binding> bindings;
    // The board whose form this is ("ra", "pb", "sbbs", "wme"; nullptr for
    // the other forms): an option field added without choices shows the
    // catalogue's texts for that board (cfg::option_texts).
    const char* board = nullptr;
    // Buffers of the bindings without a field, in binding order.
    std::vector<std::string> carried;

    // Appends a field bound to the catalogue entry `key` ("system.name",
    // "ra.read_flags"); returns its index.
    int add(ui::Field f, const char* key, How how = {});
    // Appends a field that stores nothing itself (a Custom field with its
    // own handler).
    int add(ui::Field f);
    // A stored field the form does not show: loaded with the others and
    // written back from what was loaded (or as 0 with `how.zero`).
    void carry(const char* key, How how = {});

    // Sections 1 to 5 (cfg::store().section1..5) <-> edit buffers.
    void load_settings();
    void store_settings();
    // The same on the data of sections 1 to 5 of any image (index 0:
    // section 1); a section not given reads as zero and is not written.
    using Sections = std::array<cfg::MutBytes, 5>;
    void load_sections(const Sections& s);
    void store_sections(const Sections& s);
    // One record of sections 6 to 9 <-> edit buffers; `area_set` picks an
    // area set's places for set fields.
    void load_record(cfg::ConstBytes rec, bool area_set = false);
    void store_record(cfg::MutBytes rec, bool area_set = false);

private:
    // `bytes(e)`: the section data or record that holds entry e.
    void load(const std::function<cfg::ConstBytes(const cfg::Entry&)>& bytes, bool area_set);
    void store(const std::function<cfg::MutBytes(const cfg::Entry&)>& bytes, bool area_set);
};

// A text field's buffer from its bytes, and back (for the special-board
// list, which edits its names outside a form).
std::string text_of(const cfg::Entry& e, cfg::ConstBytes rec, const How& how = {}, bool area_set = false);
void put_text_of(const cfg::Entry& e, cfg::MutBytes rec, const std::string& text, const How& how = {},
                 bool area_set = false);

// Flag sets A to D: eight "X" (must have) / "O" (must not have) / "-",
// flag 1 (bit 0) first, and back (X wins where both bits are set).
std::string flag_set_text(uint8_t on, uint8_t off);
void flag_set_bits(std::string_view text, uint8_t& on, uint8_t& off);
// 32 flags as states '0' / '1' (must have) / '2' (must not have): from the
// four must-have bytes at `on` and, unless `off` is negative, the four
// must-not-have bytes (state 2 wins where both are set); and back (the
// bytes written whole).
std::string flag_states(cfg::ConstBytes rec, std::size_t on, long off);
void put_flag_states(cfg::MutBytes rec, std::size_t on, long off, std::string_view states);

}  // namespace mx::forms
