// The load of a text onto MENDRIX.CFG (config/settings_text.h).
#include <algorithm>
#include <map>
#include <unordered_map>
#include <utility>

#include "config/codec.h"
#include "config/settings_text.h"
#include "config/settings_text_parts.h"
#include "platform/printable.h"

namespace mx::cfg {

using namespace text;

namespace {

// Turns "key = value" text into changes to a config image, all or nothing. The text is split into
// lines, and each key is looked up in tables built from the field catalogue, which sorts the lines
// by what they set. Only if that raises no error are they applied to a copy: size, save effects,
// freed records, fields, free board names, raw bytes, then the record checks. Later steps write
// over earlier ones, so this order, not the order of the lines, decides the result. Errors are
// gathered, and only a load without any swaps the copy into the caller's image.
constexpr std::size_t kLargestFile = std::size_t{1} << 24;  // far beyond any MENDRIX.CFG

// ---- Keys of a load ------------------------------------------------------------

struct Target {
    const Entry* entry;
    const RecordKind* kind;  // nullptr for sections 1 to 5
};

// "ra.group[].read_security" -> entry and record kind.
const std::unordered_map<std::string, Target>& key_patterns() {
    // Built on the first call and kept. The targets point at catalogue entries and record kinds,
    // so both must stay where they are while the program runs.
    static const std::unordered_map<std::string, Target> m = [] {
        std::unordered_map<std::string, Target> t;
        for (const Entry& e : catalogue()) {
            // Reserved entries get no pattern, so they add no key that a text could set.
            if (e.kind == Kind::Reserved) continue;
            if (e.rec == Rec::Single) {
                t.emplace(entry_key(e, 0, false), Target{&e, nullptr});
                continue;
            }
            for (const RecordKind* k : kRecordKinds) {
                // An entry of the set kind may have a place in group sets, in area sets or in
                // both. Each kind that holds it offers its own key, and the target remembers which
                // kind was meant.
                if (!held_in(e, *k)) continue;
                std::string key = entry_key(e, 0, k->area_set);
                // Takes out the 0 only: "ra.group[0].read_security" becomes
                // "ra.group[].read_security", the form split_index gives for any record number.
                key.erase(key.find("[0]") + 1, 1);
                t.emplace(std::move(key), Target{&e, k});
            }
        }
        return t;
    }();
    return m;
}

// "ra.group[]" -> the record kind of a "<record> = free" line.
const std::unordered_map<std::string, const RecordKind*>& record_patterns() {
    static const std::unordered_map<std::string, const RecordKind*> m = [] {
        std::unordered_map<std::string, const RecordKind*> t;
        for (const RecordKind* k : kRecordKinds) {
            std::string key = entry_key(name_entry(*k), 0, k->area_set);
            // Cuts right after the bracket, "ra.group[0].…" to "ra.group[", and the next line
            // closes it to "ra.group[]".
            key.resize(key.find("[0]") + 1);
            t.emplace(key + "]", k);
        }
        return t;
    }();
    return m;
}

// The key of a record: "ra.group[3]".
std::string record_key(const RecordKind& k, uint32_t record) {
    std::string key = entry_key(name_entry(k), record, k.area_set);
    // Drops the field name after the last dot, which leaves the record's own key.
    return key.substr(0, key.rfind('.'));
}

// Capitals, blanks and signs are refused before any lookup, so keys match in lower case only.
bool plain_key(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '[' || c == ']';
    });
}

// Splits "prefix[N].rest" into the pattern "prefix[].rest" and N.  No index:
// N is 0.  False when the brackets do not hold a plain number.
bool split_index(std::string_view key, std::string& pattern, uint32_t& index) {
    index = 0;
    const std::size_t open = key.find('[');
    if (open == std::string_view::npos) {
        pattern = std::string(key);
        return true;
    }
    const std::size_t close = key.find(']', open);
    // Refuses a missing or empty index and one of more than nine digits. Nine digits reach at most
    // 999999999, so the sum below cannot overflow 32 bits.
    if (close == std::string_view::npos || close == open + 1 || close - open > 10) return false;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (key[i] < '0' || key[i] > '9') return false;
        index = index * 10 + static_cast<uint32_t>(key[i] - '0');
    }
    pattern = std::string(key.substr(0, open + 1)) + std::string(key.substr(close));
    // A second bracket anywhere after the first pair makes the key invalid; "a[1].b[2]" gives the
    // pattern "a[].b[2]" and is refused.
    return pattern.find('[', open + 2) == std::string::npos;
}

struct Line {
    int number;
    std::string key;
    std::string value;  // code page 437
};

// Appends the sections a complete file has after the end of `t`, up to and
// including `number`, when `t` ends exactly where one of them belongs and
// holds the sections before it as a complete file does.
bool extend_to(Bytes& t, uint8_t number) {
    // Section numbers start at 1, so 0 means that the file does not end at the place of any
    // section header.
    uint8_t first = 0;
    for (const SectionInfo& s : kSections)
        if (t.size() == s.header_at) first = s.number;
    // When the first absent section comes after the wanted one, the file already covers the wanted
    // one's place, and adding to the end would not help.
    if (first == 0 || first > number) return false;
    for (uint8_t n = 1; n < first; ++n)
        if (!section_usable(t, n)) return false;
    // A file ending at the header place of section 6, with section 8 wanted, gets 6, 7 and 8. Each
    // is zeros up to the next header place, with the number and next offset that section_usable
    // looks for.
    for (uint8_t n = first; n <= number; ++n) {
        const SectionInfo& s = section_info(n);
        t.resize(s.next_header, 0);
        t[s.header_at] = s.number;
        t[s.header_at + 1] = 0;
        put_u32(t, s.header_at + 2, s.next_header);
    }
    return true;
}

}  // namespace

// ---- Load ------------------------------------------------------------------------

namespace {

// One load: the lines of a text, sorted by what they set, applied in turn
// onto `t`, every refusal into `errors`.
struct TextLoad {
    struct FieldLine {
        // Points into `lines`, as the other line pointers here do, so `lines` must not grow or
        // move once sort_keys has run.
        const Line* line;
        Target target;
        uint32_t record;  // from 1; 0 for sections 1 to 5
    };
    struct RecordLine {
        const Line* line;
        const RecordKind* kind;
        uint32_t record;  // from 1
    };
    // A record a field line set, for the record rules.
    struct Touched {
        int line;  // the first line that set a field of the record
        std::string key;
        bool beyond_name;  // a line set more than the name
    };

    std::vector<TextError>& errors;
    Bytes& t;
    std::vector<Line> lines;
    std::vector<FieldLine> fields;
    std::vector<RecordLine> frees;
    std::vector<std::pair<const Line*, uint32_t>> raws;
    const Line* size_line = nullptr;
    const Line* free_name_line = nullptr;
    // Keyed by kind and record number from 1, so several field lines for one record lead to one
    // check of it.
    std::map<std::pair<const RecordKind*, uint32_t>, Touched> touched;

    void fail(int line, std::string_view key, std::string message) {
        // The key comes from the text as it was typed, so it goes through printable before it is
        // shown.
        errors.push_back(TextError{line, printable(key), std::move(message)});
    }

    void read_lines(std::string_view text);
    void sort_keys();
    void take_size(bool may_cut);
    bool need_section(uint8_t number, const Line& l);
    void do_what_a_save_does();
    void free_records();
    void apply_fields();
    void apply_free_name();
    void apply_raws();
    void check_records();
};

// Lines into keys and values.
void TextLoad::read_lines(std::string_view text) {
    int number = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        // Steps past the newline. For a last line without one this lands beyond the end, which
        // ends the loop.
        pos = end + 1;
        ++number;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
        if (l.empty()) continue;
        // Lines starting with # are comments, except that one naming a mendrix-config format must
        // equal this program's format line. A text with no such line is accepted.
        if (l.front() == '#') {
            constexpr std::string_view kVersion = "# mendrix-config ";
            if (l.substr(0, kVersion.size()) == kVersion && l != kTextFormatLine)
                fail(number, "",
                     "written in another format (" + printable(l.substr(2)) + "); this program reads " +
                         std::string(kTextFormatLine.substr(2)));
            continue;
        }
        // The first = splits the line, so a value may hold further ones. Blanks around a bare
        // value are dropped; those inside quotes stay.
        const std::size_t eq = l.find('=');
        if (eq == std::string_view::npos) {
            fail(number, l.substr(0, 40), "not a \"key = value\" line");
            continue;
        }
        std::string_view key = l.substr(0, eq), value = l.substr(eq + 1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        Line parsed{number, std::string(key), {}};
        std::string why;
        if (!decode_value(value, parsed.value, why)) {
            fail(number, key, why);
            continue;
        }
        lines.push_back(std::move(parsed));
    }
}

// Keys into their places; each key at most once.
void TextLoad::sort_keys() {
    std::unordered_map<std::string, int> seen;
    for (const Line& l : lines) {
        std::string pattern;
        uint32_t index = 0;
        if (!plain_key(l.key) || !split_index(l.key, pattern, index)) {
            fail(l.number, l.key, "unknown key");
            continue;
        }
        const bool numbered = l.key.find('[') != std::string::npos;
        // Record numbers in the text run from 1, while record_bytes counts from 0; the steps that
        // apply lines subtract the 1.
        const auto record_number_ok = [&] {
            if (index >= 1 && index <= kRecordsPerSection) return true;
            fail(l.number, l.key, "record numbers run from 1 to 255");
            return false;
        };
        // The key with its number written afresh, so that "raw[016]" and "raw[16]" count as the
        // same key in `seen`.
        std::string canonical;
        if (pattern == "raw[]") {
            canonical = "raw[" + std::to_string(index) + "]";
            raws.emplace_back(&l, index);
        } else if (pattern == kSizeKey) {
            canonical = pattern;
            size_line = &l;
        } else if (pattern == kFreeNameKey) {
            canonical = pattern;
            free_name_line = &l;
        } else if (const auto rk = record_patterns().find(pattern); rk != record_patterns().end()) {
            if (!record_number_ok()) continue;
            if (l.value != kFreeValue) {
                fail(l.number, l.key, "a record line takes only \"free\"");
                continue;
            }
            canonical = record_key(*rk->second, index);
            frees.push_back(RecordLine{&l, rk->second, index});
        } else {
            const auto it = key_patterns().find(pattern);
            // The second test refuses a key whose use of brackets does not fit its target: a
            // record field needs a number, a single field takes none.
            if (it == key_patterns().end() || (it->second.kind == nullptr) == numbered) {
                fail(l.number, l.key, "unknown key");
                continue;
            }
            if (it->second.kind && !record_number_ok()) continue;
            canonical = entry_key(*it->second.entry, index, it->second.kind && it->second.kind->area_set);
            fields.push_back(FieldLine{&l, it->second, index});
        }
        // The first line with a key stays in `seen`, so a repeat names that line. A record's
        // "free" line and its field lines have different keys and may stand together.
        if (const auto [it, fresh] = seen.emplace(canonical, l.number); !fresh)
            fail(l.number, l.key, "given twice (also on line " + std::to_string(it->second) + ")");
    }
}

void TextLoad::take_size(bool may_cut) {
    if (!size_line) return;
    const std::string& v = size_line->value;
    // At most nine digits, so stoul cannot throw and the result fits 32 bits before it is held
    // against kLargestFile.
    const bool ok =
        !v.empty() && v.size() <= 9 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    const uint32_t size = ok ? static_cast<uint32_t>(std::stoul(v)) : 0;
    if (!ok || size > kLargestFile)
        fail(size_line->number, size_line->key, "must be a file length of at most " + std::to_string(kLargestFile));
    else if (size < t.size() && !may_cut)
        fail(size_line->number, size_line->key,
             std::to_string(size) + " would cut the last " + std::to_string(t.size() - size) +
                 " bytes of the file (from offset " + std::to_string(size) +
                 "); load it with --exact to make the file exactly what the text says");
    else t.resize(size, 0);
}

// The section a line needs: there, or added when the file ends where it
// belongs.
bool TextLoad::need_section(uint8_t number, const Line& l) {
    if (section_usable(t, number)) return true;
    // With a size line the text has fixed the length, so the file is not extended behind its back.
    if (!size_line && extend_to(t, number)) return true;
    fail(l.number, l.key,
         "section " + std::to_string(number) +
             (t.size() < section_info(number).next_header
                  ? " lies past the end of the file"
                  : " does not have the header a complete file has there (--check tells more)"));
    return false;
}

// A write of sections 1 to 6 does to the file what a form's save does (the
// format marker, the free special boards' names), before the lines that
// may say otherwise.
void TextLoad::do_what_a_save_does() {
    bool saves = free_name_line != nullptr;
    // need_section is called for each line even once `saves` is true, because it also adds
    // sections at the end and reports the lines that cannot be placed.
    for (const RecordLine& r : frees)
        if (need_section(r.kind->section, *r.line)) saves = saves || r.kind->section <= 6;
    for (const FieldLine& fl : fields) {
        const uint8_t sec = fl.target.kind ? fl.target.kind->section : fl.target.entry->section;
        if (need_section(sec, *fl.line)) saves = saves || sec <= 6;
    }
    if (!saves) return;
    if (section_usable(t, 1)) mark_saved(section_data(MutBytes(t), 1));
    // With a free name line present, apply_free_name decides later; an empty value there leaves
    // the names as they are.
    if (!free_name_line && section_usable(t, 6)) name_free_boards(t);
}

void TextLoad::free_records() {
    // Runs before the fields, so a text can free a record and fill it anew, wherever the two lines
    // stand. An unusable section was already reported by need_section.
    for (const RecordLine& r : frees)
        if (section_usable(t, r.kind->section)) free_record(*r.kind, record_bytes(MutBytes(t), *r.kind, r.record - 1));
}

// Field lines; the records they set are checked afterwards.
void TextLoad::apply_fields() {
    for (const FieldLine& fl : fields) {
        const Entry& e = *fl.target.entry;
        const RecordKind* k = fl.target.kind;
        const uint8_t sec = k ? k->section : e.section;
        if (!section_usable(t, sec)) continue;
        const Place& p = e.place_in(k && k->area_set);
        const MutBytes where = k ? record_bytes(MutBytes(t), *k, fl.record - 1) : section_data(MutBytes(t), sec);
        std::string why;
        if (!apply_value(e, p, fl.line->value, where, why)) {
            fail(fl.line->number, fl.line->key, why);
            // A refused value leaves the record out of `touched`, so this line adds no second
            // error from the record rules.
            continue;
        }
        if (!k) continue;
        // Compares addresses, not names: the catalogue entry itself identifies the name field.
        const bool name = &e == &name_entry(*k);
        auto [it, fresh] = touched.emplace(std::pair{k, fl.record}, Touched{fl.line->number, fl.line->key, !name});
        if (!fresh) it->second.beyond_name = it->second.beyond_name || !name;
    }
}

void TextLoad::apply_free_name() {
    if (!free_name_line) return;
    if (free_name_line->value == kUnused) {
        // Comes after the fields, so a board that a line has just named no longer counts as
        // nameless and keeps its name.
        if (need_section(6, *free_name_line)) name_free_boards(t);
    } else if (!free_name_line->value.empty()) {
        fail(free_name_line->number, free_name_line->key, "must be \"Unused\" or empty");
    }
}

// Hex bytes of a raw line; false when they are not.
bool raw_bytes(std::string_view v, Bytes& bytes) {
    bytes.reserve(v.size() / 3 + 1);
    for (std::size_t i = 0; i < v.size();) {
        if (v[i] == ' ' || v[i] == '\t') {
            ++i;
            continue;
        }
        const int high = hex_digit(v[i]), low = i + 1 < v.size() ? hex_digit(v[i + 1]) : -1;
        // A pair must end the value or be followed by a blank: "0a ff" passes, "0aff" and "0a f"
        // do not.
        if (high < 0 || low < 0 || !(i + 2 == v.size() || v[i + 2] == ' ' || v[i + 2] == '\t')) return false;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
        i += 2;
    }
    return !bytes.empty();
}

// Raw lines as they stand; they may not overlap, as the later one would win
// unseen.
void TextLoad::apply_raws() {
    std::map<uint32_t, std::pair<uint32_t, const Line*>> spans;  // offset -> end, line
    for (const auto& [l, offset] : raws) {
        Bytes bytes;
        if (!raw_bytes(l->value, bytes)) {
            fail(l->number, l->key, "must be bytes in hex, two digits each, separated by blanks");
            continue;
        }
        // Raw lines never lengthen the file; a size line or an added section must have done so
        // before.
        if (std::size_t{offset} + bytes.size() > t.size()) {
            fail(l->number, l->key, "lies past the end of the file (" + std::to_string(t.size()) + " bytes)");
            continue;
        }
        const auto end = static_cast<uint32_t>(offset + bytes.size());
        // Accepted spans never overlap, so only two neighbours matter: the first starting at or
        // after `offset` and the one before it. With bytes 16 to 31 taken, a line at 20 is
        // refused, since that span's end of 32 lies beyond 20, while one at 32 passes.
        auto next = spans.lower_bound(offset);
        const Line* other = next != spans.end() && next->first < end ? next->second.second : nullptr;
        if (!other && next != spans.begin() && std::prev(next)->second.first > offset)
            other = std::prev(next)->second.second;
        if (other) {
            fail(l->number, l->key, "overlaps the bytes of line " + std::to_string(other->number));
            continue;
        }
        spans.emplace(offset, std::pair{end, l});
        std::copy(bytes.begin(), bytes.end(), t.begin() + offset);
    }
}

// Every record a line set must be one the lists keep, in use with what its
// form requires.
void TextLoad::check_records() {
    // Runs after the raw lines, so bytes given raw can complete a record or spoil it.
    for (const auto& [where, tl] : touched) {
        const RecordKind& k = *where.first;
        const ConstBytes rec = record_bytes(ConstBytes(t), k, where.second - 1);
        std::string why;
        if (!record_sound(k, rec, &why)) {
            fail(tl.line, tl.key, "the list would clear this record: " + why);
        } else if (const Entry* missing = record_in_use(k, rec) ? missing_required(k, rec) : nullptr) {
            // Reported under the key of the absent field, but at the first line that set something
            // in the record.
            fail(tl.line, entry_key(*missing, where.second, k.area_set),
                 "must be given as well: the form keeps no record without it");
        } else if (!record_in_use(k, rec) && (k.rec != Rec::SpecialBoard || tl.beyond_name)) {
            const char* what = k.rec == Rec::SpecialBoard ? "special board"
                               : k.rec == Rec::AreaList   ? "area list"
                               : k.area_set               ? "area set"
                                                          : "group set";
            fail(tl.line, tl.key, std::string("the ") + what + " is free: give it a name as well");
        }
    }
}

}  // namespace

bool load_settings(std::string_view text, std::vector<uint8_t>& image, std::vector<TextError>& errors,
                   const LoadOptions& options) {
    errors.clear();
    // The lines go onto a copy, so that a refused load leaves `image` as it
    // was; the copy's storage is kept for the next load.
    static thread_local Bytes t;
    // The values follow the order of TextLoad's members, so a new member needs its place here too.
    TextLoad load{errors, t, {}, {}, {}, {}, nullptr, nullptr, {}};
    load.read_lines(text);
    load.sort_keys();
    // Stops before the image is copied: the later steps rely on keys that are known and given
    // once.
    if (!errors.empty()) return false;
    copy_into(t, image);
    load.take_size(options.may_cut);
    load.do_what_a_save_does();
    load.free_records();
    load.apply_fields();
    load.apply_free_name();
    load.apply_raws();
    load.check_records();
    if (!errors.empty()) return false;
    // Hands over the new bytes without a copy; `t` keeps the old image's storage, whose content
    // the next load overwrites.
    image.swap(t);
    return true;
}

}  // namespace mx::cfg
