// The table of the catalogue (config/catalogue.h): every stored field of
// sections 1 to 9 with its place in each record kind, and the keys.  The
// value codec and the record rules are in catalogue_values.cpp.
#include "config/catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace mx::cfg {

namespace {

// ---- Option texts ----------------------------------------------------------

constexpr const char* kSortBy[] = {"Group", "AreaTag", "Description", "Conference-number", "Boardnumber"};
// Four fields use this list: mailer.description, ra.description_to_use, pb.qwk_area_name and
// pb.echomail_tag. The position of a text is the byte stored in the file, so "Areatag" is code 1,
// and a new order would change the meaning of files already saved.
constexpr const char* kSources[] = {"Areacomment", "Areatag", "Areamixed"};
constexpr const char* kMsgHandling[] = {"First", "Last", "Keep", "Delete"};
constexpr const char* kPassive[] = {"None", "Areas", "Nodes", "Both"};
constexpr const char* kLinkWarning[] = {"None", "One", "Two", "Both"};
// Six texts give codes 0 to 5, the range outside which an area list counts as damaged; a seventh
// text needs that rule changed too.
constexpr const char* kListSort[] = {"Don't sort", "Description", "Areatag", "Boardnumber", "Group", "Conference"};
constexpr const char* kRaTypes[] = {"Normal", "Internet", "Newsgroup"};
constexpr const char* kRaStatus[] = {"Pvt/Pub", "Private", "Public", "Read-Only", "No reply"};
// Three texts, though the entry ra.users that takes them is given four codes; code 3 has a text
// only in kSbbsUsers.
constexpr const char* kRaUsers[] = {"Real names only", "Aliases only", "Pick an alias"};
constexpr const char* kSbbsStatus[] = {"Public", "ReadOnly", "Both", "Private"};

// Boards that name a field's codes their own way.
constexpr const char* kPbStatus[] = {"Pvt/Pub", "Private", "Public", "To All"};
// These name the same codes as kRaUsers: a record saved with code 1 reads "Aliases only" in one
// form and "Free Alias" in the other.
constexpr const char* kPbUsers[] = {"Real names only", "Free Alias", "Fixed Alias"};
// The order differs from kSources, which serves the same byte elsewhere: code 0 is "Areatag" here
// and "Areacomment" there. Code 2 has no text in this list.
constexpr const char* kSbbsQwkNames[] = {"Areatag", "Areacomment"};
constexpr const char* kSbbsUsers[] = {"No alias", "Aliases only", "Ask Alias", "Alias/Name"};
// Texts for the byte of ra.status, which is a different byte from sbbs.status; that one has
// kSbbsStatus.
constexpr const char* kSbbsReply[] = {"Normal", "Net/Norm", "Net only", "No reply"};
constexpr const char* kWmeStatus[] = {"Both", "Private", "Public", "Read Only"};
// "Use alias-file" must stay at position 2: the WME form compares the code with its kUseAliasFile
// to decide whether the cursor stops at the alias file.
constexpr const char* kWmeUsers[] = {"Real names only", "Prompt", "Use alias-file"};
// In WME records the byte of pb.qwk_area_name holds the scan method, so the same code 1 means
// "Slow" here and "Areatag" in kSources.
constexpr const char* kWmeScan[] = {"Fast", "Slow"};

// One row replaces the texts that one board shows for one field. It changes the wording only; how
// many codes the field takes stays with Entry::codes.
struct BoardTexts {
    const char* board;
    const char* key;
    // The span refers to one of the constant arrays above and copies nothing, so a row needs an
    // array that lives as long as the program.
    std::span<const char* const> texts;
};
// option_texts searches these rows from the top. The key is the catalogue's own, whichever board
// shows the field, hence "ra.status" under "wme". A misspelt board or key causes no error: the row
// just never matches and the default texts appear.
const BoardTexts kBoardTexts[] = {
    {"pb", "ra.status", kPbStatus},
    {"pb", "ra.users", kPbUsers},
    {"sbbs", "pb.qwk_area_name", kSbbsQwkNames},
    {"sbbs", "ra.users", kSbbsUsers},
    {"sbbs", "ra.status", kSbbsReply},
    {"wme", "ra.status", kWmeStatus},
    {"wme", "ra.users", kWmeUsers},
    {"wme", "pb.qwk_area_name", kWmeScan},
};

// ---- Table builders --------------------------------------------------------

constexpr Place at(int32_t offset, uint16_t size, uint32_t max = 0) { return Place{offset, size, max, -1}; }
// The size of 4 counts the flags-on bytes alone; the flags-off bytes are found through off_at.
// flags_at(68, 72) therefore stands for bytes 68 to 71 and 72 to 75.
constexpr Place flags_at(int32_t on, int32_t off) { return Place{on, 4, 0, off}; }
// Its offset stays -1, so held() is false. It fills the place of a set field that one of the two
// record kinds lacks.
constexpr Place kNone{};

// The area place keeps its default and is not held; place_in returns `place` for these entries
// whatever it is asked.
Entry single(const char* prefix, const char* name, const char* label, uint8_t section, Kind kind, Place p) {
    return Entry{.prefix = prefix,
                 .name = name,
                 .label = label,
                 .section = section,
                 .rec = Rec::Single,
                 .kind = kind,
                 .place = p};
}

// Like the helpers below, it takes the entry by value and returns the changed copy, so calls can
// be nested in one expression. The way of storing stays TextStore::Padded unless written() is put
// around it.
Entry with_text(Entry e, const char* allowed, uint8_t options, uint8_t typed, bool required) {
    e.allowed = allowed;
    e.options = options;
    e.typed = typed;
    e.required = required;
    return e;
}

// How the key's form writes a text back: a plain copy keeps the bytes
// after the new terminator, a filled text of `bytes` the bytes after those.
constexpr TextPut kPlain{TextStore::Plain, 0};
// For system.name, 35 bytes at offset 81, this fills bytes 81 to 111 and leaves 112 to 115 as they
// were. The log name is 31 bytes long, so there it covers the whole field.
constexpr TextPut kFilled31{TextStore::Filled, 31};
Entry written(Entry e, TextPut put) {
    e.put = put;
    return e;
}

// N comes from the array, so the number of codes follows the list by itself. Pass `codes` only
// when another board stores more codes than this list has texts. The entry keeps a span on the
// array, which must outlive it.
template <std::size_t N>
Entry with_choices(Entry e, const char* const (&choices)[N], uint8_t codes = N) {
    e.choices = std::span<const char* const>(choices, N);
    e.codes = codes;
    return e;
}

// The mask applies to the whole little-endian value, not to a single byte: in the two-byte set at
// 440, mask 0x100 is the lowest bit of byte 441.
Entry with_mask(Entry e, uint32_t mask) {
    e.mask = mask;
    return e;
}

Entry record(const char* prefix, const char* name, const char* label, Rec rec, Kind kind, Place p) {
    // Whatever is neither a special board nor an area list gets section 8, area sets included, so
    // an entry of sections 1 to 5 has to be made with single().
    const uint8_t section = rec == Rec::SpecialBoard ? 6 : rec == Rec::AreaList ? 7 : 8;
    return Entry{
        .prefix = prefix, .name = name, .label = label, .section = section, .rec = rec, .kind = kind, .place = p};
}

// The two places are given separately because the record layouts differ in offsets and sometimes
// in widths; neither can be worked out from the other.
Entry set_field(const char* board, const char* name, const char* label, Kind kind, Place group, Place area) {
    Entry e = record(board, name, label, Rec::Set, kind, group);
    e.area = area;
    return e;
}

constexpr uint8_t kAsTyped = edit::AnyChar;
constexpr uint8_t kUpperNoBlanks = edit::AnyChar | edit::Upper | edit::NoBlanks;

// Rows follow section and offset order, which catalogue() promises to its callers. In the set part
// the order is that of the group set offsets; the area tag, held only in an area set, stands next
// to the comment whose role it takes.
std::vector<Entry> build() {
    std::vector<Entry> t;
    auto add = [&t](Entry e) { t.push_back(e); };

    // ---- Section 1: the dead-area tool, the operator's name -------------
    add(single("file", "format_marker", "", 1, Kind::Marker, at(0, 2)));
    // The days are stored as text, not as a number. Typing 14 at offset 2 writes '1', '4' and a
    // NUL to bytes 2 to 4, and byte 5 keeps what it held.
    auto days = [](const char* name, const char* label, int32_t offset) {
        return written(
            with_text(single("brisko", name, label, 1, Kind::Text, at(offset, 4)), charset::BlankDigits, 0, 2, true),
            kPlain);
    };
    // Twelve characters are room for eight, a dot and three. With the NUL that makes 13 bytes, so
    // the plain copy never reaches the fourteenth byte of the field.
    auto file_name = [](const char* name, const char* label, int32_t offset) {
        return written(with_text(single("brisko", name, label, 1, Kind::Text, at(offset, 14)), charset::FileName,
                                 edit::Upper | edit::NoBlanks, 12, false),
                       kPlain);
    };
    add(days("days_before_notify", "Days before notify :", 2));
    add(days("days_before_areafix", "Days before AreaFix:", 6));
    add(file_name("exclude_file", "Exclude-File  :", 10));
    add(file_name("information", "Information   :", 24));
    add(file_name("ascii_list", "ASCII-List    :", 38));
    add(file_name("verbose_list", "Verbose List  :", 52));
    add(file_name("new_echo_list", "New-Echo-List :", 66));
    // Shown by the system form (24 characters) and the dead-area form (29).
    // The system form writes its first 31 bytes (the dead-area form a plain copy).
    add(written(with_text(single("system", "name", "Name    :", 1, Kind::Text, at(81, 35)), charset::Name, 0, 29, true),
                kFilled31));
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
    // The last argument is the largest value accepted, so levels run from 0 to 4.
    add(single("system", "loglevel", "Loglevel:", 3, Kind::Number, at(1, 1, 4)));
    add(written(with_text(single("system", "logname", "Logname :", 3, Kind::Text, at(3, 31)), nullptr,
                          edit::AnyChar | edit::NoBlanks, 24, true),
                kFilled31));
    // A text the system form reads and writes back without showing it.
    add(written(with_text(single("system", "kept_text", "", 3, Kind::Text, at(124, 31)), nullptr, kAsTyped, 30, false),
                kFilled31));

    // ---- Section 4: general settings of the boards -----------------------
    add(single("bbs", "import_dupeboard", "Import Dupeboard:", 4, Kind::YesNo, at(1, 1)));
    add(single("bbs", "badmail_board", "Badmail-Board:", 4, Kind::YesNo, at(2, 1)));
    add(single("bbs", "purging_msgs", "Purging   #Msgs:", 4, Kind::YesNo, at(3, 1)));
    add(single("bbs", "security_read", "Security   Read:", 4, Kind::YesNo, at(4, 1)));
    add(single("bbs", "security_write", "Write:", 4, Kind::YesNo, at(6, 1)));
    add(single("bbs", "purging_rcvd_days", " #Rcvd Days:", 4, Kind::YesNo, at(7, 1)));
    add(single("bbs", "purging_days", " #Days:", 4, Kind::YesNo, at(8, 1)));
    // This entry and the next share the two bytes at offset 9. Each one must change only the bit
    // of its own mask, or saving one switch would reset the other.
    add(with_mask(single("bbs", "create_messages_file", "Create Messages-File:", 4, Kind::Bit, at(9, 2)), 0x0001));
    add(with_mask(single("bbs", "use_qwk_mode", "Use QWK-Mode :", 4, Kind::Bit, at(9, 2)), 0x0002));

    // ---- Section 5: netmail reports ---------------------------------------
    add(with_choices(
        single("netmail", "create_lists_of_passive", "Create lists of passive :", 5, Kind::Option, at(0, 1)),
        kPassive));
    add(single("netmail", "areas_without_description", "Areas w/o description   :", 5, Kind::YesNo, at(1, 1)));
    // Four format switches share byte 2, and the two after them share byte 3 with masks that start
    // again at 0x01; offset and mask together identify a switch.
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
    add(written(with_text(single("netmail", "area", "Area         :", 5, Kind::Text, at(7, 60)), nullptr,
                          kUpperNoBlanks, 30, false),
                kPlain));

    // ---- Section 6: special boards ------------------------------------------
    add(with_mask(record("mailer.board", "users", "User-Access", Rec::SpecialBoard, Kind::Users, at(8, 4)), 0x3FF));
    {
        // At most 39 characters and a NUL go into 42 bytes. The plain store leaves the rest alone,
        // so old bytes may remain after the terminator and mean nothing.
        Entry name = with_text(record("mailer.board", "name", "", Rec::SpecialBoard, Kind::Text, at(12, 42)), nullptr,
                               kUpperNoBlanks, 39, false);
        name.empty_as = "Unused";  // a cleared name frees the board
        add(written(name, kPlain));
    }

    // ---- Section 7: area lists ----------------------------------------------
    auto list_text = [](const char* name, const char* label, int32_t offset, uint16_t size, uint8_t options,
                        uint8_t typed, bool required) {
        // Lists differ in offset, size and edit options only. The typed limit is below the size in
        // each row, so the NUL always has room: 55 in 60 bytes, or 68 in 80.
        return written(with_text(record("arealist", name, label, Rec::AreaList, Kind::Text, at(offset, size)), nullptr,
                                 options, typed, required),
                       kPlain);
    };
    auto list_flag = [](const char* name, const char* label, uint32_t mask) {
        // All area list switches lie in the two bytes at 440. The rows below use masks 0x001 to
        // 0x400, eleven bits; the upper five have no entry.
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
    {
        // Upper-cased as the Remote Access form does; the SuperBBS form
        // keeps a tag as typed.
        Entry tag = with_text(set_field("ra", "areatag", "AreaTag:", Kind::Text, kNone, at(0, 50)), nullptr, kAsTyped,
                              49, true);
        tag.upper_when_set = true;
        add(tag);
    }
    // The width depends on the record kind: one byte in a group set, two in an area set. 300 days
    // fit only the latter, as 2C 01 at offsets 50 and 51. Code that reads the field must take size
    // and limit from place_in, not from `place` alone.
    add(set_field("ra", "days_rcvd", "Days rcvd:", Kind::Number, at(60, 1, 255), at(50, 2, 999)));
    add(set_field("ra", "days_old", "Days old :", Kind::Number, at(61, 1, 255), at(52, 2, 999)));
    add(set_field("ra", "max_msgs", "Max msgs :", Kind::Number, at(62, 2, 65535), at(54, 2, 65535)));
    auto option_bit = [](const char* board, const char* name, const char* label, uint32_t mask) {
        // Remote Access and SuperBBS entries divide one byte between them, with the same masks in
        // both record kinds. A form that shows only some of these bits has to leave the others as
        // they are.
        return with_mask(set_field(board, name, label, Kind::Bit, at(64, 1), at(56, 1)), mask);
    };
    add(option_bit("ra", "echoinfo", "Echoinfo :", 0x01));
    add(option_bit("ra", "combined", "Combined :", 0x02));
    add(option_bit("ra", "attaches", "Attaches :", 0x04));
    add(option_bit("sbbs", "allow_taglines", "Allow taglines :", 0x08));
    add(option_bit("ra", "softcrs", "SoftCRs  :", 0x10));
    add(option_bit("sbbs", "8bit_7bit", "8Bit -> 7Bit   :", 0x20));
    add(option_bit("ra", "deletes", "Deletes  :", 0x40));
    // This bit and the next make up the common bits, whose largest valid value is 3. The damage
    // rule for sets refuses 4 or more, so a third bit here would make lists clear the records that
    // use it.
    add(with_mask(set_field("ra", "all_groups", "AllGroups:", Kind::Bit, at(65, 1), at(57, 1)), 0x01));
    add(with_mask(set_field("ra", "fe_origin", "FE-Origin:", Kind::Bit, at(65, 1), at(57, 1)), 0x02));
    add(set_field("ra", "read_security", "Read Security  :", Kind::Number, at(66, 2, 65535), at(58, 2, 65535)));
    add(set_field("ra", "read_flags", "A-Flag :", Kind::FlagSets, flags_at(68, 72), flags_at(60, 64)));
    add(set_field("ra", "write_security", "Write Security :", Kind::Number, at(76, 2, 65535), at(68, 2, 65535)));
    add(set_field("ra", "write_flags", "A-Flag :", Kind::FlagSets, flags_at(78, 82), flags_at(70, 74)));
    // The limit is 9999, not 65535 as for the other security levels, because WME alone shows this
    // field and its input is four digits wide.
    add(set_field("wme", "sec_goto", "Sec Goto   :", Kind::Number, at(86, 2, 9999), kNone));
    // Four must-have bytes with no flags-off part, unlike the FlagSets entries around it.
    add(set_field("wme", "flags_goto", "Flags Goto :", Kind::Flags32, at(88, 4), kNone));
    add(set_field("ra", "sysop_security", "Sysop Security :", Kind::Number, at(92, 2, 65535), at(84, 2, 65535)));
    add(set_field("ra", "sysop_flags", "A-Flag :", Kind::FlagSets, flags_at(94, 98), flags_at(86, 90)));
    // A byte of its own, separate from ra.status at 269; SuperBBS shows both, the latter with the
    // texts of kSbbsReply.
    add(with_choices(set_field("sbbs", "status", "Status         :", Kind::Option, at(112, 1), at(104, 1)),
                     kSbbsStatus));
    add(with_choices(
        set_field("ra", "description_to_use", "Description to use  :", Kind::Option, at(114, 1), at(105, 1)),
        kSources));
    add(set_field("ra", "group", "Group    :", Kind::Number, at(116, 2, 65535), at(106, 2, 65535)));
    add(set_field("ra", "altgroup1", "AltGroup1:", Kind::Number, at(118, 2, 65535), at(108, 2, 65535)));
    add(set_field("ra", "altgroup2", "AltGroup2:", Kind::Number, at(120, 2, 65535), at(110, 2, 65535)));
    add(set_field("ra", "altgroup3", "AltGroup3:", Kind::Number, at(122, 2, 65535), at(112, 2, 65535)));
    add(with_text(set_field("wme", "alias_file", "Alias File:", Kind::Text, at(124, 59), kNone), nullptr, kAsTyped, 38,
                  false));
    // The two records give this text different widths, 81 and 76 bytes. As no other store is
    // chosen, it is padded with NULs to the end of whichever field is written.
    add(with_text(set_field("pb", "sysop", "Sysop        :", Kind::Text, at(183, 81), at(116, 76)), nullptr, kAsTyped,
                  36, false));
    add(set_field("ra", "net_reply", "Net-Reply:", Kind::Number, at(264, 2, 65535), at(192, 2, 65535)));
    // The area offset, 114, lies before that of the sysop, while the group offset, 266, lies well
    // after it. The two layouts do not keep the same order, so never derive one offset from the
    // other.
    add(with_choices(set_field("pb", "qwk_area_name", "QWK Area Name:", Kind::Option, at(266, 1), at(114, 1)),
                     kSources));
    add(with_choices(set_field("pb", "echomail_tag", "EchoMail Tag :", Kind::Option, at(267, 1), at(194, 1)),
                     kSources));
    add(set_field("ra", "age", "Age      :", Kind::Number, at(268, 1, 99), at(254, 1, 99)));
    add(with_choices(set_field("ra", "status", "Status   :", Kind::Option, at(269, 1), at(256, 1)), kRaStatus));
    // Not the field ra.group: this is one byte with a letter's code, that one a two-byte number at
    // 116 or 106. Only the prefix tells their keys apart.
    add(set_field("sbbs", "group", "Group          :", Kind::Letter, at(271, 1), at(255, 1)));
    // SuperBBS has a fourth way of handling aliases ("Alias/Name").
    // The byte after the SuperBBS group that ProBoard and WME clear.
    add(set_field("ra", "reserved", "", Kind::Reserved, at(274, 1), at(259, 1)));
    // The explicit 4 overrides the three texts of kRaUsers, so code 3, which SuperBBS can store,
    // counts as a valid code. Code that shows a text by its position must allow for a code beyond
    // the list.
    add(with_choices(set_field("ra", "users", "Users    :", Kind::Option, at(275, 1), at(260, 1)), kRaUsers, 4));
    add(set_field("ra", "valid_for_fe_groups", "Valid for FE-Groups:", Kind::Groups, at(276, 40), kNone));
    add(set_field("ra", "start_at", "Start at#:", Kind::Number, at(532, 2, 65535), at(302, 2, 65535)));
    add(with_choices(set_field("ra", "type", "Type     :", Kind::Option, at(534, 1), at(304, 1)), kRaTypes));
    return t;
}

// The vector is built on the first call and not changed afterwards. The pointers, references and
// spans handed out below rely on this: they stay valid until the program ends, and adding rows at
// run time could break them.
const std::vector<Entry>& table() {
    static const std::vector<Entry> t = build();
    return t;
}

}  // namespace

std::span<const Entry> catalogue() { return table(); }

// The key has no record number: "ra.read_security" is found, "ra.group[12].read_security" is not.
// The search goes row by row and compares in place, without building a string for each entry.
const Entry* find_entry(std::string_view key) {
    for (const Entry& e : table()) {
        const std::size_t n = std::strlen(e.prefix);
        // The length is compared first, which guarantees that key[n] and both substr calls stay
        // inside the key. Taking the prefix length from the entry also copes with a dot in the
        // prefix: "mailer.board.users" has 18 characters, 12 + 1 + 5, and is split at position 12
        // rather than at its first dot.
        if (key.size() == n + 1 + std::strlen(e.name) && key.substr(0, n) == e.prefix && key[n] == '.' &&
            key.substr(n + 1) == e.name)
            return &e;
    }
    return nullptr;
}

std::span<const char* const> option_texts(std::string_view board, const Entry& e) {
    for (const BoardTexts& t : kBoardTexts) {
        const std::string_view key = t.key;
        // Splits at the first dot, which suits the undotted prefixes of the rows above. A row for
        // "mailer.board" would be split after "mailer" and never match.
        const std::size_t dot = key.find('.');
        if (board == t.board && key.substr(0, dot) == e.prefix && key.substr(dot + 1) == e.name) return t.texts;
    }
    // Example: for pb.qwk_area_name, "wme" has a row and gets "Fast" and "Slow", while "pb" has
    // none and gets kSources. An entry that is not an option returns an empty span here.
    return e.choices;
}

// Meant for keys written in the code. A key that comes from a file or a user belongs in
// find_entry, where an unknown one gives nullptr instead of ending the program.
const Entry& entry(std::string_view key) {
    const Entry* e = find_entry(key);
    if (!e) {
        // A form or rule names a field the table lacks: say which, so that
        // every test that stops here tells the row to add.
        std::fprintf(stderr, "mendrix: the catalogue has no entry \"%.*s\" (add its row to config/catalogue.cpp)\n",
                     static_cast<int>(key.size()), key.data());
        std::abort();
    }
    return *e;
}

// Sections 1 to 5 ignore both `record` and `area_set`. For read_security with record 12 and
// area_set true the steps give "ra", "ra.area", "ra.area[12]" and "ra.area[12].read_security".
std::string entry_key(const Entry& e, unsigned record, bool area_set) {
    std::string k = e.prefix;
    switch (e.rec) {
    case Rec::Single: break;
    // Only sets need the extra word, since their prefix names just the board; "mailer.board" and
    // "arealist" already name the record. The case then falls through to share the number in
    // brackets.
    case Rec::Set: k += area_set ? ".area" : ".group"; [[fallthrough]];
    case Rec::SpecialBoard:
    case Rec::AreaList:
        k.push_back('[');
        k.append(std::to_string(record));
        k.push_back(']');
        break;
    }
    // The field name comes after the number, so ra.group in record 3 becomes "ra.group[3].group":
    // the first "group" is the record kind, the second the field.
    k.push_back('.');
    k.append(e.name);
    return k;
}

}  // namespace mx::cfg
