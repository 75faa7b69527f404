// The value codec of the catalogue (config/catalogue.h): a field's bytes as
// the text of a value and back, the checks of the forms, and the rules by
// which the list loaders clear a record.
#include "config/catalogue.h"
#include "config/codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace mx::cfg {

namespace {

// ---- Value helpers -----------------------------------------------------------

bool is_ascii_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(uint8_t c) { return is_ascii_letter(c) || is_ascii_digit(c); }
// Only ASCII letters change, whatever the locale; a byte of 0x80 or above comes back as it was.
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// Flags and users as one character per bit: `set_char(k)` where bit k is
// set, "-" where it is not.
template <class SetChar>
std::string position_text(uint32_t bits, std::size_t n, SetChar set_char) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s.push_back((bits >> k) & 1 ? set_char(k) : '-');
    return s;
}
// The inverse of position_text. Each character must be either the one set_char gives for its own
// place or "-", so a right letter in a wrong place is refused. With n = 10, "X-X-------" sets bits
// 0 and 2 and gives 5. Input is upper-cased before the comparison, so set_char has to return upper
// case. On a refusal `bits` may be partly filled and must not be used.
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
char user_at(std::size_t) { return 'X'; }

std::string trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    // For a text of blanks only, b has run up to e and the result is empty.
    return std::string(s.substr(b, e - b));
}

bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(static_cast<uint8_t>(a[i])) != upper(static_cast<uint8_t>(b[i]))) return false;
    return true;
}

// Shows a byte of a message as itself when it is printable ASCII, else as
// its code.
std::string show_char(uint8_t c) {
    if (c >= 0x21 && c < 0x7F) return std::string("\"") + static_cast<char>(c) + "\"";
    if (c == ' ') return "a blank";
    return "byte " + std::to_string(c);
}

// Takes plain digits only, with no sign or blank. Nine digits at most keep the sum within 32 bits
// (999999999 is below 2^32), so the loop needs no overflow check. Leading zeros count towards the
// nine. After a false return `v` may hold a partial number.
bool parse_decimal(std::string_view s, uint32_t& v) {
    if (s.empty() || s.size() > 9) return false;
    v = 0;
    for (char c : s) {
        if (!is_ascii_digit(static_cast<uint8_t>(c))) return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

// strchr also matches the terminator of the set, so a zero byte has to be ruled out first.
bool in_set(const char* set, uint8_t c) { return c != 0 && std::strchr(set, static_cast<char>(c)) != nullptr; }

// Why a stored or given text would not pass the form; "" when it would.
// `strict` also refuses what the form would only store differently (lower
// case in an upper-case field, an empty text where one is required).
std::string text_problem(const Entry& e, std::string_view s, bool strict) {
    // The AnyChar option switches the list of allowed characters off even when the entry has one.
    const bool filter = e.allowed && !(e.options & edit::AnyChar);
    for (char ch : s) {
        const auto c = static_cast<uint8_t>(ch);
        // Tested before the allowed set, so a blank gets its own message even where the set would
        // refuse it as well.
        if ((e.options & edit::NoBlanks) && c == ' ') return "holds a blank, which the form does not take";
        if (filter && !in_set(e.allowed, c)) return "holds " + show_char(c) + ", which the form does not take";
        if (strict && (e.options & edit::Upper) && c >= 'a' && c <= 'z') return "holds lower case letters";
    }
    if (s.size() > e.typed)
        return std::to_string(s.size()) + " characters, the form takes at most " + std::to_string(e.typed);
    // An empty text is a strict problem also where `empty_as` is set: apply_text would store the
    // substitute, so the empty field could not be restored from its value.
    if (strict && s.empty() && (e.required || e.empty_as)) return "is empty";
    return {};
}

bool fits(const Place& p, ConstBytes rec) { return place_fits(p, rec.size()); }

// The text a text field's bytes hold as a value, or nothing when the text
// commands would not store it back byte for byte: no terminator, blanks at
// its end (the field editor cuts them), a text the form refuses, or lower
// case where the text commands upper-case it.
std::optional<std::string> text_value(const Entry& e, const Place& p, ConstBytes rec) {
    std::string s = text_of(p, rec);
    if (s.size() >= p.size || without_trailing_blanks(s).size() != s.size() || !text_problem(e, s, true).empty())
        return std::nullopt;
    // text_problem looks only at the Upper option, so entries with `upper_when_set` need this test
    // of their own; apply_text upper-cases for both.
    if (e.upper_when_set && std::any_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
        return std::nullopt;
    return s;
}

// Writes 35 characters: 32 places with a blank before places 8, 16 and 24. With bit 0 in `on` and
// bit 8 in `off` the text is "X------- O------- -------- --------". A flag in both would show as
// X, so render_value turns such a pair away beforehand.
std::string flag_sets_text(Flags f) {
    std::string s;
    for (std::size_t k = 0; k < 32; ++k) {
        if (k && k % 8 == 0) s.push_back(' ');
        s.push_back((f.on >> k) & 1 ? 'X' : (f.off >> k) & 1 ? 'O' : '-');
    }
    return s;
}

}  // namespace

// Gives nothing when the field lies outside the record or holds bytes that apply_value could not
// write back from a text. A caller must therefore treat an empty result as "no value can be
// shown", not as an empty value; an empty text or letter is a Rendered with an empty string.
std::optional<Rendered> render_value(const Entry& e, const Place& p, ConstBytes rec) {
    if (!fits(p, rec)) return std::nullopt;
    switch (e.kind) {
    case Kind::Text: {
        std::optional<std::string> s = text_value(e, p, rec);
        if (!s) return std::nullopt;
        return Rendered{std::move(*s), true};
    }
    case Kind::Number: {
        const uint32_t v = number_of(p, rec);
        if (v > p.max) return std::nullopt;
        return Rendered{std::to_string(v)};
    }
    case Kind::YesNo: {
        const uint8_t v = code_of(p, rec);
        // yes_of takes any non-zero byte as yes, but put_yes writes only 0 or 1, so a stored 2
        // would come back changed.
        if (v > 1) return std::nullopt;
        return Rendered{yes_of(e, p, rec) ? "Y" : "N"};
    }
    case Kind::Bit: return Rendered{yes_of(e, p, rec) ? "Y" : "N"};
    case Kind::Option: {
        const uint8_t c = code_of(p, rec);
        // A code with a name is shown by that name; a code that is valid but has none is shown as
        // its number. With 3 choices and 5 codes, code 1 gives the second name, code 4 gives "4"
        // and code 5 gives nothing.
        if (c < e.choices.size()) return Rendered{e.choices[c], true};
        if (c < e.codes) return Rendered{std::to_string(c)};
        return std::nullopt;
    }
    case Kind::FlagSets: {
        const Flags f = flags_of(e, p, rec);
        // The text has one character per flag and cannot say both X and O.
        if (f.on & f.off) return std::nullopt;
        return Rendered{flag_sets_text(f), true};
    }
    case Kind::Flags32: return Rendered{position_text(flags_of(e, p, rec).on, 32, flag_at), true};
    case Kind::Groups: {
        // One byte per letter, 0 or 1: bytes 0 and 3 set give "AD". Another byte value would be
        // lost on the way back, so it yields nothing.
        const auto g = groups_of(p, rec);
        std::string s;
        for (std::size_t i = 0; i < 26; ++i) {
            if (g[i] > 1) return std::nullopt;
            if (g[i]) s.push_back(static_cast<char>('A' + i));
        }
        return Rendered{s, true};
    }
    case Kind::Letter: {
        const uint8_t v = letter_of(p, rec);
        // Zero stands for no letter and becomes the empty text, which apply_value turns back into
        // zero.
        if (v == 0) return Rendered{"", true};
        if (v < 'A' || v > 'Z') return std::nullopt;
        return Rendered{std::string(1, static_cast<char>(v)), true};
    }
    case Kind::Users: return Rendered{position_text(users_of(p, rec), 10, user_at), true};
    case Kind::Reserved: return std::nullopt;
    case Kind::Marker: {
        const std::optional<bool> saved = marker_of(p, rec);
        if (!saved) return std::nullopt;
        return Rendered{*saved ? "Y" : "N"};
    }
    }
    return std::nullopt;
}

namespace {

// ---- The value of a text line into a field, one kind each -------------------

bool refuse(std::string& why, std::string reason) {
    // Returns false so that a caller can set the reason and fail in one return statement.
    why = std::move(reason);
    return false;
}

// Takes exactly one character, without cutting blanks. `yes` keeps its old value on a refusal.
bool yes_no_of(std::string_view value, bool& yes, std::string& why) {
    if (value == "Y" || value == "y") yes = true;
    else if (value == "N" || value == "n") yes = false;
    else return refuse(why, "must be Y or N");
    return true;
}

bool apply_text(const Entry& e, const Place& p, std::string_view value, MutBytes rec, std::string& why) {
    // A stored text ends at its first zero byte, so whatever followed a NUL would be lost.
    if (value.find('\0') != std::string_view::npos) return refuse(why, "a text cannot hold a NUL byte");
    // As the field editor hands a text back: its trailing blanks cut, so a
    // text of blanks only is empty.
    std::string s(without_trailing_blanks(value));
    // Comes before the test for required texts: an entry with a substitute accepts an empty value
    // even when it is required. The substitute is stored without passing through text_problem.
    if (s.empty() && e.empty_as) {
        put_text(p, rec, e.empty_as, e.put);  // as the form stores a cleared text
        return true;
    }
    if (e.required && s.empty())
        return refuse(why, value.empty() ? "must not be empty" : "must not be empty (blanks only count as empty)");
    // The check is not strict, so lower case passes here and is raised just below. It sees the
    // characters as given, before they are upper-cased.
    if (std::string p_why = text_problem(e, s, false); !p_why.empty()) return refuse(why, p_why);
    if (e.options & edit::Upper || e.upper_when_set)
        for (char& c : s) c = static_cast<char>(upper(static_cast<uint8_t>(c)));
    put_text(p, rec, s, e.put);
    return true;
}

bool apply_number(const Place& p, std::string_view value, MutBytes rec, std::string& why) {
    const std::string range = "the form takes 0 to " + std::to_string(p.max);
    // The sign is split off only to give a better message: "-5" is reported as below 0, "-x" as
    // not a number. No value with a minus sign is stored, not even "-0".
    const bool negative = !value.empty() && value[0] == '-';
    const std::string_view digits = negative ? value.substr(1) : value;
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return refuse(why, "must be a number: " + range);
    if (negative) return refuse(why, std::string(value) + " is below 0: " + range);
    uint32_t v = 0;
    // The characters are known to be digits by now, so parse_decimal can fail only on more than
    // nine of them, and that is reported like a value above the maximum.
    if (!parse_decimal(digits, v) || v > p.max)
        return refuse(why, std::string(value) + " is above " + std::to_string(p.max));
    put_number(p, rec, v);
    return true;
}

bool apply_option(const Entry& e, const Place& p, std::string_view value, MutBytes rec, std::string& why) {
    uint32_t code = 0;
    const std::string t = trimmed(value);
    // A number is read as a code first; only a text that is not one is looked up among the names,
    // ignoring case. The place of the name in `choices` is its code, so the third name stores 2.
    // Blanks around the value do not count.
    if (parse_decimal(t, code)) {
        if (code >= e.codes)
            return refuse(
                why, "code " + std::to_string(code) + " is beyond the list (0 to " + std::to_string(e.codes - 1) + ")");
    } else {
        auto it = std::find_if(e.choices.begin(), e.choices.end(), [&t](const char* c) { return same_text(c, t); });
        if (it == e.choices.end()) {
            std::string list = "must be one of";
            for (std::size_t i = 0; i < e.choices.size(); ++i)
                list += std::string(i ? ", \"" : " \"") + e.choices[i] + "\"";
            return refuse(why, list + " or a code from 0 to " + std::to_string(e.codes - 1));
        }
        code = static_cast<uint32_t>(it - e.choices.begin());
    }
    put_code(p, rec, static_cast<uint8_t>(code));
    return true;
}

bool apply_flag_sets(const Entry& e, const Place& p, std::string_view value, MutBytes rec, std::string& why) {
    std::string s;
    // Blanks are dropped wherever they stand, so both the grouped text of flag_sets_text and 32
    // characters in a row are accepted.
    for (char c : value)
        if (c != ' ') s.push_back(c);
    Flags f;
    bool ok = s.size() == 32;
    // `ok` guards the index: s[k] is read only when there are exactly 32 characters. One character
    // per place also means that no flag can land in both halves. "X-O" followed by 29 dashes gives
    // on = 1 and off = 4.
    for (std::size_t k = 0; ok && k < 32; ++k) {
        const uint8_t c = upper(static_cast<uint8_t>(s[k]));
        if (c == 'X') f.on |= 1u << k;
        else if (c == 'O') f.off |= 1u << k;
        else if (c != '-') ok = false;
    }
    if (!ok) return refuse(why, "must be four flag sets A to D of eight X, O or - each");
    put_flags(e, p, rec, f);
    return true;
}

bool apply_groups(const Place& p, std::string_view value, MutBytes rec, std::string& why) {
    // The letters are collected here and written at the end, so a bad letter leaves the record as
    // it was. Order and repeats do not matter: "DAd" sets bytes 0 and 3. An empty value clears all
    // the groups.
    uint8_t chosen[26] = {};
    for (char ch : value) {
        const uint8_t c = upper(static_cast<uint8_t>(ch));
        if (c < 'A' || c > 'Z') return refuse(why, "must be group letters A to Z");
        chosen[c - 'A'] = 1;
    }
    put_groups(p, rec, chosen);
    return true;
}

}  // namespace

// The counterpart of render_value. Each kind checks the whole value before its put call, so a
// false return leaves the record untouched and `why` filled; on success `why` is not written.
bool apply_value(const Entry& e, const Place& p, std::string_view value, MutBytes rec, std::string& why) {
    if (!fits(p, rec)) return refuse(why, "the field lies past the end of the file");
    bool yes = false;
    uint32_t bits = 0;
    switch (e.kind) {
    case Kind::Text: return apply_text(e, p, value, rec, why);
    case Kind::Number: return apply_number(p, value, rec, why);
    case Kind::YesNo:
    case Kind::Bit:
        if (!yes_no_of(value, yes, why)) return false;
        put_yes(e, p, rec, yes);
        return true;
    case Kind::Option: return apply_option(e, p, value, rec, why);
    case Kind::FlagSets: return apply_flag_sets(e, p, value, rec, why);
    case Kind::Flags32:
        if (!position_bits(value, 32, flag_at, bits))
            return refuse(why, "must be 32 flags: A to Z and 1 to 6 in their places, - where not set");
        // A Flags32 entry has no second half; put_flags ignores the 0 given for it.
        put_flags(e, p, rec, Flags{bits, 0});
        return true;
    case Kind::Groups: return apply_groups(p, value, rec, why);
    case Kind::Letter:
        if (value.empty()) {
            put_letter(p, rec, 0);
            return true;
        }
        if (value.size() != 1 || !is_ascii_letter(static_cast<uint8_t>(value[0])))
            return refuse(why, "must be one letter A to Z, or empty");
        put_letter(p, rec, upper(static_cast<uint8_t>(value[0])));
        return true;
    case Kind::Users: {
        if (!position_bits(value, 10, user_at, bits)) return refuse(why, "must be ten X or - (users 1 to 10)");
        // put_users replaces only the bits in the entry's mask and keeps the others of the stored
        // number.
        put_users(e, p, rec, bits);
        return true;
    }
    case Kind::Reserved: return refuse(why, "no setting is stored there");
    case Kind::Marker: {
        if (!yes_no_of(value, yes, why)) return false;
        put_marker(p, rec, yes);
        return true;
    }
    }
    return refuse(why, "unknown field");
}

// Describes what the form would not accept in a stored value; an empty string means nothing to
// report. It is milder than render_value: lower case in an upper-case field or a YesNo byte of 2
// gives no problem here, though neither can be rendered. A field outside the record is not
// reported either.
std::string value_problem(const Entry& e, const Place& p, ConstBytes rec) {
    if (!fits(p, rec)) return {};
    switch (e.kind) {
    case Kind::Text: {
        const std::string s = text_of(p, rec);
        // A text as long as its field leaves no room for a zero byte.
        if (s.size() >= p.size) return "has no terminator within its " + std::to_string(p.size) + " bytes";
        // A text with no characters at all is let through here; missing_required looks for that.
        if (e.required && !s.empty() && without_trailing_blanks(s).empty())
            return "holds only blanks, which the form takes as empty";
        return text_problem(e, s, false);
    }
    case Kind::Number: {
        const uint32_t v = number_of(p, rec);
        if (v > p.max) return std::to_string(v) + " is above " + std::to_string(p.max);
        return {};
    }
    case Kind::Option: {
        const uint8_t c = code_of(p, rec);
        if (c >= e.codes)
            return "code " + std::to_string(c) + " is beyond the list (0 to " + std::to_string(e.codes - 1) + ")";
        return {};
    }
    case Kind::FlagSets: {
        const Flags f = flags_of(e, p, rec);
        // Names the first clash only, by set and place: bit 9 is in set 9 / 8 = 1, place 9 % 8 + 1
        // = 2, so it reads "B2".
        for (int k = 0; k < 32; ++k)
            if (((f.on & f.off) >> k) & 1)
                return std::string("flag ") + static_cast<char>('A' + k / 8) + std::to_string(k % 8 + 1) +
                       " is both required and refused";
        return {};
    }
    case Kind::Letter: {
        const uint8_t v = letter_of(p, rec);
        if (v != 0 && (v < 'A' || v > 'Z')) return "holds " + show_char(v) + ", not a letter A to Z";
        return {};
    }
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
    std::abort();
}

namespace {

// Returns true, the answer "damaged", unlike refuse, which returns false. `why` may be null when
// the caller wants no reason.
bool say(std::string* why, std::string s) {
    if (why) *why = std::move(s);
    return true;
}

// Reads its fields without a place_fits test, so `rec` must be a whole record. The tests stop at
// the first one that hits, and the name's length comes first.
bool set_damaged(ConstBytes rec, bool area_set, std::string* why) {
    const Place& name_place = name_entry(area_set ? kAreaSets : kGroupSets).place_in(area_set);
    const std::size_t name_at = static_cast<std::size_t>(name_place.at), name_size = name_place.size;
    // The name's length as a terminated text, counted no further than one
    // byte past its field (that byte still lies inside the record).
    std::size_t len = 0;
    while (len <= name_size && get_u8(rec, name_at + len)) ++len;
    // A name that fills its field exactly is still accepted if a zero byte follows. For a field of
    // 30 bytes, 30 characters and then a zero give len = 30 and pass; 31 non-zero bytes give 31
    // and count as damage.
    if (len > name_size) return say(why, "its name is longer than " + std::to_string(name_size) + " characters");
    const std::string name = text_of(name_place, rec);
    // Any spelling of the word counts, including the "Unused" that free_record writes, so a freed
    // set is reported as damaged.
    if (same_text(name, "unused")) return say(why, "its name is \"" + name + "\"");
    // An empty name is no damage in itself; the codes below are still checked.
    if (!name.empty()) {
        const auto c = static_cast<uint8_t>(name[0]);
        if (!(is_ascii_alnum(c) || c == '(' || c == ' ')) return say(why, "its name starts with " + show_char(c));
    }
    static const Entry& source = entry("ra.description_to_use");
    static const Entry& common = entry("ra.all_groups");
    if (const uint8_t v = code_of(source.place_in(area_set), rec); v >= 3)
        return say(why, "its description source is code " + std::to_string(v));
    // The whole byte of the common bits, not the one bit of the entry.
    if (const uint32_t v = number_of(common.place_in(area_set), rec); v >= 4)
        return say(why, "its common bits are " + std::to_string(v));
    return false;
}

// Also needs a whole record. Here only the exact spelling "Unused" counts, and a first byte of 0,
// an empty comment, is accepted.
bool area_list_damaged_(ConstBytes rec, std::string* why) {
    static const Entry& sort_by = entry("arealist.sort_by");
    const Place& comment = name_entry(kAreaLists).place;
    const std::size_t at = static_cast<std::size_t>(comment.at);
    if (text_of(comment, rec) == "Unused") return say(why, "its comment is \"Unused\"");
    const uint8_t first = get_u8(rec, at);
    if (!(is_ascii_alnum(first) || first == ' ' || first == 0))
        return say(why, "its comment starts with " + show_char(first));
    // The byte is read as signed, so 0xFF is reported as code -1, not 255. Codes 0 to 5 pass.
    const auto sort = static_cast<int8_t>(code_of(sort_by.place, rec));
    if (sort < 0 || sort > 5) return say(why, "its sort order is code " + std::to_string(sort));
    return false;
}

}  // namespace

// Special boards and single records have no damage rule and give false, with `why` left alone.
bool record_damaged(const RecordKind& k, ConstBytes rec, std::string* why) {
    switch (k.rec) {
    case Rec::Set: return set_damaged(rec, k.area_set, why);
    case Rec::AreaList: return area_list_damaged_(rec, why);
    case Rec::SpecialBoard:
    case Rec::Single: return false;
    }
    return false;
}

// Must not be called for a Single record, as name_entry aborts on it. A special board keeps all
// its bytes but the name, which is stored in the entry's own way; the other kinds are zeroed first
// and then get the name, so the two steps cannot be swapped.
void free_record(const RecordKind& k, MutBytes rec) {
    const Entry& name = name_entry(k);
    const Place& p = name.place_in(k.area_set);
    if (k.rec != Rec::SpecialBoard) std::fill(rec.begin(), rec.end(), uint8_t{0});
    if (fits(p, rec)) put_text(p, rec, "Unused", k.rec == Rec::SpecialBoard ? name.put : TextPut{});
}

// Returns the first required text of this record kind that is empty or only blanks, or null when
// there is none. Entries with `empty_as` are passed over because clearing them stores a
// substitute.
const Entry* missing_required(const RecordKind& k, ConstBytes rec) {
    for (const Entry& e : catalogue()) {
        if (e.rec != k.rec || e.kind != Kind::Text || !e.required || e.empty_as) continue;
        const Place& p = e.place_in(k.area_set);
        if (!fits(p, rec)) continue;
        if (without_trailing_blanks(text_of(p, rec)).empty()) return &e;
    }
    return nullptr;
}

bool record_in_use(const RecordKind& k, ConstBytes rec) {
    // Has to come before name_entry, which aborts for this kind.
    if (k.rec == Rec::Single) return true;
    const Place& p = name_entry(k).place_in(k.area_set);
    // The name as a view of the record: this runs for every record of a list.
    const ConstBytes f = field(rec, static_cast<std::size_t>(p.at), p.size);
    // Without a zero byte in the field, find returns its end and the view covers the whole field.
    // The view points into `rec`, so nothing is copied.
    const std::string_view name(reinterpret_cast<const char*>(f.data()),
                                static_cast<std::size_t>(std::find(f.begin(), f.end(), 0) - f.begin()));
    // Only a special board is free by the word "Unused". A set or area list of that name still
    // counts as in use here; record_damaged is what singles it out.
    if (k.rec == Rec::SpecialBoard) return !name.empty() && name != "Unused";
    return !name.empty();
}

}  // namespace mx::cfg
