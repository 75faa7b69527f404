// The WME set editor: a group set (17 fields) or an area set (16 fields,
// the echo tag first and no FastEcho groups) on the set frame.  The four
// flag fields are 32-flag fields with two states; an area set also loads
// and keeps the must-not-have flags of its flags-off fields.
#include "boards/boards.h"
#include "boards/set_framework.h"

namespace mx {

namespace {

// Field numbers (0-based) the hooks refer to.
enum : int { kName = 0, kUseAlias = 4, kAliasFile = 5, kScanIn = 6 };

constexpr int kUseAliasFile = 2;  // "Use alias-file": the alias file is asked for
constexpr int kCommentArea = 49;  // a group comment is typed 58 wide over 49 columns
constexpr int kTagArea = 49;
constexpr int kGroupsArea = 20;  // painted 20 wide; the picker's redraw blanks 26

constexpr sets::FlagMode kMode = sets::FlagMode::TwoStates;

bool wme_draw(const ui::Form& f, int i, uint8_t text, uint8_t back) {
    const ui::Field& fd = f.fields[static_cast<std::size_t>(i)];
    if (fd.kind == ui::Kind::Groups) {
        // The form's first drawing paints the area; after the picker the
        // value is redrawn over 26 blanks.
        sets::draw_in_area(f, i, f.current == i ? 26 : kGroupsArea, 26, text, back);
        return true;
    }
    if (i == kName && fd.width > kCommentArea) {
        sets::draw_in_area(f, i, kCommentArea, fd.width, text, back);
        return true;
    }
    return false;
}

forms::Bound wme_form(uint8_t kind) {
    using sets::number_field;
    using sets::option_field;
    using sets::text_field;
    forms::Bound b;
    b.board = "wme";
    ui::Form& f = b.form;
    f.option_step_marks = false;
    // A group set shows and writes only the must-have flags and keeps its
    // must-not-have bytes; an area set also shows and rewrites those.
    const forms::How flags{.must_have = kind == 0};
    if (kind == 0) b.add(text_field("Comment   :", 4, 5, 58, "Your comment for this setting"), "ra.comment");
    else b.add(text_field("Tag:", 4, 5, kTagArea, "Echotag of the area this setting is valid for", true), "ra.areatag");
    f.fields.back().required = true;
    b.add(option_field("Echo Tag  :", 5, 5, 11, "What shall be used as Echo Tag in WME ? Use SPACE to toggle"),
          "ra.description_to_use");
    b.add(text_field("Moderator :", 6, 5, 35, "Who is the moderator of this area ?"), "pb.sysop");
    b.add(option_field("Kinds     :", 7, 5, 10, "Status of area, use SPACE to toggle"), "ra.status");
    b.add(option_field("Use Alias :", 8, 5, 15, "Are users allowed/forced to use aliases? Use SPACE to toggle"),
          "ra.users");
    // An area set has no alias file and no GOTO fields: they show empty
    // and are not stored.
    b.add(text_field("Alias File:", 9, 5, 38, "Alias-file to use"), "wme.alias_file");
    b.add(option_field("Scan in  :", 11, 5, 4, "Scan method, SLOW or FAST, use SPACE to toggle"), "pb.qwk_area_name");
    b.add(number_field("Sec Read   :", 12, 5, 4, 9999, "Security level needed to read an area"), "ra.read_security");
    b.add(sets::flags32_field("Flags Read :", 13, 5, 26, "Flag setting a user needs for reading, use A-Z and 1-6"),
          "ra.read_flags", flags);
    b.add(number_field("Sec Write  :", 14, 5, 4, 9999, "Security level needed to write into an area"),
          "ra.write_security");
    b.add(sets::flags32_field("Flags Write:", 15, 5, 26, "Flag setting a user needs for writing, use A-Z and 1-6"),
          "ra.write_flags", flags);
    b.add(number_field("Sec Area   :", 16, 5, 4, 9999, "Security level needed for Sysop-Access"), "ra.sysop_security");
    b.add(sets::flags32_field("Flags Area :", 17, 5, 26, "Flag setting a user needs for sysop access, use A-Z and 1-6"),
          "ra.sysop_flags", flags);
    b.add(number_field("Sec Goto   :", 18, 5, 4, 9999, "Security level needed for GOTO"), "wme.sec_goto");
    b.add(sets::flags32_field("Flags Goto :", 19, 5, 26, "Flag setting a user needs for GOTO, use A-Z and 1-6"),
          "wme.flags_goto");
    b.add(number_field("Start at :", 7, 53, 5, 65535,
                       kind == 0 ? "Starting number in MSGAREAS.WME for areas this setting is valid"
                                 : "Boardnumber for this area"),
          "ra.start_at");
    if (kind == 0) {
        b.add(sets::groups_field("Valid for FE-Groups:", 21, 5, kGroupsArea,
                                 "This setting is valid for the these FE-groups: (SPACE to toggle)"),
              "ra.valid_for_fe_groups");
    } else {
        // An area set: no age limit and a clear reserved byte; of the common
        // bits only the all-groups switch is kept.
        b.carry("ra.age", {.zero = true});
        b.carry("ra.reserved", {.zero = true});
        b.carry("ra.all_groups", {.whole = true});
    }

    // The alias file is asked for only when the users take their aliases
    // from it; going back from "Scan in  :" always reaches it.
    f.move = [](ui::Form& form, int from, bool forward) -> int {
        if (forward && from == kUseAlias) return form.codes[kUseAlias] == kUseAliasFile ? kAliasFile : kScanIn;
        return -1;
    };
    f.draw = wme_draw;
    sets::use_flags32(f, kMode);
    return b;
}

const sets::Board kWme{.top = 3, .bottom = 22, .build = wme_form};

}  // namespace

uint8_t edit_wme_sets() { return sets::run_set_editor(kWme); }
forms::Bound wme_sets_table(uint8_t kind) { return wme_form(kind); }

}  // namespace mx
