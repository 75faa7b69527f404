// The Remote Access set editor: a group set (38 fields) or an area set (37
// fields, the echo tag first and no FastEcho groups) on the set frame.
#include "boards/boards.h"
#include "boards/set_framework.h"

namespace mx {

namespace {

// The block starts at row 7, column 5, right below its security level on row 6. Four rows, one for
// each of the A to D flags, end at row 10, which leaves row 11 blank before the write level on row
// 12.
constexpr sets::FlagSetBlock kReadBlock{7,
                                        5,
                                        {"A-Flag setting a user needs for reading, use X, O and SPACE",
                                         "B-Flag setting a user needs for reading, use X, O and SPACE",
                                         "C-Flag setting a user needs for reading, use X, O and SPACE",
                                         "D-Flag setting a user needs for reading, use X, O and SPACE"}};
constexpr sets::FlagSetBlock kWriteBlock{13,
                                         5,
                                         {"A-Flag setting a user needs for writing, use X, O and SPACE",
                                          "B-Flag setting a user needs for writing, use X, O and SPACE",
                                          "C-Flag setting a user needs for writing, use X, O and SPACE",
                                          "D-Flag setting a user needs for writing, use X, O and SPACE"}};
// The lowest block: its four rows run from 19 to 22, the last row above the bottom of the frame.
constexpr sets::FlagSetBlock kSysopBlock{19,
                                         5,
                                         {"A-Flag setting a user needs for sysop access, use X, O and SPACE",
                                          "B-Flag setting a user needs for sysop access, use X, O and SPACE",
                                          "C-Flag setting a user needs for sysop access, use X, O and SPACE",
                                          "D-Flag setting a user needs for sysop access, use X, O and SPACE"}};

// Both bit bytes are written whole: bits this view does not show (option
// bits 0x08 and 0x20 of the SuperBBS view) become 0.
constexpr forms::How kWhole{.whole = true};

forms::Bound ra_form(uint8_t kind) {
    using sets::number_field;
    using sets::option_field;
    using sets::yes_no_field;
    forms::Bound b;
    b.board = "ra";
    // A code counts as a change only when it differs from the entry code.
    b.form.option_step_marks = false;
    const int name =
        kind == 0
            ? b.add(sets::text_field("Comment for this set:", 3, 5, 50, "Your comment for this setting"), "ra.comment")
            : b.add(
                  sets::text_field("AreaTag:", 3, 5, 49, "For which area shall this setting be used ? (Areatag)", true),
                  "ra.areatag");
    b.form.fields[static_cast<std::size_t>(name)].required = true;
    b.add(option_field("Description to use  :", 4, 5, 11,
                       "What shall be used as description in RA ? Use SPACE to toggle"),
          "ra.description_to_use");
    b.add(number_field("Read Security  :", 6, 5, 5, 64000, "Security level needed to read in an area"),
          "ra.read_security");
    sets::add_flag_sets(b, kReadBlock, "ra.read_flags");
    b.add(number_field("Write Security :", 12, 5, 5, 64000, "Security level needed to write into an area"),
          "ra.write_security");
    sets::add_flag_sets(b, kWriteBlock, "ra.write_flags");
    b.add(number_field("Sysop Security :", 18, 5, 5, 64000, "Security level needed for Sysop-Access"),
          "ra.sysop_security");
    sets::add_flag_sets(b, kSysopBlock, "ra.sysop_flags");
    // "Newsgroup" and "Read-Only" are nine characters: the value areas are
    // nine wide so that a shorter text covers them completely.
    b.add(option_field("Type     :", 6, 30, 9, "'Normal': Let Tolvar determine if Local/Echo/Net/etc..."), "ra.type");
    b.add(option_field("Status   :", 7, 30, 9, "Status of area, use SPACE to toggle"), "ra.status");
    b.add(option_field("Users    :", 8, 30, 15, "Are users allowed/forced to use aliases? Use SPACE to toggle"),
          "ra.users");
    // Purge days: a byte in a group set, a word in an area set.  A typed
    // value is at most 255; a larger one another board stored in an area
    // set stays as it is.
    b.add(number_field("Days old :", 9, 30, 3, 255, "Days to keep messages"), "ra.days_old");
    b.add(number_field("Days rcvd:", 10, 30, 3, 255, "Days to keep received messages"), "ra.days_rcvd");
    b.add(number_field("Max msgs :", 11, 30, 5, 65535, "Maximum number of messages to keep"), "ra.max_msgs");
    b.add(yes_no_field("Echoinfo :", 12, 30, "Append Echomail-Info to messages (Origin etc...) ?"), "ra.echoinfo",
          kWhole);
    b.add(yes_no_field("Combined :", 13, 30, "Allow users to add this area(s) to their combined area ?"), "ra.combined",
          kWhole);
    b.add(yes_no_field("Attaches :", 14, 30, "Allow file-attaches in this area ?"), "ra.attaches", kWhole);
    b.add(yes_no_field("SoftCRs  :", 15, 30, "Treat Soft-CRs as normal characters ?"), "ra.softcrs", kWhole);
    b.add(yes_no_field("Deletes  :", 16, 30, "Allow users to delete mails in this area(s) ?"), "ra.deletes", kWhole);
    b.add(number_field("Age      :", 17, 30, 2, 99, "How old must users be to get access to this area(s) ?"), "ra.age");
    b.add(number_field("Group    :", 18, 30, 5, 65535, "To which primary group do these areas belong ?"), "ra.group");
    b.add(number_field("AltGroup1:", 6, 57, 5, 65535, "To which alternate group 1 do these areas belong ?"),
          "ra.altgroup1");
    b.add(number_field("AltGroup2:", 7, 57, 5, 65535, "To which alternate group 2 do these areas belong ?"),
          "ra.altgroup2");
    b.add(number_field("AltGroup3:", 8, 57, 5, 65535, "To which alternate group 3 do these areas belong ?"),
          "ra.altgroup3");
    b.add(yes_no_field("AllGroups:", 9, 57, "Are the areas in all message-groups ?"), "ra.all_groups", kWhole);
    b.add(yes_no_field("FE-Origin:", 11, 57, "Shall the origin line be taken from Fastecho's config ?"), "ra.fe_origin",
          kWhole);
    b.add(number_field("Start at#:", 12, 57, 5, 65535, "Startingnumber for Messages.RA"), "ra.start_at");
    b.add(number_field("Net-Reply:", 13, 57, 5, 65535, "Boardnumber for Netmail-Replies"), "ra.net_reply");
    if (kind == 0)
        b.add(sets::groups_field("Valid for FE-Groups:", 20, 30, 26,
                                 "This setting is valid for the these FE-groups: (SPACE to toggle)"),
              "ra.valid_for_fe_groups");
    return b;
}

// The frame starts one row higher and ends one row lower than that of the other two boards,
// because the fields here fill rows 3 to 22.
const sets::Board kRemoteAccess{.top = 2, .bottom = 23, .build = ra_form};

}  // namespace

// No kind is passed in; the choice between group and area sets is the shared set_kind.
uint8_t edit_ra_sets() { return sets::run_set_editor(kRemoteAccess); }
// Returns the table alone, for the kind the caller names, without running the editor.
forms::Bound ra_sets_table(uint8_t kind) { return ra_form(kind); }

}  // namespace mx
