// The SuperBBS set editor: a group set (31 fields) or an area set (30
// fields, no FastEcho groups) on the set frame.  Besides the shared fields
// it shows the SuperBBS status and message group, and it writes all seven
// option bits.
#include "boards/boards.h"
#include "boards/set_framework.h"
#include "ui/field.h"

namespace mx {

namespace {

using sets::F;

// Field numbers (0-based) of the table below.
enum : int {
    kName = 0, kNameSource = 1, kQwkName = 2, kStatus = 3, kMinAge = 4,
    kUserNames = 5, kReplyStatus = 6,
    kCombined = 7, kDefaultComb = 8, kAllowDelete = 9, kTaglines = 10,
    kTemplate = 11, kEightBit = 12, kGroup = 13, kForceMail = 14,
    kReadLevel = 15, kReadFlags = 16,     // 4 flag sets
    kWriteLevel = 20, kWriteFlags = 21,
    kSysopLevel = 25, kSysopFlags = 26,
    kFeGroups = 30,
};

constexpr int kNameArea = 50;   // an area tag is typed 49 wide over the 50 columns

const std::vector<const char*> kNameSources = {"Areacomment", "Areatag", "Areamixed"};
const std::vector<const char*> kQwkNames = {"Areatag", "Areacomment"};
const std::vector<const char*> kStatuses = {"Public", "ReadOnly", "Both", "Private"};
const std::vector<const char*> kUserNameTexts = {"No alias", "Aliases only", "Ask Alias", "Alias/Name"};
const std::vector<const char*> kReplyStatuses = {"Normal", "Net/Norm", "Net only", "No reply"};

constexpr sets::FlagSetBlock kReadBlock{16, 5, {"A-Flag setting a user needs for reading, use X, - and SPACE",
                                               "B-Flag setting a user needs for reading, use X, - and SPACE",
                                               "C-Flag setting a user needs for reading, use X, - and SPACE",
                                               "D-Flag setting a user needs for reading, use X, - and SPACE"}};
constexpr sets::FlagSetBlock kWriteBlock{16, 32, {"A-Flag setting a user needs for writing, use X, - and SPACE",
                                                 "B-Flag setting a user needs for writing, use X, - and SPACE",
                                                 "C-Flag setting a user needs for writing, use X, - and SPACE",
                                                 "D-Flag setting a user needs for writing, use X, - and SPACE"}};
constexpr sets::FlagSetBlock kSysopBlock{
    16, 55, {"A-Flag setting a user needs for sysop access, use X, - and SPACE",
             "B-Flag setting a user needs for sysop access, use X, - and SPACE",
             "C-Flag setting a user needs for sysop access, use X, - and SPACE",
             "D-Flag setting a user needs for sysop access, use X, - and SPACE"}};

// Yes/no fields: an empty value counts as "N", nothing holds the cursor.
ui::Field yes_no(const char* label, int row, int col, const char* help) {
    ui::Field fd = sets::yes_no_field(label, row, col, help);
    fd.required = false;
    return fd;
}

ui::Form sbbs_form(uint8_t kind) {
    using sets::number_field;
    using sets::option_field;
    ui::Form f;
    f.option_step_marks = false;
    auto& fs = f.fields;
    // No upper-case conversion, also for an area tag, which keeps room for
    // its terminating zero.
    fs.push_back(sets::text_field("Description/Tag:", 4, 5, kind == 0 ? kNameArea : kNameArea - 1,
                                  kind == 0 ? "Your comment for this setting"
                                            : "For which area shall this setting be used ? (Areatag)"));
    fs.back().required = true;
    fs.push_back(option_field("Name           :", 5, 5, 11, kNameSources,
                              "What shall be used as description in SBBS? Use SPACE to toggle"));
    fs.push_back(option_field("Short QWK name :", 6, 5, 11, kQwkNames, "Short QWK name"));
    fs.push_back(option_field("Status         :", 8, 5, 8, kStatuses, "Type of messages, use SPACE to toggle"));
    fs.push_back(number_field("Minimum Age    :", 8, 44, 2, -1, "Minimum age required for these areas/this area"));
    fs.push_back(option_field("User Names     :", 9, 5, 12, kUserNameTexts,
                              "How aliases are handled in these areas/this area"));
    fs.push_back(option_field("Reply status   :", 9, 44, 8, kReplyStatuses,
                              "How replies are handled in these areas/this area"));
    fs.push_back(yes_no("Combined       :", 10, 5, "Are these areas available from the combined"));
    fs.push_back(yes_no("Default comb   :", 10, 44, "Are these areas toggled ON as default in the combined"));
    fs.push_back(yes_no("Allow Delete   :", 11, 5, "Allow message deleting in these areas/this area"));
    fs.push_back(yes_no("Allow taglines :", 11, 44, "Allow taglines in these areas/this area"));
    fs.push_back(yes_no("Template       :", 12, 5, "Use these areas in the template system"));
    fs.push_back(yes_no("8Bit -> 7Bit   :", 12, 44, "Convert 8bit -> 7bit in these areas"));
    ui::Field group = sets::text_field("Group          :", 13, 5, 1, "To which SBBS-group these areas belong");
    group.allowed = ui::chars::Letters;
    group.options = static_cast<uint8_t>(ui::opt::Upper | ui::opt::NoBlanks);
    fs.push_back(group);
    fs.push_back(yes_no("Force Mail chk :", 13, 44, "Always use these areas in the mail check"));
    // The levels are 16-bit words: a larger typed number holds the cursor.
    fs.push_back(number_field("Read Security  :", 15, 5, 5, 65535, "Security level required to read in an area"));
    sets::add_flag_sets(fs, kReadBlock);
    fs.push_back(number_field("Write Security :", 15, 32, 5, 65535, "Security level needed to write into an area"));
    sets::add_flag_sets(fs, kWriteBlock);
    fs.push_back(number_field("Sysop Security :", 15, 55, 5, 65535, "Security level needed for Sysop-Access"));
    sets::add_flag_sets(fs, kSysopBlock);
    if (kind == 0) fs.push_back(sets::groups_field("Valid for FE-Groups:", 21, 5, 26, nullptr));

    f.draw = [](const ui::Form& form, int i, uint8_t text, uint8_t back) {
        const int width = form.fields[static_cast<std::size_t>(i)].width;
        if (i != kName || width == kNameArea) return false;
        sets::draw_in_area(form, i, kNameArea, width, text, back);
        return true;
    };
    return f;
}

constexpr std::pair<int, uint8_t> kOptionBits[] = {
    {kCombined, 0x01}, {kDefaultComb, 0x02}, {kAllowDelete, 0x04}, {kTaglines, 0x08},
    {kTemplate, 0x10}, {kEightBit, 0x20},    {kForceMail, 0x40}};
constexpr sets::FlagField kFlagSets[] = {{kReadFlags, F::read_flags_on, F::read_flags_off},
                                         {kWriteFlags, F::write_flags_on, F::write_flags_off},
                                         {kSysopFlags, F::sysop_flags_on, F::sysop_flags_off}};

void sbbs_load(ui::Form& f, const sets::SetView& r) {
    f.values[kName] = r.text(F::name);
    sets::load_code(f, kNameSource, r, F::description_source);
    sets::load_code(f, kQwkName, r, F::name_option);
    sets::load_code(f, kStatus, r, F::sbbs_status);
    sets::load_number(f, kMinAge, r, F::min_age);
    sets::load_code(f, kUserNames, r, F::user_names);
    sets::load_code(f, kReplyStatus, r, F::area_status);
    sets::load_bits(f, r, F::option_bits, kOptionBits);
    // The group as stored; the screen shows any byte as its glyph.
    const uint8_t g = r.byte(F::sbbs_group);
    f.values[kGroup] = g ? std::string(1, static_cast<char>(g)) : std::string();
    sets::load_number(f, kReadLevel, r, F::read_level);
    sets::load_number(f, kWriteLevel, r, F::write_level);
    sets::load_number(f, kSysopLevel, r, F::sysop_level);
    sets::load_flag_sets(f, kFlagSets, r);
}

void sbbs_store(const ui::Form& f, sets::SetView& r) {
    r.set_text(F::name, f.values[kName]);
    sets::store_number(f, kReadLevel, r, F::read_level);
    sets::store_number(f, kWriteLevel, r, F::write_level);
    sets::store_number(f, kSysopLevel, r, F::sysop_level);
    sets::store_number(f, kMinAge, r, F::min_age);
    sets::store_code(f, kNameSource, r, F::description_source);
    sets::store_code(f, kQwkName, r, F::name_option);
    sets::store_code(f, kStatus, r, F::sbbs_status);
    sets::store_code(f, kUserNames, r, F::user_names);
    sets::store_code(f, kReplyStatus, r, F::area_status);
    const std::string& g = f.values[kGroup];
    r.set_byte(F::sbbs_group, g.empty() ? 0 : static_cast<uint8_t>(g[0]));
    // Written whole: the bits of the Remote Access view are rewritten too.
    r.set_byte(F::option_bits, sets::yes_bits(f, kOptionBits));
    sets::store_flag_sets(f, kFlagSets, r);
}

const sets::Board kSuperBbs{.top = 3, .bottom = 22, .build = sbbs_form, .load = sbbs_load, .store = sbbs_store};

}  // namespace

uint8_t edit_sbbs_sets() { return sets::run_set_editor(kSuperBbs); }

}  // namespace mx
