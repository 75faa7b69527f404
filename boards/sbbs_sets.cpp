// The SuperBBS set editor: a group set (31 fields) or an area set (30
// fields, no FastEcho groups) on the set frame.  Besides the shared fields
// it shows the SuperBBS status and message group, and it writes all seven
// option bits.
#include "boards/boards.h"
#include "boards/set_framework.h"
#include "ui/field.h"

namespace mx {

namespace {

// Describes the SuperBBS view of a stored set as a table of bound fields, with a drawing hook for
// the area tag, and gives its builder to the shared set editor. Several keys carry the name of
// their Remote Access use but a different label here, so the key and not the label tells which
// stored value a field changes. The hook finds the name field by this index, so that field must
// stay the first one added. The set kind selects the name field's width and key and adds the
// FastEcho groups for group sets.
constexpr int kName = 0;
constexpr int kNameArea = 50;  // an area tag is typed 49 wide over the 50 columns

// The three blocks stand side by side from row 16, at columns 5, 32 and 55, each below its
// security level on row 15. Moving a level means moving its block as well.
constexpr sets::FlagSetBlock kReadBlock{16,
                                        5,
                                        {"A-Flag setting a user needs for reading, use X, - and SPACE",
                                         "B-Flag setting a user needs for reading, use X, - and SPACE",
                                         "C-Flag setting a user needs for reading, use X, - and SPACE",
                                         "D-Flag setting a user needs for reading, use X, - and SPACE"}};
constexpr sets::FlagSetBlock kWriteBlock{16,
                                         32,
                                         {"A-Flag setting a user needs for writing, use X, - and SPACE",
                                          "B-Flag setting a user needs for writing, use X, - and SPACE",
                                          "C-Flag setting a user needs for writing, use X, - and SPACE",
                                          "D-Flag setting a user needs for writing, use X, - and SPACE"}};
constexpr sets::FlagSetBlock kSysopBlock{16,
                                         55,
                                         {"A-Flag setting a user needs for sysop access, use X, - and SPACE",
                                          "B-Flag setting a user needs for sysop access, use X, - and SPACE",
                                          "C-Flag setting a user needs for sysop access, use X, - and SPACE",
                                          "D-Flag setting a user needs for sysop access, use X, - and SPACE"}};

// The seven option bits are written whole: the bits of the Remote Access
// view are rewritten too.
constexpr forms::How kWhole{.whole = true};

// Yes/no fields: an empty value counts as "N", nothing holds the cursor.
ui::Field yes_no(const char* label, int row, int col, const char* help) {
    ui::Field fd = sets::yes_no_field(label, row, col, help);
    // Set after the shared helper has built the field, so it overrides whatever the helper chose.
    fd.required = false;
    return fd;
}

forms::Bound sbbs_form(uint8_t kind) {
    using sets::number_field;
    using sets::option_field;
    forms::Bound b;
    b.board = "sbbs";
    ui::Form& f = b.form;
    f.option_step_marks = false;
    // No upper-case conversion, also for an area tag, which keeps room for
    // its terminating zero.
    b.add(sets::text_field(
              "Description/Tag:", 4, 5, kind == 0 ? kNameArea : kNameArea - 1,
              kind == 0 ? "Your comment for this setting" : "For which area shall this setting be used ? (Areatag)"),
          kind == 0 ? "ra.comment" : "ra.areatag");
    f.fields.back().required = true;
    b.add(option_field("Name           :", 5, 5, 11, "What shall be used as description in SBBS? Use SPACE to toggle"),
          "ra.description_to_use");
    b.add(option_field("Short QWK name :", 6, 5, 11, "Short QWK name"), "pb.qwk_area_name");
    b.add(option_field("Status         :", 8, 5, 8, "Type of messages, use SPACE to toggle"), "sbbs.status");
    b.add(number_field("Minimum Age    :", 8, 44, 2, -1, "Minimum age required for these areas/this area"), "ra.age");
    b.add(option_field("User Names     :", 9, 5, 12, "How aliases are handled in these areas/this area"), "ra.users");
    b.add(option_field("Reply status   :", 9, 44, 8, "How replies are handled in these areas/this area"), "ra.status");
    b.add(yes_no("Combined       :", 10, 5, "Are these areas available from the combined"), "ra.echoinfo", kWhole);
    b.add(yes_no("Default comb   :", 10, 44, "Are these areas toggled ON as default in the combined"), "ra.combined",
          kWhole);
    b.add(yes_no("Allow Delete   :", 11, 5, "Allow message deleting in these areas/this area"), "ra.attaches", kWhole);
    b.add(yes_no("Allow taglines :", 11, 44, "Allow taglines in these areas/this area"), "sbbs.allow_taglines", kWhole);
    b.add(yes_no("Template       :", 12, 5, "Use these areas in the template system"), "ra.softcrs", kWhole);
    b.add(yes_no("8Bit -> 7Bit   :", 12, 44, "Convert 8bit -> 7bit in these areas"), "sbbs.8bit_7bit", kWhole);
    // The group as stored; the screen shows any byte as its glyph.
    ui::Field group = sets::text_field("Group          :", 13, 5, 1, "To which SBBS-group these areas belong");
    group.allowed = ui::chars::Letters;
    group.options = static_cast<uint8_t>(ui::opt::Upper | ui::opt::NoBlanks);
    b.add(group, "sbbs.group");
    b.add(yes_no("Force Mail chk :", 13, 44, "Always use these areas in the mail check"), "ra.deletes", kWhole);
    // The levels are 16-bit words: a larger typed number holds the cursor.
    b.add(number_field("Read Security  :", 15, 5, 5, 65535, "Security level required to read in an area"),
          "ra.read_security");
    sets::add_flag_sets(b, kReadBlock, "ra.read_flags");
    b.add(number_field("Write Security :", 15, 32, 5, 65535, "Security level needed to write into an area"),
          "ra.write_security");
    sets::add_flag_sets(b, kWriteBlock, "ra.write_flags");
    b.add(number_field("Sysop Security :", 15, 55, 5, 65535, "Security level needed for Sysop-Access"),
          "ra.sysop_security");
    sets::add_flag_sets(b, kSysopBlock, "ra.sysop_flags");
    if (kind == 0) b.add(sets::groups_field("Valid for FE-Groups:", 21, 5, 26, nullptr), "ra.valid_for_fe_groups");

    f.draw = [](const ui::Form& form, int i, uint8_t text, uint8_t back) {
        const int width = form.fields[static_cast<std::size_t>(i)].width;
        if (i != kName || width == kNameArea) return false;
        sets::draw_in_area(form, i, kNameArea, width, text, back);
        return true;
    };
    return b;
}

// The fields occupy rows 4 to 21, between the top and bottom rows given here.
const sets::Board kSuperBbs{.top = 3, .bottom = 22, .build = sbbs_form};

}  // namespace

uint8_t edit_sbbs_sets() { return sets::run_set_editor(kSuperBbs); }
// Gives the table for the named kind without opening the editor; the drawing hook comes with the
// form.
forms::Bound sbbs_sets_table(uint8_t kind) { return sbbs_form(kind); }

}  // namespace mx
