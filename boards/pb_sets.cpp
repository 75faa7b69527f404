// The ProBoard set editor: a group set (25 fields) or an area set (24
// fields, the echo tag first and no FastEcho groups) on the set frame.  The
// read, write and sysop flags are 32-flag fields with three states.
#include "boards/boards.h"
#include "boards/set_framework.h"

namespace mx {

namespace {

using sets::F;

// Field numbers (0-based) of the table below.
enum : int {
    kName = 0, kDescription = 1, kMessageType = 2, kNameOptions = 3,
    kReadLevel = 4, kReadFlags = 5, kWriteLevel = 6, kWriteFlags = 7,
    kSysopLevel = 8, kSysopFlags = 9,
    kFeOrigin = 10, kEchoTag = 11, kQwkName = 12, kReplyArea = 13, kSysop = 14,
    kGroup1 = 15,   // four message groups
    kAllGroups = 19, kKillAfter = 20, kKillRcvd = 21, kMax = 22, kStartAt = 23,
    kFeGroups = 24,
};

const std::vector<const char*> kSources = {"Areacomment", "Areatag", "Areamixed"};
const std::vector<const char*> kMessageTypes = {"Pvt/Pub", "Private", "Public", "To All"};
const std::vector<const char*> kNameOptionTexts = {"Real names only", "Free Alias", "Fixed Alias"};

constexpr sets::FlagMode kMode = sets::FlagMode::ThreeStates;

ui::Form pb_form(uint8_t kind) {
    using sets::number_field;
    using sets::option_field;
    using sets::yes_no_field;
    ui::Form f;
    auto& fs = f.fields;
    if (kind == 0)
        fs.push_back(sets::text_field("Comment       :", 4, 5, 27, "Your comment for this setting"));
    else
        fs.push_back(sets::text_field("Tag:", 4, 5, 40, "Echotag of the area this setting is valid for", true));
    fs.back().required = true;
    fs.push_back(option_field("Description   :", 5, 5, 11, kSources,
                              "What shall be used as description in PB ? Use SPACE to toggle"));
    fs.push_back(option_field("Message Type  :", 7, 5, 10, kMessageTypes, "Status of area, use SPACE to toggle"));
    fs.push_back(option_field("Name Options  :", 8, 5, 15, kNameOptionTexts,
                              "Are users allowed/forced to use aliases? Use SPACE to toggle"));
    fs.push_back(number_field("Read Level    :", 11, 5, 5, 65535, "Security level needed to read in an area"));
    fs.push_back(sets::flags32_field("Read Flags:", 11, 29, 32,
                                     "Flag setting a user needs for reading, use A-Z and 1-6"));
    fs.push_back(number_field("Write Level   :", 12, 5, 5, 65535, "Security level needed to write into an area"));
    fs.push_back(sets::flags32_field("Write Flags:", 12, 28, 32,
                                     "Flag setting a user needs for writing, use A-Z and 1-6"));
    fs.push_back(number_field("Sysop Level   :", 13, 5, 5, 65535, "Security level needed for Sysop-Access"));
    fs.push_back(sets::flags32_field("Sysop Flags:", 13, 28, 32,
                                     "Flag setting a user needs for sysop access, use A-Z and 1-6"));
    fs.push_back(yes_no_field("Use Fe-Origin:", 16, 5, "Shall the origin-lines defined in Fastecho's config be used ?"));
    fs.push_back(option_field("EchoMail Tag :", 17, 5, 11, kSources,
                              "What shall be used as EchoMail-tag in PB ? Use SPACE to toggle"));
    fs.push_back(option_field("QWK Area Name:", 18, 5, 11, kSources,
                              "What shall be used as QWK Area Name in PB ? Use SPACE to toggle"));
    fs.push_back(number_field("Reply Area   :", 19, 5, 5, 999, "Area number the replies will be posted into"));
    fs.push_back(sets::text_field("Sysop        :", 20, 5, 36, "Who is the sysop of this area ?"));
    static const char* const kGroupLabels[4] = {"Group #1 :", "Group #2 :", "Group #3 :", "Group #4 :"};
    static const char* const kGroupHelp[4] = {"To which alternate group 1 do these areas belong ?",
                                              "To which alternate group 2 do these areas belong ?",
                                              "To which alternate group 3 do these areas belong ?",
                                              "To which alternate group 4 do these areas belong ?"};
    for (int g = 0; g < 4; ++g) fs.push_back(number_field(kGroupLabels[g], 4 + g, 52, 3, 127, kGroupHelp[g]));
    fs.push_back(yes_no_field("All groups :", 9, 50, "Are the areas in all message-groups ?"));
    // Purge days are a byte in a group set and a word in an area set.
    const long days_max = kind == 0 ? 255 : 999;
    fs.push_back(number_field("Kill after ", 16, 51, 5, days_max, "Days to keep messages"));
    fs.push_back(number_field("Kill rcvd after ", 17, 46, 5, days_max, "Days to keep received messages"));
    fs.push_back(number_field("Max ", 18, 58, 5, 9999, "Maximum number of messages to keep"));
    fs.push_back(number_field("Start at ", 19, 53, 5, 65535,
                              kind == 0 ? "Starting number in PROCFG for areas this setting is valid for"
                                        : "Boardnumber for this area"));
    if (kind == 0)
        fs.push_back(sets::groups_field("Valid for FE-Groups:", 21, 5, 26,
                                        "This setting is valid for the these FE-groups: (SPACE to toggle)"));

    sets::use_flags32(f, kMode);
    return f;
}

constexpr std::pair<int, uint8_t> kCommonBits[] = {{kAllGroups, 0x01}, {kFeOrigin, 0x02}};

constexpr sets::FlagField kFlagFields[] = {{kReadFlags, F::read_flags_on, F::read_flags_off},
                                           {kWriteFlags, F::write_flags_on, F::write_flags_off},
                                           {kSysopFlags, F::sysop_flags_on, F::sysop_flags_off}};

void pb_load(ui::Form& f, const sets::SetView& r) {
    f.values[kName] = r.text(F::name);
    sets::load_code(f, kDescription, r, F::description_source);
    sets::load_code(f, kMessageType, r, F::area_status);
    sets::load_code(f, kNameOptions, r, F::user_names);
    sets::load_number(f, kReadLevel, r, F::read_level);
    sets::load_number(f, kWriteLevel, r, F::write_level);
    sets::load_number(f, kSysopLevel, r, F::sysop_level);
    sets::load_flags32(f, kFlagFields, r);
    sets::load_bits(f, r, F::common_bits, kCommonBits);
    sets::load_code(f, kEchoTag, r, F::echomail_tag_option);
    sets::load_code(f, kQwkName, r, F::name_option);
    sets::load_number(f, kReplyArea, r, F::reply_board);
    f.values[kSysop] = r.text(F::area_sysop);
    for (std::size_t g = 0; g < 4; ++g) sets::load_number(f, kGroup1 + static_cast<int>(g), r, F::message_groups, g);
    sets::load_number(f, kKillAfter, r, F::days_old);
    sets::load_number(f, kKillRcvd, r, F::days_rcvd);
    sets::load_number(f, kMax, r, F::max_msgs);
    sets::load_number(f, kStartAt, r, F::start_number);
}

void pb_store(const ui::Form& f, sets::SetView& r) {
    r.set_text(F::name, f.values[kName]);
    r.set_text(F::area_sysop, f.values[kSysop]);
    // Numbers go in at the width of their field: the purge days are a byte
    // in a group set and a word in an area set.
    sets::store_number(f, kReadLevel, r, F::read_level);
    sets::store_number(f, kWriteLevel, r, F::write_level);
    sets::store_number(f, kSysopLevel, r, F::sysop_level);
    sets::store_number(f, kReplyArea, r, F::reply_board);
    for (std::size_t g = 0; g < 4; ++g) sets::store_number(f, kGroup1 + static_cast<int>(g), r, F::message_groups, g);
    sets::store_number(f, kKillAfter, r, F::days_old);
    sets::store_number(f, kKillRcvd, r, F::days_rcvd);
    sets::store_number(f, kMax, r, F::max_msgs);
    sets::store_number(f, kStartAt, r, F::start_number);
    sets::store_code(f, kDescription, r, F::description_source);
    sets::store_code(f, kMessageType, r, F::area_status);
    sets::store_code(f, kNameOptions, r, F::user_names);
    sets::store_code(f, kEchoTag, r, F::echomail_tag_option);
    sets::store_code(f, kQwkName, r, F::name_option);
    r.set_byte(F::common_bits, sets::yes_bits(f, kCommonBits));
    sets::store_flags32(f, kFlagFields, r);
    // ProBoard has no age limit: the age and the reserved byte after the
    // SuperBBS group are always written 0.
    r.set_byte(F::min_age, 0);
    r.set_byte(F::reserved_byte, 0);
}

const sets::Board kProBoard{.top = 3, .bottom = 22, .build = pb_form, .load = pb_load, .store = pb_store};

}  // namespace

uint8_t edit_pb_sets() { return sets::run_set_editor(kProBoard); }

}  // namespace mx
