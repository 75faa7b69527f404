// The catalogue of MENDRIX.CFG: one table of every stored field of sections
// 1 to 9 with its place, its width in the file, its type and the values the
// forms accept, and a stable key for the text form of the file.
//
// Keys are lower case and dotted, taken from the forms' labels:
//
//   system.name                 sections 1 to 5: <form>.<field>
//   mailer.board[7].name        section 6: special board 7
//   arealist[3].listformat      section 7: area list 3
//   ra.group[12].read_security  sections 8 and 9: <board>.group[N] / <board>.area[N]
//
// Record numbers count from 1, as the lists count their slots.  The group
// and area sets are shared by the four board editors, each showing its own
// subset of a record's fields under its own labels: every record field is
// listed once, named after the first board in menu order that shows it
// (Remote Access "ra", ProBoard "pb", SuperBBS "sbbs", WME "wme") under that
// board's label.  Such a field accepts what any board's form can store (the
// widest range, the longest text); each board's form narrows that where its
// own field is narrower.
//
// An entry holds what a form needs to bind a field to it: kind, place and
// width in each record kind, range, character set and edit options, the
// option texts, bit masks and the shape of flag fields.  The value codec
// (render_value, apply_value) turns a field's bytes into the text of a
// value and back; the record predicates say which records the list loaders
// clear.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config/bytes.h"

namespace mx::cfg {

enum class Kind : uint8_t {
    Text,      // NUL-terminated text in the code page of the PC
    Number,    // unsigned little-endian number of 1 or 2 bytes
    YesNo,     // one byte: 1 yes, 0 no
    Bit,       // one bit (`mask`) of a little-endian bit set of 1 or 2 bytes
    Option,    // a code byte: position of the option in `choices`
    FlagSets,  // flag sets A to D, shown as X (must have), O (must not have), -:
               // four flags-on bytes at `at`, four flags-off bytes at `off_at`
    Flags32,   // 32 must-have flags "A".."Z", "1".."6" in four bytes
    Groups,    // 40 bytes: byte i is 1 when FastEcho group 'A' + i is chosen
               // (i < 26); the last 14 bytes are carried
    Letter,    // the code of a capital letter "A".."Z", 0 for none
    Users,     // a 32-bit mask: bit i set when mailer user i (0 to 9) may use the board
    Marker,    // the format marker: bytes 1 and 20 once saved, 0 and 0 in a new file
    Reserved,  // a byte no setting stands for that some forms write as 0; the
               // text form carries it as raw bytes (no key, no check)
};

// Which records hold a field.
enum class Rec : uint8_t {
    Single,        // sections 1 to 5: the place is an offset in the section's data
    SpecialBoard,  // section 6: 255 records of 54 bytes
    AreaList,      // section 7: 255 records of 1006 bytes
    Set,           // sections 8 and 9: `place` in a group set, `area` in an area set
};

// Options of the forms' field editor, as the entries give them; a load
// applies them the same way (upper case, no filter, no blanks).
namespace edit {
inline constexpr uint8_t Upper = 1, AnyChar = 2, NoBlanks = 4, DigitFill = 8;
}

// Character sets of the forms (code page 437).
namespace charset {
inline constexpr const char* BlankDigits = " 0123456789";
inline constexpr const char* FileName = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.";
inline constexpr const char* Name =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ -.\x84\x94\x81\x8E\x99\x9A\xE1";
}  // namespace charset

// How a text goes back into its field.
enum class TextStore : uint8_t {
    Padded,  // at most size - 1 bytes, then NULs to the end of the field
    Plain,   // the text and its NUL; the bytes after the NUL keep what they held
    Filled,  // up to size bytes, then NULs to the end (no room kept for a NUL)
};
struct TextPut {
    TextStore store = TextStore::Padded;
    uint16_t bytes = 0;  // only the first `bytes` of the field (0: all of it)
};

struct Place {
    int32_t at = -1;      // offset in the section's data or in the record; -1: not held
    uint16_t size = 0;    // bytes in the file
    uint32_t max = 0;     // Number: the largest value the forms accept here
    int32_t off_at = -1;  // FlagSets: offset of the four flags-off bytes
    constexpr bool held() const { return at >= 0; }
};

struct Entry {
    const char* prefix;  // "system", "mailer.board", "arealist", "ra", "pb", "sbbs", "wme", ...
    const char* name;    // the field's part of the key: "read_security"
    const char* label;   // the form's label ("" where no form shows the field)
    uint8_t section;     // 1 to 7; 8 for set fields (their area place is in section 9)
    Rec rec;
    Kind kind;
    Place place;  // Rec::Set: the place in a group set
    Place area;   // Rec::Set: the place in an area set
    // Text: the characters the forms let through (nullptr: any character),
    // the field editor's options (edit::), the longest text the forms take,
    // whether an empty text is refused, and what an empty text is stored as.
    const char* allowed = nullptr;
    uint8_t options = 0;
    uint8_t typed = 0;
    bool required = false;
    const char* empty_as = nullptr;
    // How the form the key is named after writes the text back (the text
    // commands write it the same way).
    TextPut put = {};
    // The text commands upper-case the text as the key's form does, though
    // another board's form keeps it as typed (so a stored lower-case text
    // is still a value).
    bool upper_when_set = false;
    // Option: the texts of the board the field is named after (code =
    // position) and how many codes the forms store (at least that many).
    std::span<const char* const> choices = {};
    uint8_t codes = 0;
    // Bit, Users: the bits the field stands for.
    uint32_t mask = 0;

    // The place in a record of the given kind (a group set unless `area_set`).
    const Place& place_in(bool area_set) const { return rec == Rec::Set && area_set ? area : place; }
};

// Every field of sections 1 to 9, in section and offset order.
std::span<const Entry> catalogue();

// The texts the form of `board` ("ra", "pb", "sbbs", "wme"; for the other
// forms their prefix) shows for an option field's codes: a board that
// names the codes its own way has its list here, every other form shows
// the entry's `choices`.
std::span<const char* const> option_texts(std::string_view board, const Entry& e);

// The entry "<prefix>.<name>" ("system.name", "mailer.board.users",
// "ra.read_flags"), or nullptr.
const Entry* find_entry(std::string_view prefix_and_name);
// The same for a key the program itself names: stops the program, naming
// the key on standard error, when the table has no such entry (a fault
// every test of the caller shows).
const Entry& entry(std::string_view prefix_and_name);

// Record kinds of the text keys, with the records they live in.
struct RecordKind {
    Rec rec;
    bool area_set;    // Rec::Set: area sets (section 9) rather than group sets
    uint8_t section;  // 6 to 9
    uint32_t record_size;
};
inline constexpr RecordKind kSpecialBoards{Rec::SpecialBoard, false, 6, 54};
inline constexpr RecordKind kAreaLists{Rec::AreaList, false, 7, 1006};
inline constexpr RecordKind kGroupSets{Rec::Set, false, 8, 1554};
inline constexpr RecordKind kAreaSets{Rec::Set, true, 9, 430};

// The key of an entry: `record` from 1 for record fields (0 for sections
// 1 to 5); `area_set` picks "<board>.area[N]" for set fields.
std::string entry_key(const Entry& e, unsigned record, bool area_set);

// ---- The value codec -----------------------------------------------------

// A field's value as text.  `text` values are code page 437 texts (written
// quoted); others are plain ASCII tokens (numbers, Y, N).
struct Rendered {
    std::string value;
    bool text = false;
};

// The value the field's bytes hold, or nothing when those bytes hold no
// value that apply_value would store again byte for byte (a number out of
// range, a text too long or with characters the form does not take, a code
// beyond the list, ...).  The bytes a value does not determine (the bytes
// after a text's terminator, the other bits of a bit set, the carried bytes
// of a group field) are not looked at.
std::optional<Rendered> render_value(const Entry& e, const Place& p, ConstBytes rec);

// Checks `value` (code page 437) as the field's form would and stores it
// into the field's bytes of `rec`.  A text is written NUL-padded to the
// field's width; a bit, the user bits and the group bytes are written alone.
// False with a reason when the value is refused; `rec` is then unchanged.
bool apply_value(const Entry& e, const Place& p, std::string_view value, MutBytes rec, std::string& why);

// A reason when the field holds a value outside what its form takes (a
// number above its range, a code beyond its list, a text longer than the
// forms take or with characters they refuse, a flag both required and
// refused); "" otherwise.  Values the forms would merely store differently
// (lower case where they force upper case, an empty text) are no problem.
std::string value_problem(const Entry& e, const Place& p, ConstBytes rec);

// ---- Record rules of the list loaders -----------------------------------

// The text field that names a record of the kind (the board's name, the
// list's comment, the set's comment or area tag).
const Entry& name_entry(const RecordKind& k);

// A record its list clears when it loads, with the reason when `why` is
// given (for --check and for the refusal on row 25 of the forms):
//
// - a group set (or area set): its name equals "Unused" in any case, is
//   longer than its field, or starts with something other than an ASCII
//   letter or digit, "(", a blank or the end of the text; or its
//   description_source is 3 or more, or its common bits 4 or more;
// - an area list: its comment is "Unused", its first byte is not an ASCII
//   letter, digit, blank or NUL, or its list_sort (as a signed byte) lies
//   outside 0..5;
// - a special board: never.
bool record_damaged(const RecordKind& k, ConstBytes rec, std::string* why = nullptr);
inline bool set_record_damaged(ConstBytes rec, bool area_set, std::string* why = nullptr) {
    return record_damaged(area_set ? kAreaSets : kGroupSets, rec, why);
}
inline bool area_list_damaged(ConstBytes rec, std::string* why = nullptr) {
    return record_damaged(kAreaLists, rec, why);
}

// The first text its form requires that a record leaves empty (blanks
// only count as empty): an area list's path and list format; nullptr when
// none is missing.
const Entry* missing_required(const RecordKind& k, ConstBytes rec);

// Frees a record as Del in its list does: a set or an area list becomes
// zeros under the name "Unused" (which its list clears when it loads), a
// special board gets the name "Unused" (its users stay).
void free_record(const RecordKind& k, MutBytes rec);

// Whether a record is in use: its name is set (a special board named
// "Unused" is free as well).
bool record_in_use(const RecordKind& k, ConstBytes rec);

}  // namespace mx::cfg
