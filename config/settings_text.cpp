// The parts of the text form of MENDRIX.CFG that its dump, load and check
// share (config/settings_text_parts.h).
#include "config/settings_text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "config/settings_text_parts.h"
#include "platform/cp437.h"
#include "platform/printable.h"

namespace mx::cfg {

namespace text {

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
MutBytes section_data(MutBytes f, uint8_t number) { return field(f, data_at(number), section_info(number).data_size); }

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
std::string quoted(std::string_view text, bool ascii) {
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<uint8_t>(ch);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (c < 0x20 || c == 0x7F || c == 0xFF || (ascii && c > 0x7F)) {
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

// The value of a line as code page 437 bytes: a quoted text with escapes,
// or the bare rest of the line.  False with a reason.
// Printable ASCII is its own code in code page 437, and no other code shows
// as one of its characters: decode_value copies it as it stands.
constexpr bool ascii_is_its_own_code() {
    for (unsigned i = 1; i < 256; ++i)  // code 0 shows as a blank but is typed as code 32
        if (cp437::kGlyphs[i] >= 0x20 && cp437::kGlyphs[i] < 0x7F && cp437::kGlyphs[i] != i) return false;
    for (unsigned c = 0x20; c < 0x7F; ++c)
        if (cp437::kGlyphs[c] != c) return false;
    return true;
}
static_assert(ascii_is_its_own_code());

bool decode_value(std::string_view v, std::string& out, std::string& why) {
    out.clear();
    out.reserve(v.size());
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
        if (const auto b = static_cast<uint8_t>(c); b >= 0x20 && b < 0x7F) {
            out.push_back(c);
            ++i;
            continue;
        }
        const std::optional<char32_t> u = cp437::next_utf8(v, i);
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

// The name bytes of a free special board as the program writes them.
bool board_named_unused(ConstBytes rec) {
    const Place& p = name_entry(kSpecialBoards).place;
    const ConstBytes n = field(rec, static_cast<std::size_t>(p.at), p.size);
    return n.size() == p.size && n.size() > 6 && std::equal(n.begin(), n.begin() + 6, kUnused) &&
           std::all_of(n.begin() + 6, n.end(), [](uint8_t b) { return b == 0; });
}
bool board_name_zero(ConstBytes rec) {
    const Place& p = name_entry(kSpecialBoards).place;
    const ConstBytes n = field(rec, static_cast<std::size_t>(p.at), p.size);
    return n.size() == p.size && std::all_of(n.begin(), n.end(), [](uint8_t b) { return b == 0; });
}

// Gives every special board without a name the name "Unused", as the
// program's load of the list does before a save writes it: the name and
// its NUL over the first bytes, the rest of the field as it was.
void name_free_boards(Bytes& g) {
    const Place& p = name_entry(kSpecialBoards).place;
    for (unsigned i = 0; i < kRecordsPerSection; ++i) {
        MutBytes rec = record_bytes(MutBytes(g), kSpecialBoards, i);
        if (get_u8(rec, static_cast<std::size_t>(p.at)) == 0) free_record(kSpecialBoards, rec);
    }
}

// The lists are made once: the catalogue does not change while the program
// runs, and a dump, a load or a check asks for them again and again.
const std::vector<const Entry*>& single_entries(uint8_t section) {
    static const std::array<std::vector<const Entry*>, 6> by_section = [] {
        std::array<std::vector<const Entry*>, 6> t;
        for (const Entry& e : catalogue())
            if (e.rec == Rec::Single && e.section < t.size()) t[e.section].push_back(&e);
        return t;
    }();
    static const std::vector<const Entry*> none;
    return section < by_section.size() ? by_section[section] : none;
}
// The fields of a record kind in key order.
const std::vector<const Entry*>& record_entries(const RecordKind& k) {
    // One list for each kind of record and each choice of area_set (which
    // is all that held_in looks at).
    static const std::array<std::vector<const Entry*>, 8> by_kind = [] {
        std::array<std::vector<const Entry*>, 8> t;
        for (const Rec rec : {Rec::Single, Rec::SpecialBoard, Rec::AreaList, Rec::Set})
            for (const bool area_set : {false, true}) {
                std::vector<const Entry*>& v = t[static_cast<std::size_t>(rec) * 2 + area_set];
                for (const Entry& e : catalogue())
                    if (held_in(e, RecordKind{rec, area_set, 0, 0})) v.push_back(&e);
                std::sort(v.begin(), v.end(), [](const Entry* a, const Entry* b) {
                    const int c = std::strcmp(a->prefix, b->prefix);
                    return c < 0 || (c == 0 && std::strcmp(a->name, b->name) < 0);
                });
            }
        return t;
    }();
    return by_kind[static_cast<std::size_t>(k.rec) * 2 + k.area_set];
}

}  // namespace text

}  // namespace mx::cfg
