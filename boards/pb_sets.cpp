// The ProBoard set editor: a group set (25 fields) or an area set (24
// fields, the echo tag first and no FastEcho groups) on the set frame.  The
// read, write and sysop flags are 32-flag fields with three states.
#include "boards/boards.h"
#include "boards/set_framework.h"

namespace mx {

namespace {

// Describes the ProBoard set form and hands it to the shared set editor, which does the running.
// One builder serves both kinds of set, changing the name field, some limits and help texts, and
// the FastEcho groups. Most fields are bound to the same "ra." keys as the Remote Access form;
// only the EchoMail tag, the QWK area name and the sysop have "pb." keys.
constexpr sets::FlagMode kMode = sets::FlagMode::ThreeStates;
// The common bits are written whole.
constexpr forms::How kWhole{.whole = true};

// Only kind 0 gives the group set form; any other value gives the area set form.
forms::Bound pb_form(uint8_t kind) {
    using sets::number_field;
    using sets::option_field;
    using sets::yes_no_field;
    forms::Bound b;
    b.board = "pb";
    // add returns the new field's index, which is kept so that the name can be made required
    // below, whichever of the two was added.
    const int name =
        kind == 0 ? b.add(sets::text_field("Comment       :", 4, 5, 27, "Your comment for this setting"), "ra.comment")
                  : b.add(sets::text_field("Tag:", 4, 5, 40, "Echotag of the area this setting is valid for", true),
                          "ra.areatag");
    b.form.fields[static_cast<std::size_t>(name)].required = true;
    b.add(option_field("Description   :", 5, 5, 11, "What shall be used as description in PB ? Use SPACE to toggle"),
          "ra.description_to_use");
    b.add(option_field("Message Type  :", 7, 5, 10, "Status of area, use SPACE to toggle"), "ra.status");
    b.add(option_field("Name Options  :", 8, 5, 15, "Are users allowed/forced to use aliases? Use SPACE to toggle"),
          "ra.users");
    b.add(number_field("Read Level    :", 11, 5, 5, 65535, "Security level needed to read in an area"),
          "ra.read_security");
    // A to Z and 1 to 6 make 26 + 6 = 32 flags, one column each. The three flag labels start at
    // different columns so that they all end at column 39 and the flags line up.
    b.add(sets::flags32_field("Read Flags:", 11, 29, 32, "Flag setting a user needs for reading, use A-Z and 1-6"),
          "ra.read_flags");
    b.add(number_field("Write Level   :", 12, 5, 5, 65535, "Security level needed to write into an area"),
          "ra.write_security");
    b.add(sets::flags32_field("Write Flags:", 12, 28, 32, "Flag setting a user needs for writing, use A-Z and 1-6"),
          "ra.write_flags");
    b.add(number_field("Sysop Level   :", 13, 5, 5, 65535, "Security level needed for Sysop-Access"),
          "ra.sysop_security");
    b.add(
        sets::flags32_field("Sysop Flags:", 13, 28, 32, "Flag setting a user needs for sysop access, use A-Z and 1-6"),
        "ra.sysop_flags");
    b.add(yes_no_field("Use Fe-Origin:", 16, 5, "Shall the origin-lines defined in Fastecho's config be used ?"),
          "ra.fe_origin", kWhole);
    b.add(option_field("EchoMail Tag :", 17, 5, 11, "What shall be used as EchoMail-tag in PB ? Use SPACE to toggle"),
          "pb.echomail_tag");
    b.add(option_field("QWK Area Name:", 18, 5, 11, "What shall be used as QWK Area Name in PB ? Use SPACE to toggle"),
          "pb.qwk_area_name");
    // The limit is 999 here, while the Remote Access form accepts up to 65535 for the same key.
    b.add(number_field("Reply Area   :", 19, 5, 5, 999, "Area number the replies will be posted into"), "ra.net_reply");
    b.add(sets::text_field("Sysop        :", 20, 5, 36, "Who is the sysop of this area ?"), "pb.sysop");
    // The three arrays are read with one index and must stay in the same order. The screen counts
    // from 1 but the keys do not: "Group #1" is ra.group and "Group #2" is ra.altgroup1, down to
    // "Group #4" with ra.altgroup3. They take rows 4 to 7.
    static const char* const kGroupLabels[4] = {"Group #1 :", "Group #2 :", "Group #3 :", "Group #4 :"};
    static const char* const kGroupKeys[4] = {"ra.group", "ra.altgroup1", "ra.altgroup2", "ra.altgroup3"};
    static const char* const kGroupHelp[4] = {
        "To which alternate group 1 do these areas belong ?", "To which alternate group 2 do these areas belong ?",
        "To which alternate group 3 do these areas belong ?", "To which alternate group 4 do these areas belong ?"};
    for (int g = 0; g < 4; ++g) b.add(number_field(kGroupLabels[g], 4 + g, 52, 3, 127, kGroupHelp[g]), kGroupKeys[g]);
    b.add(yes_no_field("All groups :", 9, 50, "Are the areas in all message-groups ?"), "ra.all_groups", kWhole);
    // Purge days are a byte in a group set and a word in an area set.
    const long days_max = kind == 0 ? 255 : 999;
    b.add(number_field("Kill after ", 16, 51, 5, days_max, "Days to keep messages"), "ra.days_old");
    b.add(number_field("Kill rcvd after ", 17, 46, 5, days_max, "Days to keep received messages"), "ra.days_rcvd");
    b.add(number_field("Max ", 18, 58, 5, 9999, "Maximum number of messages to keep"), "ra.max_msgs");
    // One key with two meanings: the first number of a range for a group set, the board number
    // itself for an area set.
    b.add(number_field("Start at ", 19, 53, 5, 65535,
                       kind == 0 ? "Starting number in PROCFG for areas this setting is valid for"
                                 : "Boardnumber for this area"),
          "ra.start_at");
    // An area set is tied to one area by its tag, so it has no list of groups; this is the 25th
    // field of a group set.
    if (kind == 0)
        b.add(sets::groups_field("Valid for FE-Groups:", 21, 5, 26,
                                 "This setting is valid for the these FE-groups: (SPACE to toggle)"),
              "ra.valid_for_fe_groups");
    // ProBoard has no age limit: the age and the reserved byte after the
    // SuperBBS group are always written 0.
    b.carry("ra.age", {.zero = true});
    b.carry("ra.reserved", {.zero = true});

    // The mode is given to the form as a whole, after the read, write and sysop flag fields have
    // been added.
    sets::use_flags32(b.form, kMode);
    return b;
}

// The fields lie on rows 4 to 21, just inside top and bottom; a field on a further row needs these
// limits moved as well.
const sets::Board kProBoard{.top = 3, .bottom = 22, .build = pb_form};

}  // namespace

uint8_t edit_pb_sets() { return sets::run_set_editor(kProBoard); }
forms::Bound pb_sets_table(uint8_t kind) { return pb_form(kind); }

}  // namespace mx
