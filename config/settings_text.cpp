#include "config/settings_text.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>

#include "config/catalogue.h"
#include "config/config.h"
#include "platform/cp437.h"
#include "platform/printable.h"

namespace mx::cfg {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr std::string_view kSizeKey = "file.size";
constexpr std::string_view kFreeNameKey = "mailer.free_board_name";
constexpr const char* kUnused = "Unused";
constexpr std::size_t kRawPerLine = 16;
constexpr std::size_t kLargestFile = std::size_t{1} << 24;   // far beyond any MENDRIX.CFG
constexpr std::size_t kBoardNameAt = 12, kBoardNameSize = 42;

const RecordKind* const kRecordKinds[] = {&kSpecialBoards, &kAreaLists, &kGroupSets, &kAreaSets};

const SectionInfo& section_info(uint8_t number) { return kSections[number - 1u]; }
uint32_t data_at(uint8_t number) { return section_info(number).header_at + static_cast<uint32_t>(kHeaderSize); }

// A section is read at its fixed place only when the file holds its header
// there, as a complete file has it, and all of its data.
bool section_usable(ConstBytes f, uint8_t number) {
    const SectionInfo& s = section_info(number);
    return f.size() >= std::size_t{s.next_header} && f[s.header_at] == s.number &&
           get_u32(f, s.header_at + 2) == s.next_header;
}

ConstBytes section_data(ConstBytes f, uint8_t number) {
    return field(f, data_at(number), section_info(number).data_size);
}
MutBytes section_data(MutBytes f, uint8_t number) {
    return field(f, data_at(number), section_info(number).data_size);
}

template <class Span>
Span record_bytes(Span f, const RecordKind& k, unsigned index) {
    return field(f, data_at(k.section) + std::size_t{index} * k.record_size, k.record_size);
}

bool held_in(const Entry& e, const RecordKind& k) {
    if (k.rec != e.rec) return false;
    return e.place_in(k.area_set).held();
}

// ---- Values as text ----------------------------------------------------------

void append_hex(std::string& out, uint8_t b) {
    static const char digits[] = "0123456789abcdef";
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
}

// A code page 437 text quoted for the dump.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20 || c == 0x7F || c == 0xFF) {
            out += "\\x";
            append_hex(out, c);
        } else {
            cp437::append_utf8(out, cp437::to_unicode(c));
        }
    }
    out.push_back('"');
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Next UTF-8 character of `s` at `i` (advanced); nothing for bytes that are
// not well-formed UTF-8.
std::optional<char32_t> next_utf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    int n = 0;
    char32_t u = 0, least = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) n = 1, u = b0 & 0x1F, least = 0x80;
    else if ((b0 & 0xF0) == 0xE0) n = 2, u = b0 & 0x0F, least = 0x800;
    else if ((b0 & 0xF8) == 0xF0) n = 3, u = b0 & 0x07, least = 0x10000;
    else return std::nullopt;
    if (i + static_cast<std::size_t>(n) >= s.size()) return std::nullopt;
    for (int k = 1; k <= n; ++k) {
        const auto b = static_cast<uint8_t>(s[i + static_cast<std::size_t>(k)]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        u = u << 6 | (b & 0x3F);
    }
    if (u < least || u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF)) return std::nullopt;
    i += static_cast<std::size_t>(n) + 1;
    return u;
}

// The value of a line as code page 437 bytes: a quoted text with escapes,
// or the bare rest of the line.  False with a reason.
bool decode_value(std::string_view v, std::string& out, std::string& why) {
    out.clear();
    const bool quoted_text = !v.empty() && v.front() == '"';
    std::size_t i = quoted_text ? 1 : 0;
    bool closed = false;
    while (i < v.size()) {
        const char c = v[i];
        if (quoted_text && c == '"') {
            closed = true;
            ++i;
            break;
        }
        if (quoted_text && c == '\\') {
            if (i + 1 >= v.size()) break;
            const char e = v[i + 1];
            if (e == '"' || e == '\\') {
                out.push_back(e);
                i += 2;
                continue;
            }
            if (e == 'x' && i + 3 < v.size() && hex_digit(v[i + 2]) >= 0 && hex_digit(v[i + 3]) >= 0) {
                out.push_back(static_cast<char>(hex_digit(v[i + 2]) * 16 + hex_digit(v[i + 3])));
                i += 4;
                continue;
            }
            why = "unknown escape after \\ (use \\\", \\\\ or \\xNN)";
            return false;
        }
        const std::optional<char32_t> u = next_utf8(v, i);
        if (!u) {
            why = "the text is not UTF-8";
            return false;
        }
        if (*u < 0x20 || *u == 0x7F) {
            why = "holds a control character (write it as \\xNN in quotes)";
            return false;
        }
        const std::optional<uint8_t> b = cp437::from_unicode(*u);
        if (!b) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*u));
            why = std::string("the character ") + code + " is not in code page 437";
            return false;
        }
        out.push_back(static_cast<char>(*b));
    }
    if (quoted_text && !closed) {
        why = "the closing quote is missing";
        return false;
    }
    if (quoted_text && i < v.size()) {
        why = "text after the closing quote";
        return false;
    }
    return true;
}

std::string render_line(std::string_view key, const Rendered& r) {
    std::string line(key);
    line += " = ";
    line += r.text ? quoted(r.value) : r.value;
    return line;
}

// The lines of a dump in blocks: one block per key of sections 1 to 5 and
// one per record prefix ("ra.group[", "raw[", ...).  A block's lines are
// added in record (or offset) order and, within a record, in name order,
// so the blocks in key order give all keys in order, record numbers
// compared as numbers.
struct Lines {
    std::map<std::string, std::vector<std::string>, std::less<>> blocks;
    void add(std::string_view block, std::string line) {
        auto it = blocks.find(block);
        if (it == blocks.end()) it = blocks.emplace(std::string(block), std::vector<std::string>{}).first;
        it->second.push_back(std::move(line));
    }
};

// The name bytes of a free special board as the program writes them.
bool board_named_unused(ConstBytes rec) {
    static const uint8_t kName[kBoardNameSize] = {'U', 'n', 'u', 's', 'e', 'd'};
    const ConstBytes n = field(rec, kBoardNameAt, kBoardNameSize);
    return n.size() == kBoardNameSize && std::equal(n.begin(), n.end(), kName);
}
bool board_name_zero(ConstBytes rec) {
    const ConstBytes n = field(rec, kBoardNameAt, kBoardNameSize);
    return n.size() == kBoardNameSize && std::all_of(n.begin(), n.end(), [](uint8_t b) { return b == 0; });
}

// Gives every special board without a name the name "Unused".
void name_free_boards(Bytes& g) {
    for (unsigned i = 0; i < kRecordsPerSection; ++i) {
        MutBytes rec = record_bytes(MutBytes(g), kSpecialBoards, i);
        if (get_u8(rec, kBoardNameAt) == 0) put_text(rec, kBoardNameAt, kBoardNameSize, kUnused);
    }
}

// The fields of one record (or section) into lines, and the values into `g`.
void dump_fields(Lines& out, const std::vector<const Entry*>& entries, ConstBytes from, MutBytes into,
                 const RecordKind* k, unsigned record) {
    const bool area_set = k && k->area_set;
    for (const Entry* e : entries) {
        const Place& p = e->place_in(area_set);
        const std::optional<Rendered> r = render_value(*e, p, from);
        if (!r) continue;
        std::string why;
        if (!apply_value(*e, p, r->value, into, why)) continue;   // its bytes go raw
        const std::string key = entry_key(*e, record + 1, area_set);
        const std::size_t bracket = key.find('[');
        out.add(bracket == std::string::npos ? std::string_view(key) : std::string_view(key).substr(0, bracket + 1),
                render_line(key, *r));
    }
}

std::vector<const Entry*> single_entries(uint8_t section) {
    std::vector<const Entry*> v;
    for (const Entry& e : catalogue())
        if (e.rec == Rec::Single && e.section == section) v.push_back(&e);
    return v;
}
// The fields of a record kind in key order.
std::vector<const Entry*> record_entries(const RecordKind& k) {
    std::vector<const Entry*> v;
    for (const Entry& e : catalogue())
        if (held_in(e, k)) v.push_back(&e);
    std::sort(v.begin(), v.end(), [](const Entry* a, const Entry* b) {
        const int c = std::strcmp(a->prefix, b->prefix);
        return c < 0 || (c == 0 && std::strcmp(a->name, b->name) < 0);
    });
    return v;
}

bool record_sound(const RecordKind& k, ConstBytes rec, std::string* why = nullptr) {
    if (k.rec == Rec::AreaList) return !area_list_damaged(rec, why);
    if (k.rec == Rec::Set) return !set_record_damaged(rec, k.area_set, why);
    return true;
}

// ---- Keys of a load ------------------------------------------------------------

struct Target {
    const Entry* entry;
    const RecordKind* kind;   // nullptr for sections 1 to 5
};

// "ra.group[].read_security" -> entry and record kind.
const std::unordered_map<std::string, Target>& key_patterns() {
    static const std::unordered_map<std::string, Target> m = [] {
        std::unordered_map<std::string, Target> t;
        for (const Entry& e : catalogue()) {
            if (e.rec == Rec::Single) {
                t.emplace(entry_key(e, 0, false), Target{&e, nullptr});
                continue;
            }
            for (const RecordKind* k : kRecordKinds) {
                if (!held_in(e, *k)) continue;
                std::string key = entry_key(e, 0, k->area_set);
                key.erase(key.find("[0]") + 1, 1);
                t.emplace(std::move(key), Target{&e, k});
            }
        }
        return t;
    }();
    return m;
}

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
    if (close == std::string_view::npos || close == open + 1 || close - open > 10) return false;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (key[i] < '0' || key[i] > '9') return false;
        index = index * 10 + static_cast<uint32_t>(key[i] - '0');
    }
    pattern = std::string(key.substr(0, open + 1)) + std::string(key.substr(close));
    return pattern.find('[', open + 2) == std::string::npos;
}

struct Line {
    int number;
    std::string key;
    std::string value;   // code page 437
};

// Appends the sections a complete file has after the end of `t`, up to and
// including `number`, when `t` ends exactly where one of them belongs and
// holds the sections before it as a complete file does.
bool extend_to(Bytes& t, uint8_t number) {
    uint8_t first = 0;
    for (const SectionInfo& s : kSections)
        if (t.size() == s.header_at) first = s.number;
    if (first == 0 || first > number) return false;
    for (uint8_t n = 1; n < first; ++n)
        if (!section_usable(t, n)) return false;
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

// ---- Dump ------------------------------------------------------------------------

std::string dump_settings(ConstBytes f) {
    Lines out;
    // What the lines give back is built up in `g`, from a new file of the
    // same length; every byte where the file differs from it is a raw line.
    Bytes g = new_config_image();
    g.resize(f.size(), 0);
    if (f.size() != kFileSize) out.add(kSizeKey, std::string(kSizeKey) + " = " + std::to_string(f.size()));

    for (uint8_t s = 1; s <= 5; ++s)
        if (section_usable(f, s)) dump_fields(out, single_entries(s), section_data(f, s), section_data(MutBytes(g), s), nullptr, 0);

    for (const RecordKind* k : kRecordKinds) {
        if (!section_usable(f, k->section)) continue;
        const std::vector<const Entry*> entries = record_entries(*k);
        for (unsigned i = 0; i < kRecordsPerSection; ++i) {
            const ConstBytes rec = record_bytes(f, *k, i);
            if (!record_in_use(*k, rec) || !record_sound(*k, rec)) continue;
            dump_fields(out, entries, rec, record_bytes(MutBytes(g), *k, i), k, i);
        }
    }

    // Free special boards carry "Unused" once the program has saved the
    // file, zeros before: one line says which, raw lines give the others.
    if (section_usable(f, 6)) {
        std::size_t unused = 0, zero = 0;
        for (unsigned i = 0; i < kRecordsPerSection; ++i) {
            const ConstBytes rec = record_bytes(f, kSpecialBoards, i);
            if (record_in_use(kSpecialBoards, rec)) continue;
            unused += board_named_unused(rec);
            zero += board_name_zero(rec);
        }
        if (unused > zero) {
            name_free_boards(g);
            out.add(kFreeNameKey, std::string(kFreeNameKey) + " = " + quoted(kUnused));
        }
    }

    for (std::size_t i = 0; i < f.size();) {
        if (f[i] == g[i]) {
            ++i;
            continue;
        }
        std::string line = "raw[" + std::to_string(i) + "] =";
        for (std::size_t n = 0; n < kRawPerLine && i < f.size() && f[i] != g[i]; ++n, ++i) {
            line.push_back(' ');
            append_hex(line, f[i]);
        }
        out.add("raw[", std::move(line));
    }

    std::string text(kTextFormatLine);
    text.push_back('\n');
    std::size_t total = text.size();
    for (const auto& [block, lines] : out.blocks)
        for (const std::string& l : lines) total += l.size() + 1;
    text.reserve(total);
    for (const auto& [block, lines] : out.blocks)
        for (const std::string& l : lines) {
            text += l;
            text.push_back('\n');
        }
    return text;
}

// ---- Load ------------------------------------------------------------------------

bool load_settings(std::string_view text, std::vector<uint8_t>& image, std::vector<TextError>& errors) {
    errors.clear();
    auto fail = [&errors](int line, std::string_view key, std::string message) {
        errors.push_back(TextError{line, printable(key), std::move(message)});
    };

    // Lines into keys and values.
    std::vector<Line> lines;
    int number = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        while (!l.empty() && (l.front() == ' ' || l.front() == '\t')) l.remove_prefix(1);
        while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.remove_suffix(1);
        if (l.empty()) continue;
        if (l.front() == '#') {
            constexpr std::string_view kVersion = "# mendrix-config ";
            if (l.substr(0, kVersion.size()) == kVersion && l != kTextFormatLine)
                fail(number, "", "written in another format (" + printable(l.substr(2)) + "); this program reads " +
                                     std::string(kTextFormatLine.substr(2)));
            continue;
        }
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

    // Keys into their places; each key at most once.
    struct FieldLine {
        const Line* line;
        Target target;
        uint32_t record;   // from 1; 0 for sections 1 to 5
    };
    std::vector<FieldLine> fields;
    std::vector<std::pair<const Line*, uint32_t>> raws;
    const Line* size_line = nullptr;
    const Line* free_name_line = nullptr;
    std::map<std::string, int> seen;
    for (const Line& l : lines) {
        if (!plain_key(l.key)) {
            fail(l.number, l.key, "unknown key");
            continue;
        }
        std::string pattern;
        uint32_t index = 0;
        if (!split_index(l.key, pattern, index)) {
            fail(l.number, l.key, "unknown key");
            continue;
        }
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
        } else {
            const auto it = key_patterns().find(pattern);
            if (it == key_patterns().end() || (it->second.kind == nullptr) != (l.key.find('[') == std::string::npos)) {
                fail(l.number, l.key, "unknown key");
                continue;
            }
            if (it->second.kind && (index < 1 || index > kRecordsPerSection)) {
                fail(l.number, l.key, "record numbers run from 1 to 255");
                continue;
            }
            canonical = entry_key(*it->second.entry, index, it->second.kind && it->second.kind->area_set);
            fields.push_back(FieldLine{&l, it->second, index});
        }
        if (const auto [it, fresh] = seen.emplace(canonical, l.number); !fresh) {
            fail(l.number, l.key, "given twice (also on line " + std::to_string(it->second) + ")");
            continue;
        }
    }
    if (!errors.empty()) return false;

    Bytes t = image;
    if (size_line) {
        uint32_t size = 0;
        bool ok = !size_line->value.empty() && size_line->value.size() <= 9 &&
                  std::all_of(size_line->value.begin(), size_line->value.end(),
                              [](char c) { return c >= '0' && c <= '9'; });
        if (ok) size = static_cast<uint32_t>(std::stoul(size_line->value));
        if (!ok || size > kLargestFile)
            fail(size_line->number, size_line->key, "must be a file length of at most " + std::to_string(kLargestFile));
        else
            t.resize(size, 0);
    }

    // The sections the lines need.
    auto need_section = [&](uint8_t number_of_section, const Line& l) {
        if (section_usable(t, number_of_section)) return true;
        if (!size_line && extend_to(t, number_of_section)) return true;
        fail(l.number, l.key,
             "section " + std::to_string(number_of_section) +
                 (t.size() < section_info(number_of_section).next_header
                      ? " lies past the end of the file"
                      : " does not have the header a complete file has there (--check tells more)"));
        return false;
    };

    // Field lines; the records they set are checked afterwards.
    struct Touched {
        int line;          // the first line that set a field of the record
        std::string key;
        bool beyond_name;  // a line set more than the name
    };
    std::map<std::pair<const RecordKind*, uint32_t>, Touched> touched;
    for (const FieldLine& fl : fields) {
        const Entry& e = *fl.target.entry;
        const RecordKind* k = fl.target.kind;
        const uint8_t sec = k ? k->section : e.section;
        if (!need_section(sec, *fl.line)) continue;
        const Place& p = e.place_in(k && k->area_set);
        const MutBytes where = k ? record_bytes(MutBytes(t), *k, fl.record - 1) : section_data(MutBytes(t), sec);
        std::string why;
        if (!apply_value(e, p, fl.line->value, where, why)) {
            fail(fl.line->number, fl.line->key, why);
            continue;
        }
        if (!k) continue;
        const bool name = e.kind == Kind::Text && p.at == (k->rec == Rec::SpecialBoard ? 12 : 0);
        auto [it, fresh] = touched.emplace(std::pair{k, fl.record}, Touched{fl.line->number, fl.line->key, !name});
        if (!fresh) it->second.beyond_name = it->second.beyond_name || !name;
    }

    if (free_name_line) {
        if (free_name_line->value == kUnused) {
            if (need_section(6, *free_name_line)) name_free_boards(t);
        } else if (!free_name_line->value.empty()) {
            fail(free_name_line->number, free_name_line->key, "must be \"Unused\" or empty");
        }
    }

    for (const auto& [l, offset] : raws) {
        Bytes bytes;
        const std::string& v = l->value;
        bool ok = true;
        for (std::size_t i = 0; i < v.size() && ok;) {
            if (v[i] == ' ' || v[i] == '\t') {
                ++i;
                continue;
            }
            ok = i + 1 < v.size() && hex_digit(v[i]) >= 0 && hex_digit(v[i + 1]) >= 0 &&
                 (i + 2 == v.size() || v[i + 2] == ' ' || v[i + 2] == '\t');
            if (ok) bytes.push_back(static_cast<uint8_t>(hex_digit(v[i]) * 16 + hex_digit(v[i + 1])));
            i += 2;
        }
        if (!ok || bytes.empty()) {
            fail(l->number, l->key, "must be bytes in hex, two digits each, separated by blanks");
            continue;
        }
        if (std::size_t{offset} + bytes.size() > t.size()) {
            fail(l->number, l->key, "lies past the end of the file (" + std::to_string(t.size()) + " bytes)");
            continue;
        }
        std::copy(bytes.begin(), bytes.end(), t.begin() + offset);
    }

    // Every record a line set must be one the lists keep.
    for (const auto& [where, tl] : touched) {
        const RecordKind& k = *where.first;
        const ConstBytes rec = record_bytes(ConstBytes(t), k, where.second - 1);
        std::string why;
        if (!record_sound(k, rec, &why)) {
            fail(tl.line, tl.key, "the list would clear this record: " + why);
        } else if (!record_in_use(k, rec) && (k.rec != Rec::SpecialBoard || tl.beyond_name)) {
            const char* what = k.rec == Rec::SpecialBoard ? "special board" : k.rec == Rec::AreaList ? "area list"
                               : k.area_set                ? "area set"
                                                           : "group set";
            fail(tl.line, tl.key, std::string("the ") + what + " is free: give it a name as well");
        }
    }

    if (!errors.empty()) return false;
    image = std::move(t);
    return true;
}

// ---- Check -----------------------------------------------------------------------

std::vector<Finding> check_settings(ConstBytes f, const FastEchoFacts* fe) {
    std::vector<Finding> out;
    auto add = [&out](std::string where, std::string what) { out.push_back({std::move(where), std::move(what)}); };

    // The container.
    for (const SectionInfo& s : kSections) {
        if (f.size() < s.header_at + kHeaderSize) break;
        const uint8_t n = f[s.header_at];
        const uint32_t next = get_u32(f, s.header_at + 2);
        if (n != s.number || next != s.next_header)
            add("section " + std::to_string(s.number),
                "the header at " + std::to_string(s.header_at) + " names section " + std::to_string(n) +
                    " and the next header at " + std::to_string(next) + "; a complete file has section " +
                    std::to_string(s.number) + " there, next header at " + std::to_string(s.next_header));
    }
    const bool whole_sections = f.size() == kFileSize || f.size() == kSections[6].header_at ||
                                f.size() == kSections[7].header_at || f.size() == kSections[8].header_at;
    if (!whole_sections) {
        std::string what = "is " + std::to_string(f.size()) + " bytes long";
        if (f.size() > kFileSize) {
            what += ", " + std::to_string(f.size() - kFileSize) + " bytes more than a complete file";
        } else {
            for (const SectionInfo& s : kSections)
                if (f.size() < s.next_header) {
                    what += "; it ends inside section " + std::to_string(s.number) + " (a complete file is " +
                            std::to_string(kFileSize) + " bytes; one may end after section 6, 7 or 8)";
                    break;
                }
        }
        add("MENDRIX.CFG", what);
    }

    // Values of sections 1 to 5.
    for (uint8_t s = 1; s <= 5; ++s) {
        if (!section_usable(f, s)) continue;
        const ConstBytes data = section_data(f, s);
        for (const Entry* e : single_entries(s))
            if (std::string why = value_problem(*e, e->place, data); !why.empty()) add(entry_key(*e, 0, false), why);
    }
    if (fe && section_usable(f, 5)) {
        const unsigned aka = get_u8(section_data(f, 5), 6);
        if (aka < 100) {
            if (aka >= 32)
                add("netmail.aka", "AKA " + std::to_string(aka) + " lies beyond FastEcho's 32 addresses");
            else if (!fe->address_table)
                add("netmail.aka", "FASTECHO.CFG holds no address table, so AKA " + std::to_string(aka) + " has no address");
            else if (!fe->address_used[aka])
                add("netmail.aka", "FastEcho's address " + std::to_string(aka) + " is not set");
        }
    }

    // Records.
    for (const RecordKind* k : kRecordKinds) {
        if (!section_usable(f, k->section)) continue;
        const std::vector<const Entry*> entries = record_entries(*k);
        for (unsigned i = 0; i < kRecordsPerSection; ++i) {
            const ConstBytes rec = record_bytes(f, *k, i);
            std::string why;
            if (!record_sound(*k, rec, &why)) {
                // Named by the prefix of its name's key.
                const std::size_t name_at = k->rec == Rec::SpecialBoard ? kBoardNameAt : 0;
                const Entry* name = entries.front();
                for (const Entry* e : entries)
                    if (e->kind == Kind::Text && e->place_in(k->area_set).at == static_cast<int32_t>(name_at)) name = e;
                std::string where = entry_key(*name, i + 1, k->area_set);
                where.resize(where.size() - std::string_view(name->name).size() - 1);
                add(where, "the list clears this record: " + why);
                continue;
            }
            if (!record_in_use(*k, rec)) continue;
            for (const Entry* e : entries) {
                const Place& p = e->place_in(k->area_set);
                if (std::string w = value_problem(*e, p, rec); !w.empty()) add(entry_key(*e, i + 1, k->area_set), w);
                if (fe && e->kind == Kind::Groups && k->rec == Rec::Set)
                    for (std::size_t g = 0; g < 26; ++g)
                        if (get_u8(rec, static_cast<std::size_t>(p.at) + g) && !fe->group_named[g])
                            add(entry_key(*e, i + 1, k->area_set),
                                std::string("FastEcho group ") + static_cast<char>('A' + g) +
                                    " has no name in FASTECHO.CFG");
            }
        }
    }
    return out;
}

}  // namespace mx::cfg
