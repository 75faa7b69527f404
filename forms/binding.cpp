/*
 * Turns stored bytes into the buffers a form edits and back again, with each binding's catalogue
 * entry deciding the place and the conversion. Loading runs through buffer_of into form.values,
 * form.codes or carried, and storing runs the other way through store_buffer. The section and
 * record variants differ only in the function that hands over the bytes for an entry. The order is
 * add, load, edit, store: loading sizes the buffers from the field list, and storing indexes them
 * by field. Group fields also pass through the shared ui::fe_group_flags.
 */
#include "forms/binding.h"

#include <algorithm>
#include <cstdlib>

#include "config/config.h"
#include "ui/dialogs.h"
#include "ui/draw.h"

namespace mx::forms {

namespace {

using cfg::ConstBytes;
using cfg::Kind;
using cfg::MutBytes;
using cfg::Place;

// The AKA and log level are shown as signed bytes: "-56" goes back as 200.
uint8_t signed_byte_of(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const unsigned long n = ui::decimal_value(negative ? text.substr(1) : text);
    // Two's complement by hand: "-56" gives 256 - 56 = 200, and "-0" gives 256, which the cast
    // turns into 0. Larger numbers keep only their low byte, so "300" is stored as 44.
    return static_cast<uint8_t>(negative ? 0x100u - (n & 0xFFu) : n);
}

// A 32-flag field shows a flag-set entry (or a 32-flag entry).
bool as_flags32(const Binding& b, const ui::Form& f) {
    // A carried binding has no form field, so the index is tested first; its flag set then travels
    // in the eight-character form.
    return b.field >= 0 && f.fields[static_cast<std::size_t>(b.field)].kind == ui::Kind::Custom;
}

// The image of section 1 to 5 that holds a setting.
MutBytes section_bytes(uint8_t section) {
    switch (section) {
    case 1: return cfg::store().section1;
    case 2: return cfg::store().section2;
    case 3: return cfg::store().section3;
    case 4: return cfg::store().section4;
    case 5: return cfg::store().section5;
    // An empty range holds no place, so an entry of another section reads as zero and is skipped
    // when storing.
    default: return {};
    }
}

Bound::Sections settings_now() {
    // These are views into cfg::store(), so storing through them changes the images directly.
    return {section_bytes(1), section_bytes(2), section_bytes(3), section_bytes(4), section_bytes(5)};
}
MutBytes section_in(const Bound::Sections& s, uint8_t section) {
    return section >= 1 && section <= s.size() ? s[section - 1u] : MutBytes{};
}

}  // namespace

// Eight "X" (must have) / "O" (must not have) / "-", flag 1 (bit 0) first.
std::string flag_set_text(uint8_t on, uint8_t off) {
    std::string s(8, '-');
    for (std::size_t i = 0; i < 8; ++i) {
        // The must-have bit is tested first and wins: on 0x05 with off 0x06 gives "XOX-----", as
        // bit 2 is set in both.
        if ((on >> i) & 1) s[i] = 'X';
        else if ((off >> i) & 1) s[i] = 'O';
    }
    return s;
}

namespace {

// 32 flags as states '0' / '1' (must have) / '2' (must not have); state 2
// wins where both are set.
std::string states_of(cfg::Flags f) {
    std::string s(32, '0');
    for (std::size_t k = 0; k < 32; ++k) {
        if ((f.on >> k) & 1) s[k] = '1';
        // A separate test, not an else, so that it overwrites the '1' where both bits are set.
        if ((f.off >> k) & 1) s[k] = '2';
    }
    return s;
}

cfg::Flags flags_of_states(std::string_view s) {
    cfg::Flags f;
    // Flags past the end of a short string stay clear. Each state sets at most one of the two
    // bits, so a flag that had both comes back as must-not-have only.
    for (std::size_t k = 0; k < 32 && k < s.size(); ++k) {
        if (s[k] == '1') f.on |= 1u << k;
        else if (s[k] == '2') f.off |= 1u << k;
    }
    return f;
}

// A flag-set entry at `on` (and `off` unless negative) for the codec.
const cfg::Entry& flag_sets_entry() { return cfg::entry("ra.read_flags"); }
Place flag_place(std::size_t on, long off) {
    return Place{static_cast<int32_t>(on), 4, 0, static_cast<int32_t>(off < 0 ? -1 : off)};
}

// A binding's edit buffer from its field's bytes (`held`: the record holds
// the field; `r` is then empty and every value reads as 0); an option's
// code goes to `code`.
std::string buffer_of(const Binding& b, const ui::Form& form, const Place& p, ConstBytes r, bool held, int& code) {
    const cfg::Entry& e = *b.entry;
    switch (e.kind) {
    case Kind::Text: return cfg::text_of(p, r, b.how.bytes);
    case Kind::Number: {
        const uint32_t n = cfg::number_of(p, r);
        // Only the low byte counts for the signed form: a stored 200 is shown as "-56".
        return b.how.signed_byte ? std::to_string(static_cast<int8_t>(n & 0xFF)) : std::to_string(n);
    }
    case Kind::YesNo:
    case Kind::Bit: return ui::yes_no(cfg::yes_of(e, p, r));
    case Kind::Option: code = cfg::code_of(p, r); return std::to_string(code);
    case Kind::Letter: {
        const uint8_t c = cfg::letter_of(p, r);
        return c ? std::string(1, static_cast<char>(c)) : std::string();
    }
    case Kind::Groups:
        // The field shows the groups of ui::fe_group_flags.
        if (held) ui::fe_group_flags = cfg::groups_of(p, r);
        // The letters are only for display; store_buffer takes the groups from ui::fe_group_flags,
        // not from this text.
        return ui::group_letters(ui::fe_group_flags.data());
    case Kind::FlagSets: {
        const cfg::Flags f = cfg::flags_of(e, p, r);
        // With must_have the other half is passed as 0, so state '2' never appears for flags this
        // field does not write.
        if (as_flags32(b, form)) return states_of({f.on, b.how.must_have ? 0 : f.off});
        // Each set is one byte of the 32 flags: set 2 (C) takes bits 16 to 23.
        return flag_set_text(static_cast<uint8_t>(f.on >> (8 * b.how.set)),
                             static_cast<uint8_t>(f.off >> (8 * b.how.set)));
    }
    case Kind::Flags32: return states_of(cfg::flags_of(e, p, r));
    case Kind::Users:
    case Kind::Marker:
    case Kind::Reserved: return std::to_string(cfg::number_of(p, r));
    }
    return {};
}

// A binding's edit buffer back into its field's bytes.
void store_buffer(const Binding& b, const ui::Form& form, const Place& p, MutBytes r, const std::string& v) {
    const cfg::Entry& e = *b.entry;
    switch (e.kind) {
    case Kind::Text: cfg::put_text(p, r, v, cfg::TextPut{b.how.text, b.how.bytes}); break;
    case Kind::Number:
        cfg::put_number(p, r, b.how.signed_byte ? signed_byte_of(v) : static_cast<uint32_t>(ui::decimal_value(v)));
        break;
    case Kind::YesNo:
    case Kind::Bit: cfg::put_yes(e, p, r, ui::is_yes(v)); break;
    case Kind::Option: {
        // A shown option keeps its code in form.codes; a carried one has no slot there, so its
        // code is read back from the decimal text.
        const auto code = b.field >= 0 ? static_cast<unsigned long>(form.codes[static_cast<std::size_t>(b.field)])
                                       : ui::decimal_value(v);
        cfg::put_code(p, r, static_cast<uint8_t>(code & 0xFF));
        break;
    }
    case Kind::Letter: cfg::put_letter(p, r, v.empty() ? 0 : static_cast<uint8_t>(v[0])); break;
    // The buffer text is ignored here. The flags are one shared set, so loading another group
    // field before this store would replace what gets written.
    case Kind::Groups: cfg::put_groups(p, r, ui::fe_group_flags); break;
    case Kind::FlagSets:
        if (as_flags32(b, form)) {
            cfg::put_flags(e, p, r, flags_of_states(v), b.how.must_have);
        } else {
            uint8_t on = 0, off = 0;
            // Characters other than capital X and O leave both bits clear, so '-' makes the flag
            // neutral.
            flag_set_bits(v, on, off);
            cfg::put_flag_set(p, r, b.how.set, on, off);
        }
        break;
    case Kind::Flags32: cfg::put_flags(e, p, r, flags_of_states(v)); break;
    case Kind::Users:
    case Kind::Marker:
    case Kind::Reserved: break;  // written by their own code, or only as 0
    }
}

}  // namespace

std::string flag_states(ConstBytes rec, std::size_t on, long off) {
    // The check covers both the must-have and the must-not-have bytes, so a record too short for
    // them yields 32 neutral states.
    if (!cfg::place_fits(flag_place(on, off), rec.size())) return std::string(32, '0');
    return states_of(cfg::flags_of(flag_sets_entry(), flag_place(on, off), rec));
}

void put_flag_states(MutBytes rec, std::size_t on, long off, std::string_view s) {
    if (!cfg::place_fits(flag_place(on, off), rec.size())) return;
    cfg::put_flags(flag_sets_entry(), flag_place(on, off), rec, flags_of_states(s));
}

void flag_set_bits(std::string_view v, uint8_t& on, uint8_t& off) {
    on = 0;
    off = 0;
    for (std::size_t k = 0; k < 8 && k < v.size(); ++k) {
        if (v[k] == 'X') on = static_cast<uint8_t>(on | 1u << k);
        if (v[k] == 'O') off = static_cast<uint8_t>(off | 1u << k);
    }
}

std::string text_of(const cfg::Entry& e, ConstBytes rec, const How& how, bool area_set) {
    const Place& p = e.place_in(area_set);
    // An area set can lack the field altogether; the place is then not held and must not be used
    // to reach into the record.
    if (!p.held()) return {};
    return cfg::text_of(p, rec, how.bytes);
}

void put_text_of(const cfg::Entry& e, MutBytes rec, const std::string& text, const How& how, bool area_set) {
    const Place& p = e.place_in(area_set);
    if (!p.held()) return;
    cfg::put_text(p, rec, text, cfg::TextPut{how.text, how.bytes});
}

int Bound::add(ui::Field f, const char* key, How how) {
    const cfg::Entry& e = cfg::entry(key);
    // Choices given by the caller are kept. This has to come before the field is moved into the
    // form below.
    if (f.kind == ui::Kind::Option && f.choices.empty()) {
        const auto texts = cfg::option_texts(board ? board : e.prefix, e);
        f.choices.assign(texts.begin(), texts.end());
    }
    const int i = add(std::move(f));
    // The binding keeps a pointer to the catalogue entry and the index of the field, so fields
    // must not be removed or reordered afterwards.
    bindings.push_back(Binding{&e, i, how});
    return i;
}

int Bound::add(ui::Field f) {
    form.fields.push_back(std::move(f));
    return static_cast<int>(form.fields.size()) - 1;
}

void Bound::carry(const char* key, How how) { bindings.push_back(Binding{&cfg::entry(key), -1, how}); }

void Bound::load_settings() { load_sections(settings_now()); }
void Bound::store_settings() { store_sections(settings_now()); }
void Bound::load_sections(const Sections& s) {
    load([&s](const cfg::Entry& e) { return ConstBytes(section_in(s, e.section)); }, false);
}
void Bound::store_sections(const Sections& s) {
    store([&s](const cfg::Entry& e) { return section_in(s, e.section); }, false);
}
void Bound::load_record(ConstBytes rec, bool area_set) {
    // The entry is ignored: every binding of a record form reads from this same record.
    load([rec](const cfg::Entry&) { return rec; }, area_set);
}
void Bound::store_record(MutBytes rec, bool area_set) {
    store([rec](const cfg::Entry&) { return rec; }, area_set);
}

void Bound::load(const std::function<ConstBytes(const cfg::Entry&)>& bytes, bool area_set) {
    // Sized on each load, so fields added since the last one get their slots before the loop
    // indexes them.
    form.values.resize(form.fields.size());
    form.codes.resize(form.fields.size());
    // Without this a second load would append after the old values, and storing would write the
    // stale ones.
    carried.clear();
    for (const Binding& b : bindings) {
        const cfg::Entry& e = *b.entry;
        const Place& p = e.place_in(area_set);
        const ConstBytes r = bytes(e);
        // A field the record does not hold reads as all zero.
        const bool held = cfg::place_fits(p, r.size());
        int code = 0;
        std::string v = buffer_of(b, form, p, held ? r : ConstBytes{}, held, code);
        if (b.field < 0) {
            if (e.kind == Kind::Option) v = std::to_string(code);
            carried.push_back(std::move(v));
            continue;
        }
        const auto i = static_cast<std::size_t>(b.field);
        if (e.kind == Kind::Option) form.codes[i] = code;
        else form.values[i] = std::move(v);
    }
}

void Bound::store(const std::function<MutBytes(const cfg::Entry&)>& bytes, bool area_set) {
    // Bit sets written whole start from 0.
    for (const Binding& b : bindings) {
        const Place& p = b.entry->place_in(area_set);
        const MutBytes r = bytes(*b.entry);
        // This needs its own pass before any bit is written. If bits 0 and 3 of one byte were each
        // cleared and set in turn, clearing for the second would wipe out the first.
        if (b.entry->kind == Kind::Bit && b.how.whole && cfg::place_fits(p, r.size())) cfg::put_number(p, r, 0);
    }
    std::size_t next_carried = 0;
    for (const Binding& b : bindings) {
        const cfg::Entry& e = *b.entry;
        const Place& p = e.place_in(area_set);
        const MutBytes r = bytes(e);
        static const std::string kNone;
        // Carried values are matched by position alone, so bindings must keep their order between
        // load and store. With nothing loaded, an empty buffer stands in.
        const std::string& v = b.field >= 0                    ? form.values[static_cast<std::size_t>(b.field)]
                               : next_carried < carried.size() ? carried[next_carried]
                                                               : kNone;
        // Counted before the skip below, because load also pushed a value for a field the record
        // does not hold; otherwise later carried values would shift to the wrong binding.
        if (b.field < 0) ++next_carried;
        if (!cfg::place_fits(p, r.size())) continue;
        if (b.how.zero) cfg::put_number(p, r, 0);
        else store_buffer(b, form, p, r, v);
    }
}

}  // namespace mx::forms
