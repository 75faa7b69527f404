#include "config/catalogue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mx::cfg {

namespace {

// ---- Option texts ----------------------------------------------------------

constexpr const char* kSortBy[] = {"Group", "AreaTag", "Description", "Conference-number", "Boardnumber"};
constexpr const char* kSources[] = {"Areacomment", "Areatag", "Areamixed"};
constexpr const char* kMsgHandling[] = {"First", "Last", "Keep", "Delete"};
constexpr const char* kPassive[] = {"None", "Areas", "Nodes", "Both"};
constexpr const char* kLinkWarning[] = {"None", "One", "Two", "Both"};
constexpr const char* kListSort[] = {"Don't sort", "Description", "Areatag", "Boardnumber", "Group", "Conference"};
constexpr const char* kRaTypes[] = {"Normal", "Internet", "Newsgroup"};
constexpr const char* kRaStatus[] = {"Pvt/Pub", "Private", "Public", "Read-Only", "No reply"};
constexpr const char* kRaUsers[] = {"Real names only", "Aliases only", "Pick an alias"};
constexpr const char* kSbbsStatus[] = {"Public", "ReadOnly", "Both", "Private"};

// ---- Table builders --------------------------------------------------------

constexpr Place at(int32_t offset, uint16_t size, uint32_t max = 0) { return Place{offset, size, max, -1}; }
constexpr Place flags_at(int32_t on, int32_t off) { return Place{on, 4, 0, off}; }
constexpr Place kNone{};

Entry single(const char* prefix, const char* name, const char* label, uint8_t section, Kind kind, Place p) {
    return Entry{.prefix = prefix, .name = name, .label = label, .section = section, .rec = Rec::Single,
                 .kind = kind, .place = p};
}

Entry with_text(Entry e, const char* allowed, uint8_t options, uint8_t typed, bool required) {
    e.allowed = allowed;
    e.options = options;
    e.typed = typed;
    e.required = required;
    return e;
}

template <std::size_t N>
Entry with_choices(Entry e, const char* const (&choices)[N], uint8_t codes = N) {
    e.choices = std::span<const char* const>(choices, N);
    e.codes = codes;
    return e;
}

Entry with_mask(Entry e, uint32_t mask) {
    e.mask = mask;
    return e;
}

Entry record(const char* prefix, const char* name, const char* label, Rec rec, Kind kind, Place p) {
    const uint8_t section = rec == Rec::SpecialBoard ? 6 : rec == Rec::AreaList ? 7 : 8;
    return Entry{.prefix = prefix, .name = name, .label = label, .section = section, .rec = rec,
                 .kind = kind, .place = p};
}

Entry set_field(const char* board, const char* name, const char* label, Kind kind, Place group, Place area) {
    Entry e = record(board, name, label, Rec::Set, kind, group);
    e.area = area;
    return e;
}

constexpr uint8_t kAsTyped = edit::AnyChar;
constexpr uint8_t kUpperNoBlanks = edit::AnyChar | edit::Upper | edit::NoBlanks;

std::vector<Entry> build() {
    std::vector<Entry> t;
    auto add = [&t](Entry e) { t.push_back(e); };

    // ---- Section 1: the dead-area tool, the operator's name -------------
    add(single("file", "format_marker", "", 1, Kind::Marker, at(0, 2)));
    auto days = [](const char* name, const char* label, int32_t offset) {
        return with_text(single("brisko", name, label, 1, Kind::Text, at(offset, 4)), charset::BlankDigits, 0, 2, true);
    };
    auto file_name = [](const char* name, const char* label, int32_t offset) {
        return with_text(single("brisko", name, label, 1, Kind::Text, at(offset, 14)), charset::FileName,
                         edit::Upper | edit::NoBlanks, 12, false);
    };
    add(days("days_before_notify", "Days before notify :", 2));
    add(days("days_before_areafix", "Days before AreaFix:", 6));
    add(file_name("exclude_file", "Exclude-File  :", 10));
    add(file_name("information", "Information   :", 24));
    add(file_name("ascii_list", "ASCII-List    :", 38));
    add(file_name("verbose_list", "Verbose List  :", 52));
    add(file_name("new_echo_list", "New-Echo-List :", 66));
    // Shown by the system form (24 characters) and the dead-area form (29).
    add(with_text(single("system", "name", "Name    :", 1, Kind::Text, at(81, 35)), charset::Name, 0, 29, true));
    add(single("brisko", "exclude", "Exclude:", 1, Kind::Groups, at(116, 40)));
    add(single("brisko", "write_pkt", "Write PKT     :", 1, Kind::YesNo, at(156, 1)));
    add(file_name("information_header", "Header :", 157));
    add(file_name("verbose_list_header", "Header :", 171));
    add(file_name("new_echo_list_header", "Header :", 185));

    // ---- Section 2: the mailer's folder file ------------------------------
    add(with_choices(single("mailer", "sort_by", "Sort by        :", 2, Kind::Option, at(0, 1)), kSortBy));
    add(with_choices(single("mailer", "description", "Description    :", 2, Kind::Option, at(1, 1)), kSources));
    add(with_choices(single("mailer", "msg_handling", "*.MSG-Handling :", 2, Kind::Option, at(2, 1)), kMsgHandling));
    add(single("mailer", "backup", "Backup:", 2, Kind::YesNo, at(4, 1)));
    add(single("mailer", "aka_matching", "Aka-Matching   :", 2, Kind::YesNo, at(5, 1)));

    // ---- Section 3: system settings --------------------------------------
    add(single("system", "sound", "Sound:", 3, Kind::YesNo, at(0, 1)));
    add(single("system", "loglevel", "Loglevel:", 3, Kind::Number, at(1, 1, 4)));
    add(with_text(single("system", "logname", "Logname :", 3, Kind::Text, at(3, 31)), nullptr,
                  edit::AnyChar | edit::NoBlanks, 24, true));
    // A text the system form reads and writes back without showing it.
    add(with_text(single("system", "kept_text", "", 3, Kind::Text, at(124, 31)), nullptr, kAsTyped, 30, false));

    // ---- Section 4: general settings of the boards -----------------------
    add(single("bbs", "import_dupeboard", "Import Dupeboard:", 4, Kind::YesNo, at(1, 1)));
    add(single("bbs", "badmail_board", "Badmail-Board:", 4, Kind::YesNo, at(2, 1)));
    add(single("bbs", "purging_msgs", "Purging   #Msgs:", 4, Kind::YesNo, at(3, 1)));
    add(single("bbs", "security_read", "Security   Read:", 4, Kind::YesNo, at(4, 1)));
    add(single("bbs", "security_write", "Write:", 4, Kind::YesNo, at(6, 1)));
    add(single("bbs", "purging_rcvd_days", " #Rcvd Days:", 4, Kind::YesNo, at(7, 1)));
    add(single("bbs", "purging_days", " #Days:", 4, Kind::YesNo, at(8, 1)));
    add(with_mask(single("bbs", "create_messages_file", "Create Messages-File:", 4, Kind::Bit, at(9, 2)), 0x0001));
    add(with_mask(single("bbs", "use_qwk_mode", "Use QWK-Mode :", 4, Kind::Bit, at(9, 2)), 0x0002));

    // ---- Section 5: netmail reports ---------------------------------------
    add(with_choices(single("netmail", "create_lists_of_passive", "Create lists of passive :", 5, Kind::Option, at(0, 1)),
                     kPassive));
    add(single("netmail", "areas_without_description", "Areas w/o description   :", 5, Kind::YesNo, at(1, 1)));
    add(with_mask(single("netmail", "squish", "Squish:", 5, Kind::Bit, at(2, 1)), 0x01));
    add(with_mask(single("netmail", "jam", "JAM:", 5, Kind::Bit, at(2, 1)), 0x02));
    add(with_mask(single("netmail", "passthrough", "Passthrough:", 5, Kind::Bit, at(2, 1)), 0x04));
    add(with_mask(single("netmail", "sdm", "SDM:", 5, Kind::Bit, at(2, 1)), 0x08));
    add(with_mask(single("netmail", "error_log", "Error Log   :", 5, Kind::Bit, at(3, 1)), 0x01));
    add(with_mask(single("netmail", "empty", "      Empty:", 5, Kind::Bit, at(3, 1)), 0x02));
    add(single("netmail", "local", "      Local:", 5, Kind::YesNo, at(4, 1)));
    add(with_choices(single("netmail", "link_warning", "Link Warning:", 5, Kind::Option, at(5, 1)), kLinkWarning));
    // Two digits, no range check beyond them.
    add(single("netmail", "aka", "Aka to use   :", 5, Kind::Number, at(6, 1, 99)));
    add(with_text(single("netmail", "area", "Area         :", 5, Kind::Text, at(7, 60)), nullptr, kUpperNoBlanks, 30,
                  false));

    // ---- Section 6: special boards ------------------------------------------
    add(with_mask(record("mailer.board", "users", "User-Access", Rec::SpecialBoard, Kind::Users, at(8, 4)), 0x3FF));
    {
        Entry name = with_text(record("mailer.board", "name", "", Rec::SpecialBoard, Kind::Text, at(12, 42)), nullptr,
                               kUpperNoBlanks, 39, false);
        name.empty_as = "Unused";   // a cleared name frees the board
        add(name);
    }

    // ---- Section 7: area lists ----------------------------------------------
    auto list_text = [](const char* name, const char* label, int32_t offset, uint16_t size, uint8_t options,
                        uint8_t typed, bool required) {
        return with_text(record("arealist", name, label, Rec::AreaList, Kind::Text, at(offset, size)), nullptr,
                         options, typed, required);
    };
    auto list_flag = [](const char* name, const char* label, uint32_t mask) {
        return with_mask(record("arealist", name, label, Rec::AreaList, Kind::Bit, at(440, 2)), mask);
    };
    auto security = [](const char* name, const char* label, int32_t offset) {
        return record("arealist", name, label, Rec::AreaList, Kind::Number, at(offset, 2, 65535));
    };
    add(list_text("comment", "Comment    :", 0, 60, kAsTyped, 55, true));
    add(list_text("path_name", "Path & name:", 60, 60, kUpperNoBlanks, 55, true));
    add(list_text("header_file", "Header-file:", 120, 60, kUpperNoBlanks, 55, false));
    add(list_text("footer_file", "Footer-File:", 180, 60, kUpperNoBlanks, 55, false));
    add(list_text("listformat", "Listformat :", 240, 80, kAsTyped, 68, true));
    add(list_text("group_file", "Group-File :", 320, 60, kUpperNoBlanks, 55, false));
    add(list_text("group_text", "Group-Text :", 380, 60, kAsTyped, 55, false));
    add(list_flag("pt", "PT:", 0x001));
    add(list_flag("passive", "Passive:", 0x002));
    add(list_flag("local", "Local:", 0x004));
    add(list_flag("squish", "Squish:", 0x008));
    add(list_flag("jam", "JAM:", 0x010));
    add(list_flag("sdm", "SDM:", 0x020));
    add(list_flag("qbbs", "QBBS:", 0x040));
    add(list_flag("zoneinfo", "Zoneinfo:", 0x080));
    add(list_flag("pointinfo", "Pointinfo:", 0x100));
    add(list_flag("include_points", "Include Points:", 0x200));
    add(list_flag("creation", "Creation:", 0x400));
    add(security("min_rsec", "Min RSec:", 442));
    add(security("min_wsec", "Min WSec:", 444));
    add(security("max_rsec", "Max RSec:", 446));
    add(security("max_wsec", "Max WSec:", 448));
    add(with_choices(record("arealist", "sort_by", "Sort by:", Rec::AreaList, Kind::Option, at(450, 1)), kListSort));
    add(record("arealist", "include_groups", "Include groups:", Rec::AreaList, Kind::Groups, at(451, 40)));

    // ---- Sections 8 and 9: group and area sets --------------------------------
    // Widths: comments are typed up to 58 characters (WME), area tags up to 49
    // and kept as typed (SuperBBS); security levels up to 65535 (ProBoard);
    // purge days up to 255 in a group set and 999 in an area set (ProBoard).
    add(with_text(set_field("ra", "comment", "Comment for this set:", Kind::Text, at(0, 60), kNone), nullptr, kAsTyped,
                  58, true));
    add(with_text(set_field("ra", "areatag", "AreaTag:", Kind::Text, kNone, at(0, 50)), nullptr, kAsTyped, 49, true));
    add(set_field("ra", "days_rcvd", "Days rcvd:", Kind::Number, at(60, 1, 255), at(50, 2, 999)));
    add(set_field("ra", "days_old", "Days old :", Kind::Number, at(61, 1, 255), at(52, 2, 999)));
    add(set_field("ra", "max_msgs", "Max msgs :", Kind::Number, at(62, 2, 65535), at(54, 2, 65535)));
    auto option_bit = [](const char* board, const char* name, const char* label, uint32_t mask) {
        return with_mask(set_field(board, name, label, Kind::Bit, at(64, 1), at(56, 1)), mask);
    };
    add(option_bit("ra", "echoinfo", "Echoinfo :", 0x01));
    add(option_bit("ra", "combined", "Combined :", 0x02));
    add(option_bit("ra", "attaches", "Attaches :", 0x04));
    add(option_bit("sbbs", "allow_taglines", "Allow taglines :", 0x08));
    add(option_bit("ra", "softcrs", "SoftCRs  :", 0x10));
    add(option_bit("sbbs", "8bit_7bit", "8Bit -> 7Bit   :", 0x20));
    add(option_bit("ra", "deletes", "Deletes  :", 0x40));
    add(with_mask(set_field("ra", "all_groups", "AllGroups:", Kind::Bit, at(65, 1), at(57, 1)), 0x01));
    add(with_mask(set_field("ra", "fe_origin", "FE-Origin:", Kind::Bit, at(65, 1), at(57, 1)), 0x02));
    add(set_field("ra", "read_security", "Read Security  :", Kind::Number, at(66, 2, 65535), at(58, 2, 65535)));
    add(set_field("ra", "read_flags", "A-Flag :", Kind::FlagSets, flags_at(68, 72), flags_at(60, 64)));
    add(set_field("ra", "write_security", "Write Security :", Kind::Number, at(76, 2, 65535), at(68, 2, 65535)));
    add(set_field("ra", "write_flags", "A-Flag :", Kind::FlagSets, flags_at(78, 82), flags_at(70, 74)));
    add(set_field("wme", "sec_goto", "Sec Goto   :", Kind::Number, at(86, 2, 9999), kNone));
    add(set_field("wme", "flags_goto", "Flags Goto :", Kind::Flags32, at(88, 4), kNone));
    add(set_field("ra", "sysop_security", "Sysop Security :", Kind::Number, at(92, 2, 65535), at(84, 2, 65535)));
    add(set_field("ra", "sysop_flags", "A-Flag :", Kind::FlagSets, flags_at(94, 98), flags_at(86, 90)));
    add(with_choices(set_field("sbbs", "status", "Status         :", Kind::Option, at(112, 1), at(104, 1)), kSbbsStatus));
    add(with_choices(set_field("ra", "description_to_use", "Description to use  :", Kind::Option, at(114, 1),
                               at(105, 1)),
                     kSources));
    add(set_field("ra", "group", "Group    :", Kind::Number, at(116, 2, 65535), at(106, 2, 65535)));
    add(set_field("ra", "altgroup1", "AltGroup1:", Kind::Number, at(118, 2, 65535), at(108, 2, 65535)));
    add(set_field("ra", "altgroup2", "AltGroup2:", Kind::Number, at(120, 2, 65535), at(110, 2, 65535)));
    add(set_field("ra", "altgroup3", "AltGroup3:", Kind::Number, at(122, 2, 65535), at(112, 2, 65535)));
    add(with_text(set_field("wme", "alias_file", "Alias File:", Kind::Text, at(124, 59), kNone), nullptr, kAsTyped,
                  38, false));
    add(with_text(set_field("pb", "sysop", "Sysop        :", Kind::Text, at(183, 81), at(116, 76)), nullptr, kAsTyped,
                  36, false));
    add(set_field("ra", "net_reply", "Net-Reply:", Kind::Number, at(264, 2, 65535), at(192, 2, 65535)));
    add(with_choices(set_field("pb", "qwk_area_name", "QWK Area Name:", Kind::Option, at(266, 1), at(114, 1)), kSources));
    add(with_choices(set_field("pb", "echomail_tag", "EchoMail Tag :", Kind::Option, at(267, 1), at(194, 1)), kSources));
    add(set_field("ra", "age", "Age      :", Kind::Number, at(268, 1, 99), at(254, 1, 99)));
    add(with_choices(set_field("ra", "status", "Status   :", Kind::Option, at(269, 1), at(256, 1)), kRaStatus));
    add(set_field("sbbs", "group", "Group          :", Kind::Letter, at(271, 1), at(255, 1)));
    // SuperBBS has a fourth way of handling aliases ("Alias/Name").
    // The byte after the SuperBBS group that ProBoard and WME clear.
    add(set_field("ra", "reserved", "", Kind::Reserved, at(274, 1), at(259, 1)));
    add(with_choices(set_field("ra", "users", "Users    :", Kind::Option, at(275, 1), at(260, 1)), kRaUsers, 4));
    add(set_field("ra", "valid_for_fe_groups", "Valid for FE-Groups:", Kind::Groups, at(276, 40), kNone));
    add(set_field("ra", "start_at", "Start at#:", Kind::Number, at(532, 2, 65535), at(302, 2, 65535)));
    add(with_choices(set_field("ra", "type", "Type     :", Kind::Option, at(534, 1), at(304, 1)), kRaTypes));
    return t;
}

const std::vector<Entry>& table() {
    static const std::vector<Entry> t = build();
    return t;
}

// ---- Value helpers -----------------------------------------------------------

bool is_ascii_letter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(uint8_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(uint8_t c) { return is_ascii_letter(c) || is_ascii_digit(c); }
uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c; }

// The character flag k (0 to 31) stands for: "A".."Z", "1".."6".
char flag_char(int k) { return k < 26 ? static_cast<char>('A' + k) : static_cast<char>('1' + (k - 26)); }

// Flags and users as one character per bit: `set_char(k)` where bit k is
// set, "-" where it is not.
template <class SetChar>
std::string position_text(uint32_t bits, std::size_t n, SetChar set_char) {
    std::string s;
    for (std::size_t k = 0; k < n; ++k) s.push_back((bits >> k) & 1 ? set_char(k) : '-');
    return s;
}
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

bool parse_decimal(std::string_view s, uint32_t& v) {
    if (s.empty() || s.size() > 9) return false;
    v = 0;
    for (char c : s) {
        if (!is_ascii_digit(static_cast<uint8_t>(c))) return false;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

bool in_set(const char* set, uint8_t c) {
    return c != 0 && std::strchr(set, static_cast<char>(c)) != nullptr;
}

// Why a stored or given text would not pass the form; "" when it would.
// `strict` also refuses what the form would only store differently (lower
// case in an upper-case field, an empty text where one is required).
std::string text_problem(const Entry& e, std::string_view s, bool strict) {
    const bool filter = e.allowed && !(e.options & edit::AnyChar);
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

uint32_t field_mask(uint16_t size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1; }

bool fits(const Place& p, ConstBytes rec) {
    return p.held() && static_cast<std::size_t>(p.at) + p.size <= rec.size() &&
           (p.off_at < 0 || static_cast<std::size_t>(p.off_at) + p.size <= rec.size());
}

}  // namespace

std::span<const Entry> catalogue() { return table(); }

const Entry* find_entry(std::string_view key) {
    for (const Entry& e : table()) {
        const std::size_t n = std::strlen(e.prefix);
        if (key.size() == n + 1 + std::strlen(e.name) && key.substr(0, n) == e.prefix && key[n] == '.' &&
            key.substr(n + 1) == e.name)
            return &e;
    }
    return nullptr;
}

const Entry& entry(std::string_view key) {
    const Entry* e = find_entry(key);
    if (!e) std::abort();
    return *e;
}

std::string entry_key(const Entry& e, unsigned record, bool area_set) {
    std::string k = e.prefix;
    switch (e.rec) {
    case Rec::Single: break;
    case Rec::Set: k += area_set ? ".area" : ".group"; [[fallthrough]];
    case Rec::SpecialBoard:
    case Rec::AreaList:
        k.push_back('[');
        k.append(std::to_string(record));
        k.push_back(']');
        break;
    }
    k.push_back('.');
    k.append(e.name);
    return k;
}

std::optional<Rendered> render_value(const Entry& e, const Place& p, ConstBytes rec) {
    if (!fits(p, rec)) return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(p.at);
    switch (e.kind) {
    case Kind::Text: {
        const std::string s = get_text(rec, at, p.size);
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
    case Kind::Bit: return Rendered{(get_uint(rec, at, p.size) & e.mask) ? "Y" : "N"};
    case Kind::Option: {
        const uint8_t c = get_u8(rec, at);
        if (c < e.choices.size()) return Rendered{e.choices[c], true};
        if (c < e.codes) return Rendered{std::to_string(c)};
        return std::nullopt;
    }
    case Kind::FlagSets: {
        std::string s;
        for (std::size_t set = 0; set < 4; ++set) {
            const uint8_t on = get_u8(rec, at + set), off = get_u8(rec, static_cast<std::size_t>(p.off_at) + set);
            if (on & off) return std::nullopt;
            if (set) s.push_back(' ');
            for (int i = 0; i < 8; ++i) s.push_back((on >> i) & 1 ? 'X' : (off >> i) & 1 ? 'O' : '-');
        }
        return Rendered{s, true};
    }
    case Kind::Flags32: return Rendered{position_text(get_u32(rec, at), 32, flag_at), true};
    case Kind::Groups: {
        std::string s;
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
        if (a == 1 && b == 20) return Rendered{"Y"};
        if (a == 0 && b == 0) return Rendered{"N"};
        return std::nullopt;
    }
    }
    return std::nullopt;
}

bool apply_value(const Entry& e, const Place& p, std::string_view value, MutBytes rec, std::string& why) {
    if (!fits(p, rec)) {
        why = "the field lies past the end of the file";
        return false;
    }
    const std::size_t at = static_cast<std::size_t>(p.at);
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
        if (s.find('\0') != std::string::npos) {
            why = "a text cannot hold a NUL byte";
            return false;
        }
        if (s.empty() && e.empty_as) {
            put_text(rec, at, p.size, e.empty_as);   // as the form stores a cleared text
            return true;
        }
        if (e.required && s.empty()) {
            why = "must not be empty";
            return false;
        }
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
        uint32_t v = get_uint(rec, at, p.size) & ~e.mask;
        if (yes) v |= e.mask;
        put_uint(rec, at, p.size, v & field_mask(p.size));
        return true;
    }
    case Kind::Option: {
        uint32_t code = 0;
        const std::string t = trimmed(value);
        if (parse_decimal(t, code)) {
            if (code >= e.codes) {
                why = "code " + std::to_string(code) + " is beyond the list (0 to " + std::to_string(e.codes - 1) + ")";
                return false;
            }
        } else {
            auto it = std::find_if(e.choices.begin(), e.choices.end(),
                                   [&t](const char* c) { return same_text(c, t); });
            if (it == e.choices.end()) {
                why = "must be one of";
                for (std::size_t i = 0; i < e.choices.size(); ++i)
                    why += std::string(i ? ", \"" : " \"") + e.choices[i] + "\"";
                why += " or a code from 0 to " + std::to_string(e.codes - 1);
                return false;
            }
            code = static_cast<uint32_t>(it - e.choices.begin());
        }
        put_u8(rec, at, static_cast<uint8_t>(code));
        return true;
    }
    case Kind::FlagSets: {
        std::string s;
        for (char c : value)
            if (c != ' ') s.push_back(c);
        uint32_t on = 0, off = 0;
        bool ok = s.size() == 32;
        for (std::size_t k = 0; ok && k < 32; ++k) {
            const uint8_t c = upper(static_cast<uint8_t>(s[k]));
            if (c == 'X') on |= 1u << k;
            else if (c == 'O') off |= 1u << k;
            else if (c != '-') ok = false;
        }
        if (!ok) {
            why = "must be four flag sets A to D of eight X, O or - each";
            return false;
        }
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
    switch (k.rec) {
    case Rec::SpecialBoard: return entry("mailer.board.name");
    case Rec::AreaList: return entry("arealist.comment");
    case Rec::Set: return entry(k.area_set ? "ra.areatag" : "ra.comment");
    case Rec::Single: break;
    }
    std::abort();
}

namespace {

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
    if (len > name_size) return say(why, "its name is longer than " + std::to_string(name_size) + " characters");
    const std::string name = get_text(rec, name_at, name_size);
    if (same_text(name, "unused")) return say(why, "its name is \"" + name + "\"");
    if (!name.empty()) {
        const auto c = static_cast<uint8_t>(name[0]);
        if (!(is_ascii_alnum(c) || c == '(' || c == ' ')) return say(why, "its name starts with " + show_char(c));
    }
    if (const uint8_t v = get_u8(rec, at_of(entry("ra.description_to_use"), area_set)); v >= 3)
        return say(why, "its description source is code " + std::to_string(v));
    if (const uint8_t v = get_u8(rec, at_of(entry("ra.all_groups"), area_set)); v >= 4)
        return say(why, "its common bits are " + std::to_string(v));
    return false;
}

bool area_list_damaged_(ConstBytes rec, std::string* why) {
    const Place& comment = entry("arealist.comment").place;
    const std::size_t at = static_cast<std::size_t>(comment.at);
    if (get_text(rec, at, comment.size) == "Unused") return say(why, "its comment is \"Unused\"");
    const uint8_t first = get_u8(rec, at);
    if (!(is_ascii_alnum(first) || first == ' ' || first == 0))
        return say(why, "its comment starts with " + show_char(first));
    const auto sort = static_cast<int8_t>(get_u8(rec, at_of(entry("arealist.sort_by"), false)));
    if (sort < 0 || sort > 5) return say(why, "its sort order is code " + std::to_string(sort));
    return false;
}

}  // namespace

bool record_damaged(const RecordKind& k, ConstBytes rec, std::string* why) {
    switch (k.rec) {
    case Rec::Set: return set_damaged(rec, k.area_set, why);
    case Rec::AreaList: return area_list_damaged_(rec, why);
    case Rec::SpecialBoard:
    case Rec::Single: return false;
    }
    return false;
}

bool record_in_use(const RecordKind& k, ConstBytes rec) {
    if (k.rec == Rec::Single) return true;
    const Place& p = name_entry(k).place_in(k.area_set);
    const std::string name = get_text(rec, static_cast<std::size_t>(p.at), p.size);
    if (k.rec == Rec::SpecialBoard) return !name.empty() && name != "Unused";
    return !name.empty();
}

}  // namespace mx::cfg
