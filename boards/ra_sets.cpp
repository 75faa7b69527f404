// The Remote Access set editor: a group set (38 fields) or an area set (37
// fields, the echo tag first and no FastEcho groups) on the set frame.
#include "boards/boards.h"
#include "boards/set_framework.h"

namespace mx {

namespace {

using sets::F;

// Field numbers (0-based) of the table below.
enum : int {
    kName = 0, kDescription = 1,
    kReadLevel = 2, kReadFlags = 3,      // 4 flag sets
    kWriteLevel = 7, kWriteFlags = 8,
    kSysopLevel = 12, kSysopFlags = 13,
    kType = 17, kStatus = 18, kUsers = 19,
    kDaysOld = 20, kDaysRcvd = 21, kMaxMsgs = 22,
    kEchoinfo = 23, kCombined = 24, kAttaches = 25, kSoftCrs = 26, kDeletes = 27,
    kAge = 28, kGroup = 29, kAltGroup = 30,   // 3 alternate groups
    kAllGroups = 33, kFeOrigin = 34, kStartAt = 35, kNetReply = 36,
    kFeGroups = 37,
};

const std::vector<const char*> kDescriptions = {"Areacomment", "Areatag", "Areamixed"};
const std::vector<const char*> kTypes = {"Normal", "Internet", "Newsgroup"};
const std::vector<const char*> kStatuses = {"Pvt/Pub", "Private", "Public", "Read-Only", "No reply"};
const std::vector<const char*> kUserNames = {"Real names only", "Aliases only", "Pick an alias"};

constexpr sets::FlagSetBlock kReadBlock{7, 5, {"A-Flag setting a user needs for reading, use X, O and SPACE",
                                              "B-Flag setting a user needs for reading, use X, O and SPACE",
                                              "C-Flag setting a user needs for reading, use X, O and SPACE",
                                              "D-Flag setting a user needs for reading, use X, O and SPACE"}};
constexpr sets::FlagSetBlock kWriteBlock{13, 5, {"A-Flag setting a user needs for writing, use X, O and SPACE",
                                                "B-Flag setting a user needs for writing, use X, O and SPACE",
                                                "C-Flag setting a user needs for writing, use X, O and SPACE",
                                                "D-Flag setting a user needs for writing, use X, O and SPACE"}};
constexpr sets::FlagSetBlock kSysopBlock{
    19, 5, {"A-Flag setting a user needs for sysop access, use X, O and SPACE",
            "B-Flag setting a user needs for sysop access, use X, O and SPACE",
            "C-Flag setting a user needs for sysop access, use X, O and SPACE",
            "D-Flag setting a user needs for sysop access, use X, O and SPACE"}};

ui::Form ra_form(uint8_t kind) {
    using sets::number_field;
    using sets::option_field;
    using sets::yes_no_field;
    ui::Form f;
    // A code counts as a change only when it differs from the entry code.
    f.option_step_marks = false;
    auto& fs = f.fields;
    if (kind == 0) {
        fs.push_back(sets::text_field("Comment for this set:", 3, 5, 50, "Your comment for this setting"));
    } else {
        fs.push_back(sets::text_field("AreaTag:", 3, 5, 49,
                                      "For which area shall this setting be used ? (Areatag)", true));
    }
    fs.back().required = true;
    fs.push_back(option_field("Description to use  :", 4, 5, 11, kDescriptions,
                              "What shall be used as description in RA ? Use SPACE to toggle"));
    fs.push_back(number_field("Read Security  :", 6, 5, 5, 64000, "Security level needed to read in an area"));
    sets::add_flag_sets(fs, kReadBlock);
    fs.push_back(number_field("Write Security :", 12, 5, 5, 64000,
                              "Security level needed to write into an area"));
    sets::add_flag_sets(fs, kWriteBlock);
    fs.push_back(number_field("Sysop Security :", 18, 5, 5, 64000, "Security level needed for Sysop-Access"));
    sets::add_flag_sets(fs, kSysopBlock);
    // "Newsgroup" and "Read-Only" are nine characters: the value areas are
    // nine wide so that a shorter text covers them completely.
    fs.push_back(option_field("Type     :", 6, 30, 9, kTypes,
                              "'Normal': Let Tolvar determine if Local/Echo/Net/etc..."));
    fs.push_back(option_field("Status   :", 7, 30, 9, kStatuses, "Status of area, use SPACE to toggle"));
    fs.push_back(option_field("Users    :", 8, 30, 15, kUserNames,
                              "Are users allowed/forced to use aliases? Use SPACE to toggle"));
    fs.push_back(number_field("Days old :", 9, 30, 3, 255, "Days to keep messages"));
    fs.push_back(number_field("Days rcvd:", 10, 30, 3, 255, "Days to keep received messages"));
    fs.push_back(number_field("Max msgs :", 11, 30, 5, 65535, "Maximum number of messages to keep"));
    fs.push_back(yes_no_field("Echoinfo :", 12, 30, "Append Echomail-Info to messages (Origin etc...) ?"));
    fs.push_back(yes_no_field("Combined :", 13, 30, "Allow users to add this area(s) to their combined area ?"));
    fs.push_back(yes_no_field("Attaches :", 14, 30, "Allow file-attaches in this area ?"));
    fs.push_back(yes_no_field("SoftCRs  :", 15, 30, "Treat Soft-CRs as normal characters ?"));
    fs.push_back(yes_no_field("Deletes  :", 16, 30, "Allow users to delete mails in this area(s) ?"));
    fs.push_back(number_field("Age      :", 17, 30, 2, 99, "How old must users be to get access to this area(s) ?"));
    fs.push_back(number_field("Group    :", 18, 30, 5, 65535, "To which primary group do these areas belong ?"));
    fs.push_back(number_field("AltGroup1:", 6, 57, 5, 65535, "To which alternate group 1 do these areas belong ?"));
    fs.push_back(number_field("AltGroup2:", 7, 57, 5, 65535, "To which alternate group 2 do these areas belong ?"));
    fs.push_back(number_field("AltGroup3:", 8, 57, 5, 65535, "To which alternate group 3 do these areas belong ?"));
    fs.push_back(yes_no_field("AllGroups:", 9, 57, "Are the areas in all message-groups ?"));
    fs.push_back(yes_no_field("FE-Origin:", 11, 57, "Shall the origin line be taken from Fastecho's config ?"));
    fs.push_back(number_field("Start at#:", 12, 57, 5, 65535, "Startingnumber for Messages.RA"));
    fs.push_back(number_field("Net-Reply:", 13, 57, 5, 65535, "Boardnumber for Netmail-Replies"));
    if (kind == 0)
        fs.push_back(sets::groups_field("Valid for FE-Groups:", 20, 30, 26,
                                        "This setting is valid for the these FE-groups: (SPACE to toggle)"));
    return f;
}

// Yes/no fields and the bits they stand for.
constexpr std::pair<int, uint8_t> kOptionBits[] = {
    {kEchoinfo, 0x01}, {kCombined, 0x02}, {kAttaches, 0x04}, {kSoftCrs, 0x10}, {kDeletes, 0x40}};
constexpr std::pair<int, uint8_t> kCommonBits[] = {{kAllGroups, 0x01}, {kFeOrigin, 0x02}};
constexpr sets::FlagField kFlagSets[] = {{kReadFlags, F::read_flags_on, F::read_flags_off},
                                         {kWriteFlags, F::write_flags_on, F::write_flags_off},
                                         {kSysopFlags, F::sysop_flags_on, F::sysop_flags_off}};

void ra_load(ui::Form& f, const sets::SetView& r) {
    f.values[kName] = r.text(F::name);
    sets::load_code(f, kDescription, r, F::description_source);
    sets::load_number(f, kReadLevel, r, F::read_level);
    sets::load_number(f, kWriteLevel, r, F::write_level);
    sets::load_number(f, kSysopLevel, r, F::sysop_level);
    sets::load_flag_sets(f, kFlagSets, r);
    sets::load_code(f, kType, r, F::ra_type);
    sets::load_code(f, kStatus, r, F::area_status);
    sets::load_code(f, kUsers, r, F::user_names);
    sets::load_number(f, kDaysOld, r, F::days_old);
    sets::load_number(f, kDaysRcvd, r, F::days_rcvd);
    sets::load_number(f, kMaxMsgs, r, F::max_msgs);
    sets::load_bits(f, r, F::option_bits, kOptionBits);
    sets::load_number(f, kAge, r, F::min_age);
    for (std::size_t g = 0; g < 4; ++g)
        sets::load_number(f, g == 0 ? kGroup : kAltGroup + static_cast<int>(g) - 1, r, F::message_groups, g);
    sets::load_bits(f, r, F::common_bits, kCommonBits);
    sets::load_number(f, kStartAt, r, F::start_number);
    sets::load_number(f, kNetReply, r, F::reply_board);
}

void ra_store(const ui::Form& f, sets::SetView& r) {
    r.set_text(F::name, f.values[kName]);
    auto num = [&f](int i) { return ui::decimal_value(f.values[static_cast<std::size_t>(i)]); };
    r.set_number(F::read_level, num(kReadLevel));
    r.set_number(F::write_level, num(kWriteLevel));
    r.set_number(F::sysop_level, num(kSysopLevel));
    // Purge days: a byte in a group set, a word in an area set.  A typed
    // value is at most 255; a larger one another board stored in an area
    // set stays as it is.
    r.set_number(F::days_old, num(kDaysOld));
    r.set_number(F::days_rcvd, num(kDaysRcvd));
    r.set_number(F::max_msgs, num(kMaxMsgs));
    r.set_number(F::min_age, num(kAge));
    r.set_number(F::message_groups, num(kGroup), 0);
    for (std::size_t g = 1; g < 4; ++g) r.set_number(F::message_groups, num(kAltGroup + static_cast<int>(g) - 1), g);
    r.set_number(F::start_number, num(kStartAt));
    r.set_number(F::reply_board, num(kNetReply));
    sets::store_code(f, kDescription, r, F::description_source);
    sets::store_code(f, kStatus, r, F::area_status);
    sets::store_code(f, kType, r, F::ra_type);
    sets::store_code(f, kUsers, r, F::user_names);
    // Both bit bytes are written whole: bits this view does not show
    // (option bits 0x08 and 0x20 of the SuperBBS view) become 0.
    r.set_byte(F::option_bits, sets::yes_bits(f, kOptionBits));
    r.set_byte(F::common_bits, sets::yes_bits(f, kCommonBits));
    sets::store_flag_sets(f, kFlagSets, r);
}

const sets::Board kRemoteAccess{.top = 2, .bottom = 23, .build = ra_form, .load = ra_load, .store = ra_store};

}  // namespace

uint8_t edit_ra_sets() { return sets::run_set_editor(kRemoteAccess); }

}  // namespace mx
