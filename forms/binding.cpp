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

constexpr std::size_t kGroupBytes = 40;

std::size_t at_of(const Place& p) { return static_cast<std::size_t>(p.at); }

// The AKA and log level are shown as signed bytes: "-56" goes back as 200.
uint8_t signed_byte_of(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const unsigned long n = ui::decimal_value(negative ? text.substr(1) : text);
    return static_cast<uint8_t>(negative ? 0x100u - (n & 0xFFu) : n);
}

bool fits(const Place& p, std::size_t size) {
    return p.held() && at_of(p) + p.size <= size &&
           (p.off_at < 0 || static_cast<std::size_t>(p.off_at) + p.size <= size);
}

// A 32-flag field shows a flag-set entry (or a 32-flag entry).
bool as_flags32(const Binding& b, const ui::Form& f) {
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
    default: return {};
    }
}

ConstBytes settings_of(const cfg::Entry& e, ConstBytes) { return section_bytes(e.section); }
MutBytes settings_of_mut(const cfg::Entry& e, MutBytes) { return section_bytes(e.section); }
ConstBytes record_of(const cfg::Entry&, ConstBytes rec) { return rec; }
MutBytes record_of_mut(const cfg::Entry&, MutBytes rec) { return rec; }

}  // namespace

// Eight "X" (must have) / "O" (must not have) / "-", flag 1 (bit 0) first.
std::string flag_set_text(uint8_t on, uint8_t off) {
    std::string s(8, '-');
    for (std::size_t i = 0; i < 8; ++i) {
        if ((on >> i) & 1) s[i] = 'X';
        else if ((off >> i) & 1) s[i] = 'O';
    }
    return s;
}

// 32 flags as states '0' / '1' (must have) / '2' (must not have): from the
// four must-have bytes at `on` and, unless `off` is negative, the four
// must-not-have bytes (state 2 wins where both are set).
std::string flag_states(ConstBytes rec, std::size_t on, long off) {
    std::string s(32, '0');
    for (std::size_t k = 0; k < 32; ++k) {
        const auto bit = static_cast<uint8_t>(1u << (k % 8));
        if (cfg::get_u8(rec, on + k / 8) & bit) s[k] = '1';
        if (off >= 0 && (cfg::get_u8(rec, static_cast<std::size_t>(off) + k / 8) & bit)) s[k] = '2';
    }
    return s;
}

void put_flag_states(MutBytes rec, std::size_t on, long off, std::string_view s) {
    uint32_t must = 0, must_not = 0;
    for (std::size_t k = 0; k < 32 && k < s.size(); ++k) {
        if (s[k] == '1') must |= 1u << k;
        else if (s[k] == '2') must_not |= 1u << k;
    }
    cfg::put_u32(rec, on, must);
    if (off >= 0) cfg::put_u32(rec, static_cast<std::size_t>(off), must_not);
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
    if (!p.held()) return {};
    return cfg::get_text(rec, at_of(p), how.bytes ? how.bytes : p.size);
}

void put_text_of(const cfg::Entry& e, MutBytes rec, const std::string& text, const How& how, bool area_set) {
    const Place& p = e.place_in(area_set);
    if (!p.held()) return;
    const std::size_t size = how.bytes ? how.bytes : p.size;
    switch (how.text) {
    case TextStore::Padded: cfg::put_text(rec, at_of(p), size, text); break;
    case TextStore::Plain: cfg::put_plain_text(rec, at_of(p), size, text); break;
    case TextStore::Filled: cfg::put_filled_text(rec, at_of(p), size, text); break;
    }
}

int Bound::add(ui::Field f, const char* key, How how) {
    const int i = add(std::move(f));
    bindings.push_back(Binding{&cfg::entry(key), i, how});
    return i;
}

int Bound::add(ui::Field f) {
    form.fields.push_back(std::move(f));
    return static_cast<int>(form.fields.size()) - 1;
}

void Bound::carry(const char* key, How how) { bindings.push_back(Binding{&cfg::entry(key), -1, how}); }

void Bound::load_settings() { load(settings_of, {}, false); }
void Bound::store_settings() { store(settings_of_mut, {}, false); }
void Bound::load_record(ConstBytes rec, bool area_set) { load(record_of, rec, area_set); }
void Bound::store_record(MutBytes rec, bool area_set) { store(record_of_mut, rec, area_set); }

void Bound::load(ConstBytes (*bytes)(const cfg::Entry&, ConstBytes), ConstBytes rec, bool area_set) {
    form.values.resize(form.fields.size());
    form.codes.resize(form.fields.size());
    carried.clear();
    for (const Binding& b : bindings) {
        const cfg::Entry& e = *b.entry;
        const Place& p = e.place_in(area_set);
        const ConstBytes r = bytes(e, rec);
        const bool held = fits(p, r.size());
        const std::size_t at = held ? at_of(p) : 0;
        std::string v;
        int code = 0;
        switch (e.kind) {
        case Kind::Text: v = held ? text_of(e, r, b.how, area_set) : std::string(); break;
        case Kind::Number: {
            const uint32_t n = held ? cfg::get_uint(r, at, p.size) : 0;
            v = b.how.signed_byte ? std::to_string(static_cast<int8_t>(n & 0xFF)) : std::to_string(n);
            break;
        }
        case Kind::YesNo: v = ui::yes_no(held && cfg::get_u8(r, at) != 0); break;
        case Kind::Bit: v = ui::yes_no(held && (cfg::get_uint(r, at, p.size) & e.mask) != 0); break;
        case Kind::Option: code = held ? cfg::get_u8(r, at) : 0; break;
        case Kind::Letter: {
            const uint8_t c = held ? cfg::get_u8(r, at) : 0;
            if (c) v.assign(1, static_cast<char>(c));
            break;
        }
        case Kind::Groups:
            if (held) {
                const ConstBytes g = cfg::field(r, at, kGroupBytes);
                std::copy(g.begin(), g.end(), ui::fe_group_flags.begin());
            }
            v = ui::group_letters(ui::fe_group_flags.data());
            break;
        case Kind::FlagSets:
            if (as_flags32(b, form))
                v = held ? flag_states(r, at, b.how.must_have ? -1 : p.off_at) : std::string(32, '0');
            else
                v = held ? flag_set_text(cfg::get_u8(r, at + b.how.set),
                                         cfg::get_u8(r, static_cast<std::size_t>(p.off_at) + b.how.set))
                         : flag_set_text(0, 0);
            break;
        case Kind::Flags32: v = held ? flag_states(r, at, -1) : std::string(32, '0'); break;
        case Kind::Users:
        case Kind::Marker:
        case Kind::Reserved: v = std::to_string(held ? cfg::get_uint(r, at, p.size) : 0); break;
        }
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

void Bound::store(MutBytes (*bytes)(const cfg::Entry&, MutBytes), MutBytes rec, bool area_set) {
    // Bit sets written whole start from 0.
    for (const Binding& b : bindings) {
        const Place& p = b.entry->place_in(area_set);
        const MutBytes r = bytes(*b.entry, rec);
        if (b.entry->kind == Kind::Bit && b.how.whole && fits(p, r.size())) cfg::put_uint(r, at_of(p), p.size, 0);
    }
    std::size_t next_carried = 0;
    for (const Binding& b : bindings) {
        const cfg::Entry& e = *b.entry;
        const Place& p = e.place_in(area_set);
        const MutBytes r = bytes(e, rec);
        static const std::string kNone;
        const std::string& v = b.field >= 0                    ? form.values[static_cast<std::size_t>(b.field)]
                               : next_carried < carried.size() ? carried[next_carried]
                                                               : kNone;
        if (b.field < 0) ++next_carried;
        if (!fits(p, r.size())) continue;
        const std::size_t at = at_of(p);
        if (b.how.zero) {
            cfg::put_uint(r, at, p.size, 0);
            continue;
        }
        switch (e.kind) {
        case Kind::Text: put_text_of(e, r, v, b.how, area_set); break;
        case Kind::Number:
            cfg::put_uint(r, at, p.size,
                          b.how.signed_byte ? signed_byte_of(v) : static_cast<uint32_t>(ui::decimal_value(v)));
            break;
        case Kind::YesNo: cfg::put_u8(r, at, ui::is_yes(v) ? 1 : 0); break;
        case Kind::Bit: {
            uint32_t bits = cfg::get_uint(r, at, p.size) & ~e.mask;
            if (ui::is_yes(v)) bits |= e.mask;
            cfg::put_uint(r, at, p.size, bits);
            break;
        }
        case Kind::Option: {
            const auto code = b.field >= 0 ? static_cast<unsigned long>(form.codes[static_cast<std::size_t>(b.field)])
                                           : ui::decimal_value(v);
            cfg::put_u8(r, at, static_cast<uint8_t>(code & 0xFF));
            break;
        }
        case Kind::Letter: cfg::put_u8(r, at, v.empty() ? 0 : static_cast<uint8_t>(v[0])); break;
        case Kind::Groups: {
            const MutBytes g = cfg::field(r, at, kGroupBytes);
            std::copy_n(ui::fe_group_flags.begin(), std::min(g.size(), ui::fe_group_flags.size()), g.begin());
            break;
        }
        case Kind::FlagSets:
            if (as_flags32(b, form)) {
                put_flag_states(r, at, b.how.must_have ? -1 : p.off_at, v);
            } else {
                uint8_t on = 0, off = 0;
                flag_set_bits(v, on, off);
                cfg::put_u8(r, at + b.how.set, on);
                cfg::put_u8(r, static_cast<std::size_t>(p.off_at) + b.how.set, off);
            }
            break;
        case Kind::Flags32: put_flag_states(r, at, -1, v); break;
        case Kind::Users:
        case Kind::Marker:
        case Kind::Reserved: break;  // written by their own code, or only as 0
        }
    }
}

}  // namespace mx::forms
