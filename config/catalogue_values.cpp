// The value codec of the catalogue (config/catalogue.h): a field's bytes as
// the text of a value and back, the checks of the forms, and the rules by
// which the list loaders clear a record.
#include "config/catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mx::cfg {

namespace {

// ---- Value helpers -----------------------------------------------------------

bool is_ascii_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(uint8_t c) { return is_ascii_letter(c) || is_ascii_digit(c); }
// Only a to z change. Bytes from 0x80 up and signs pass through untouched, so the result does not
// depend on the locale.
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The character flag k (0 to 31) stands for: "A".."Z", "1".."6".
char flag_char(int k) { return k < 26 ? static_cast<char>('A' + k) : static_cast<char>('1' + (k - 26)); }

// Flags and users as one character per bit: `set_char(k)` where bit k is
// set, "-" where it is not.
template <class SetChar>
std::string position_text(uint32_t bits, std::size_t n, SetChar set_char) {
    std::string s;
    // Place k of the text is bit k, lowest bit first: with flag_at, 0x04000001 gives "A" at place
    // 0 and "1" at place 26, with "-" in the other thirty.
    for (std::size_t k = 0; k < n; ++k) s.push_back((bits >> k) & 1 ? set_char(k) : '-');
    return s;
}
// The reverse of position_text. A character counts only in its own place, in either case, so a "B"
// in place 0 is refused even though "B" is a valid flag in place 1. After a refusal `bits` may
// hold part of the result, so callers use it only when this returns true.
template <class SetChar>
bool position_bits(std::string_view v, std::size_t n, SetChar set_char, uint32_t& bits) {
    if (v.size() != n) return false;
    bits = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const uint8_t c = upper(static_cast<uint8_t>(v[k]));
        if (c == static_cast<uint8_t>(set_char(k))) bits |= 1u << k;
        else if (c != '-') return false;
    }
    return true;
}
char flag_at(std::size_t k) { return flag_char(static_cast<int>(k)); }
// A user has no letter of its own: the place alone tells which user is meant, so "X-X-------" is
// users 1 and 3, bits 0x005.
char user_at(std::size_t) { return 'X'; }

std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

// Equal apart from the case of ASCII letters; lengths must match, so no blanks are skipped here.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(static_cast<uint8_t>(a[i])) != upper(static_cast<uint8_t>(b[i]))) return false;
    return true;
}

// Shows a byte of a message as itself when it is printable ASCII, else as
// its code.
std::string show_char(uint8_t c) {
    // 0x21 to 0x7E show as themselves in quotes. The blank has its own wording since it would be
    // hard to see in a message, and a byte such as 0xE4 becomes "byte 228".
    if (c >= 0x21 && c < 0x7F) return std::string("\"") + static_cast<char>(c) + "\"";
    if (c == ' ') return "a blank";
    return "byte " + std::to_string(c);
}

bool parse_decimal(std::string_view s, uint32_t& v) {
    // Nine digits at most keep the sum within 999999999, so the 32-bit value cannot overflow.
    // Leading zeros count as digits: "007" is 7, but ten zeros are refused.
    if (s.empty() || s.size() > 9) return false;
    v = 0;
    for (char c : s) {
        if (!is_ascii_digit(static_cast<uint8_t>(c))) return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

// strchr also finds the terminator of the set, so without the test for 0 a NUL byte would count as
// a member of every set.
bool in_set(const char* set, uint8_t c) { return c != 0 && std::strchr(set, static_cast<char>(c)) != nullptr; }

// Why a stored or given text would not pass the form; "" when it would.
// `strict` also refuses what the form would only store differently (lower
// case in an upper-case field, an empty text where one is required).
std::string text_problem(const Entry& e, std::string_view s, bool strict) {
    // The list of allowed characters applies only when the entry has one and AnyChar does not
    // switch it off.
    const bool filter = e.allowed && !(e.options & edit::AnyChar);
    // Characters are checked before the length, so a text that is both too long and holds a
    // refused character is reported for the character. The first one found decides the message.
    for (char ch : s) {
        const auto c = static_cast<uint8_t>(ch);
        if ((e.options & edit::NoBlanks) && c == ' ') return "holds a blank, which the form does not take";
        if (filter && !in_set(e.allowed, c)) return "holds " + show_char(c) + ", which the form does not take";
        if (strict && (e.options & edit::Upper) && c >= 'a' && c <= 'z') return "holds lower case letters";
    }
    if (s.size() > e.typed)
        return std::to_string(s.size()) + " characters, the form takes at most " + std::to_string(e.typed);
    if (strict && s.empty() && (e.required || e.empty_as)) return "is empty";
    return {};
}

// The bits a field of `size` bytes can hold: 0xFF for 1, 0xFFFF for 2. Sizes of 4 and more are
// handled apart because shifting a 32-bit value by 32 is undefined.
uint32_t field_mask(uint16_t size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

// Every reader and writer below calls this first and then uses the offsets unchecked. A negative
// off_at means there is no second part; otherwise that part has the same size as the first and
// must lie inside the record too.
bool fits(const Place& p, ConstBytes rec) {
    return p.held() && static_cast<std::size_t>(p.at) + p.size <= rec.size() &&
           (p.off_at < 0 || static_cast<std::size_t>(p.off_at) + p.size <= rec.size());
}

}  // namespace

// Gives a text only for bytes that have a plain reading; nullopt stands for bytes that do not, for
// a field outside the record and for Reserved. Apart from that, the texts are in the notation
// apply_value reads.
std::optional<Rendered> render_value(const Entry& e, const Place& p, ConstBytes rec) {
    if (!fits(p, rec)) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(p.at);
    switch (e.kind) {
    case Kind::Text: {
        const std::string s = get_text(rec, at, p.size);
        // A length that fills the whole field means no terminator was found. The strict check also
        // turns away texts that apply_value would store differently, such as lower case in an
        // upper-case field, so a rendered text is not altered when it is applied again.
        if (s.size() >= p.size || !text_problem(e, s, true).empty()) return std::nullopt;
        return Rendered{s, true};
    }
    case Kind::Number: {
        const uint32_t v = get_uint(rec, at, p.size);
        if (v > p.max) return std::nullopt;
        return Rendered{std::to_string(v)};
    }
    case Kind::YesNo: {
        const uint8_t v = get_u8(rec, at);
        if (v > 1) return std::nullopt;
        return Rendered{v ? "Y" : "N"};
    }
    // Any bit of the mask being set counts as yes, whatever the other bits of the field hold.
    case Kind::Bit: return Rendered{(get_uint(rec, at, p.size) & e.mask) ? "Y" : "N"};
    case Kind::Option: {
        const uint8_t c = get_u8(rec, at);
        // Codes with a name render as the name. Codes past the names but below e.codes render as a
        // decimal number, which apply_value accepts as well; from e.codes on there is no text.
        if (c < e.choices.size()) return Rendered{e.choices[c], true};
        if (c < e.codes) return Rendered{std::to_string(c)};
        return std::nullopt;
    }
    case Kind::FlagSets: {
        std::string s;
        for (std::size_t set = 0; set < 4; ++set) {
            const uint8_t on = get_u8(rec, at + set), off = get_u8(rec, static_cast<std::size_t>(p.off_at) + set);
            // A flag set in both halves has no single character to show it, so the whole field is
            // left without a text.
            if (on & off) return std::nullopt;
            if (set) s.push_back(' ');
            // The lowest bit comes first: on = 0x05 with off = 0x02 gives "XOX-----". A blank
            // separates the four sets, making 35 characters in all.
            for (int i = 0; i < 8; ++i) s.push_back((on >> i) & 1 ? 'X' : (off >> i) & 1 ? 'O' : '-');
        }
        return Rendered{s, true};
    }
    case Kind::Flags32: return Rendered{position_text(get_u32(rec, at), 32, flag_at), true};
    case Kind::Groups: {
        std::string s;
        // One byte per letter, 0 or 1, listed in alphabetical order: bytes 0 and 2 set give "AC",
        // none set gives an empty text.
        for (std::size_t i = 0; i < 26; ++i) {
            const uint8_t v = get_u8(rec, at + i);
            if (v > 1) return std::nullopt;
            if (v) s.push_back(static_cast<char>('A' + i));
        }
        return Rendered{s, true};
    }
    case Kind::Letter: {
        const uint8_t v = get_u8(rec, at);
        if (v == 0) return Rendered{"", true};
        if (v < 'A' || v > 'Z') return std::nullopt;
        return Rendered{std::string(1, static_cast<char>(v)), true};
    }
    case Kind::Users: return Rendered{position_text(get_u32(rec, at), 10, user_at), true};
    case Kind::Reserved: return std::nullopt;
    case Kind::Marker: {
        const uint8_t a = get_u8(rec, at), b = get_u8(rec, at + 1);
        // The two bytes are read as a pair: only 1 with 20 and 0 with 0 have a meaning, and a mix
        // such as 1 with 0 gives no text.
        if (a == 1 && b == 20) return Rendered{"Y"};
        if (a == 0 && b == 0) return Rendered{"N"};
        return std::nullopt;
    }
    }
    return std::nullopt;
}

// Each kind checks the whole value before its first write, so a false return leaves the record as
// it was and puts the reason in `why`. On success `why` is not touched.
bool apply_value(const Entry& e, const Place& p, std::string_view value, MutBytes rec, std::string& why) {
    if (!fits(p, rec)) {
        why = "the field lies past the end of the file";
        return false;
    }
    const std::size_t at = static_cast<std::size_t>(p.at);
    // Shared by YesNo, Bit and Marker. It takes one letter in either case and no blanks around it,
    // and sets `why` itself when it fails.
    auto yes_no = [&](bool& yes) {
        if (value == "Y" || value == "y") yes = true;
        else if (value == "N" || value == "n") yes = false;
        else {
            why = "must be Y or N";
            return false;
        }
        return true;
    };
    switch (e.kind) {
    case Kind::Text: {
        std::string s(value);
        // The field is stored as a terminated text, so a NUL inside the value would end it early.
        if (s.find('\0') != std::string::npos) {
            why = "a text cannot hold a NUL byte";
            return false;
        }
        if (s.empty() && e.empty_as) {
            put_text(rec, at, p.size, e.empty_as);  // as the form stores a cleared text
            return true;
        }
        if (e.required && s.empty()) {
            why = "must not be empty";
            return false;
        }
        // The lenient check is enough here, since lower case is raised just below and the empty
        // text has been dealt with above.
        if (std::string p_why = text_problem(e, s, false); !p_why.empty()) {
            why = p_why;
            return false;
        }
        if (e.options & edit::Upper)
            for (char& c : s) c = static_cast<char>(upper(static_cast<uint8_t>(c)));
        put_text(rec, at, p.size, s);
        return true;
    }
    case Kind::Number: {
        uint32_t v = 0;
        if (!parse_decimal(value, v)) {
            why = "must be a number";
            return false;
        }
        if (v > p.max) {
            why = std::to_string(v) + " is above " + std::to_string(p.max);
            return false;
        }
        put_uint(rec, at, p.size, v);
        return true;
    }
    case Kind::YesNo: {
        bool yes = false;
        if (!yes_no(yes)) return false;
        put_u8(rec, at, yes ? 1 : 0);
        return true;
    }
    case Kind::Bit: {
        bool yes = false;
        if (!yes_no(yes)) return false;
        // The neighbouring bits share the field and must survive: with mask 0x04 an old 0x0F
        // becomes 0x0B for N and stays 0x0F for Y.
        uint32_t v = get_uint(rec, at, p.size) & ~e.mask;
        if (yes) v |= e.mask;
        put_uint(rec, at, p.size, v & field_mask(p.size));
        return true;
    }
    case Kind::Option: {
        uint32_t code = 0;
        const std::string t = trimmed(value);
        // A number is tried before the names, so a name made only of digits would be taken as a
        // code. Blanks at both ends are dropped first, and names compare without regard to case.
        if (parse_decimal(t, code)) {
            if (code >= e.codes) {
                why = "code " + std::to_string(code) + " is beyond the list (0 to " + std::to_string(e.codes - 1) + ")";
                return false;
            }
        } else {
            auto it = std::find_if(e.choices.begin(), e.choices.end(), [&t](const char* c) { return same_text(c, t); });
            if (it == e.choices.end()) {
                why = "must be one of";
                for (std::size_t i = 0; i < e.choices.size(); ++i)
                    why += std::string(i ? ", \"" : " \"") + e.choices[i] + "\"";
                why += " or a code from 0 to " + std::to_string(e.codes - 1);
                return false;
            }
            // The position of a name in the list is its code, so the order of e.choices is part of
            // the file format and must not be changed for looks.
            code = static_cast<uint32_t>(it - e.choices.begin());
        }
        put_u8(rec, at, static_cast<uint8_t>(code));
        return true;
    }
    case Kind::FlagSets: {
        std::string s;
        // Blanks are dropped wherever they stand, so the 35 characters of render_value and the
        // same 32 without gaps are both accepted.
        for (char c : value)
            if (c != ' ') s.push_back(c);
        uint32_t on = 0, off = 0;
        bool ok = s.size() == 32;
        for (std::size_t k = 0; ok && k < 32; ++k) {
            const uint8_t c = upper(static_cast<uint8_t>(s[k]));
            // k runs on through the four sets: k = 9 is the second flag of set B. One character
            // sets a bit in `on` or in `off` but not both, so a value applied here cannot produce
            // the overlap that render_value and value_problem look for.
            if (c == 'X') on |= 1u << k;
            else if (c == 'O') off |= 1u << k;
            else if (c != '-') ok = false;
        }
        if (!ok) {
            why = "must be four flag sets A to D of eight X, O or - each";
            return false;
        }
        // render_value reads these bytes one by one, set A first, so the two agree only while
        // put_u32 stores the low byte first.
        put_u32(rec, at, on);
        put_u32(rec, static_cast<std::size_t>(p.off_at), off);
        return true;
    }
    case Kind::Flags32: {
        uint32_t bits = 0;
        if (!position_bits(value, 32, flag_at, bits)) {
            why = "must be 32 flags: A to Z and 1 to 6 in their places, - where not set";
            return false;
        }
        put_u32(rec, at, bits);
        return true;
    }
    case Kind::Groups: {
        // Letters are collected here before any byte is written, so a bad character late in the
        // value leaves the record alone. Order and repeats do not matter: "cab" and "ABCA" store
        // the same, and an empty value clears all 26 bytes.
        uint8_t chosen[26] = {};
        for (char ch : value) {
            const uint8_t c = upper(static_cast<uint8_t>(ch));
            if (c < 'A' || c > 'Z') {
                why = "must be group letters A to Z";
                return false;
            }
            chosen[c - 'A'] = 1;
        }
        for (std::size_t i = 0; i < 26; ++i) put_u8(rec, at + i, chosen[i]);
        return true;
    }
    case Kind::Letter: {
        if (value.empty()) {
            put_u8(rec, at, 0);
            return true;
        }
        if (value.size() != 1 || !is_ascii_letter(static_cast<uint8_t>(value[0]))) {
            why = "must be one letter A to Z, or empty";
            return false;
        }
        put_u8(rec, at, upper(static_cast<uint8_t>(value[0])));
        return true;
    }
    case Kind::Users: {
        uint32_t bits = 0;
        if (!position_bits(value, 10, user_at, bits)) {
            why = "must be ten X or - (users 1 to 10)";
            return false;
        }
        // Bits of the field outside the entry's mask are carried over from the record; only the
        // bits under the mask are replaced.
        put_u32(rec, at, (get_u32(rec, at) & ~e.mask) | bits);
        return true;
    }
    case Kind::Reserved: why = "no setting is stored there"; return false;
    case Kind::Marker: {
        bool yes = false;
        if (!yes_no(yes)) return false;
        put_u8(rec, at, yes ? 1 : 0);
        put_u8(rec, at + 1, yes ? 20 : 0);
        return true;
    }
    }
    why = "unknown field";
    return false;
}

// Returns an empty text when there is nothing to report, which includes a field that lies outside
// the record. The check is milder than render_value: lower case and an empty required text pass
// here.
std::string value_problem(const Entry& e, const Place& p, ConstBytes rec) {
    if (!fits(p, rec)) return {};
    const std::size_t at = static_cast<std::size_t>(p.at);
    switch (e.kind) {
    case Kind::Text: {
        const std::string s = get_text(rec, at, p.size);
        if (s.size() >= p.size) return "has no terminator within its " + std::to_string(p.size) + " bytes";
        return text_problem(e, s, false);
    }
    case Kind::Number: {
        const uint32_t v = get_uint(rec, at, p.size);
        if (v > p.max) return std::to_string(v) + " is above " + std::to_string(p.max);
        return {};
    }
    case Kind::Option: {
        const uint8_t c = get_u8(rec, at);
        if (c >= e.codes)
            return "code " + std::to_string(c) + " is beyond the list (0 to " + std::to_string(e.codes - 1) + ")";
        return {};
    }
    case Kind::FlagSets:
        for (std::size_t set = 0; set < 4; ++set) {
            // Only the first overlap is reported, by set letter and flag number from 1: bit 2 in
            // the second byte is "flag B3".
            const uint8_t both = get_u8(rec, at + set) & get_u8(rec, static_cast<std::size_t>(p.off_at) + set);
            for (int i = 0; i < 8; ++i)
                if ((both >> i) & 1)
                    return std::string("flag ") + static_cast<char>('A' + set) + std::to_string(i + 1) +
                           " is both required and refused";
        }
        return {};
    case Kind::Letter: {
        const uint8_t v = get_u8(rec, at);
        if (v != 0 && (v < 'A' || v > 'Z')) return "holds " + show_char(v) + ", not a letter A to Z";
        return {};
    }
    // These kinds are not judged here, so an empty result does not promise that render_value has a
    // text for them: a YesNo byte of 7 gets no message but has no text either.
    case Kind::YesNo:
    case Kind::Bit:
    case Kind::Flags32:
    case Kind::Groups:
    case Kind::Users:
    case Kind::Marker:
    case Kind::Reserved: return {};
    }
    return {};
}

// ---- Record rules ------------------------------------------------------------

const Entry& name_entry(const RecordKind& k) {
    // The entries are looked up on the first call and kept, as record_in_use comes through here
    // for each record of a list.
    static const Entry& board = entry("mailer.board.name");
    static const Entry& list = entry("arealist.comment");
    static const Entry& area_set = entry("ra.areatag");
    static const Entry& group_set = entry("ra.comment");
    switch (k.rec) {
    case Rec::SpecialBoard: return board;
    case Rec::AreaList: return list;
    case Rec::Set: return k.area_set ? area_set : group_set;
    case Rec::Single: break;
    }
    // Rec::Single has no name field, so asking for one ends the program. Callers must sort that
    // kind out first, as record_in_use does.
    std::abort();
}

namespace {

// Always returns true, so a check can report and answer "damaged" in one return. Callers that want
// only the answer pass a null `why`.
bool say(std::string* why, std::string s) {
    if (why) *why = std::move(s);
    return true;
}

std::size_t at_of(const Entry& e, bool area_set) { return static_cast<std::size_t>(e.place_in(area_set).at); }

bool set_damaged(ConstBytes rec, bool area_set, std::string* why) {
    const Place& name_place = name_entry(area_set ? kAreaSets : kGroupSets).place_in(area_set);
    const std::size_t name_at = static_cast<std::size_t>(name_place.at), name_size = name_place.size;
    // The name's length as a terminated text, counted no further than one
    // byte past its field (that byte still lies inside the record).
    std::size_t len = 0;
    while (len <= name_size && get_u8(rec, name_at + len)) ++len;
    // A name that fills its field exactly passes if the byte after it is 0. With a field of 40, a
    // length of 40 is accepted and 41 is reported.
    if (len > name_size) return say(why, "its name is longer than " + std::to_string(name_size) + " characters");
    const std::string name = get_text(rec, name_at, name_size);
    // Any case of the word counts here, while area_list_damaged_ and the special boards in
    // record_in_use match only the exact "Unused".
    if (same_text(name, "unused")) return say(why, "its name is \"" + name + "\"");
    // An empty name is not damage; record_in_use is what reports such a record as free.
    if (!name.empty()) {
        const auto c = static_cast<uint8_t>(name[0]);
        if (!(is_ascii_alnum(c) || c == '(' || c == ' ')) return say(why, "its name starts with " + show_char(c));
    }
    static const Entry& source = entry("ra.description_to_use");
    static const Entry& common = entry("ra.all_groups");
    if (const uint8_t v = get_u8(rec, at_of(source, area_set)); v >= 3)
        return say(why, "its description source is code " + std::to_string(v));
    if (const uint8_t v = get_u8(rec, at_of(common, area_set)); v >= 4)
        return say(why, "its common bits are " + std::to_string(v));
    return false;
}

bool area_list_damaged_(ConstBytes rec, std::string* why) {
    static const Entry& sort_by = entry("arealist.sort_by");
    const Place& comment = name_entry(kAreaLists).place;
    const std::size_t at = static_cast<std::size_t>(comment.at);
    if (get_text(rec, at, comment.size) == "Unused") return say(why, "its comment is \"Unused\"");
    const uint8_t first = get_u8(rec, at);
    if (!(is_ascii_alnum(first) || first == ' ' || first == 0))
        return say(why, "its comment starts with " + show_char(first));
    // The byte is read as signed, so 0xFF is reported as code -1 and not as 255. Codes 0 to 5 are
    // accepted.
    const auto sort = static_cast<int8_t>(get_u8(rec, at_of(sort_by, false)));
    if (sort < 0 || sort > 5) return say(why, "its sort order is code " + std::to_string(sort));
    return false;
}

}  // namespace

// Tells whether the rules clear the record; nothing is changed here. Special boards and single
// records have no such rules and are never reported.
bool record_damaged(const RecordKind& k, ConstBytes rec, std::string* why) {
    switch (k.rec) {
    case Rec::Set: return set_damaged(rec, k.area_set, why);
    case Rec::AreaList: return area_list_damaged_(rec, why);
    case Rec::SpecialBoard:
    case Rec::Single: return false;
    }
    return false;
}

// For sets and area lists any non-empty name counts as in use, even "unused"; that word is the
// business of record_damaged. A name without a terminator is taken to the end of its field.
bool record_in_use(const RecordKind& k, ConstBytes rec) {
    if (k.rec == Rec::Single) return true;
    const Place& p = name_entry(k).place_in(k.area_set);
    // The name as a view of the record: this runs for every record of a list.
    const ConstBytes f = field(rec, static_cast<std::size_t>(p.at), p.size);
    const std::string_view name(reinterpret_cast<const char*>(f.data()),
                                static_cast<std::size_t>(std::find(f.begin(), f.end(), 0) - f.begin()));
    // Special boards have no damage rule, so the placeholder name is recognised here, in this
    // exact spelling only.
    if (k.rec == Rec::SpecialBoard) return !name.empty() && name != "Unused";
    return !name.empty();
}

}  // namespace mx::cfg
