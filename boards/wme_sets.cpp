// The WME set editor: a group set (17 fields) or an area set (16 fields,
// the echo tag first and no FastEcho groups) on the set frame.  The four
// flag fields are 32-flag fields with two states; an area set also loads
// and keeps the must-not-have flags of its flags-off fields.
#include "boards/boards.h"
#include "boards/set_framework.h"

namespace mx {

namespace {

using sets::F;

// Field numbers (0-based) of the table below.
enum : int {
    kName = 0, kEchoTag = 1, kModerator = 2, kKinds = 3, kUseAlias = 4, kAliasFile = 5,
    kScanIn = 6, kSecRead = 7, kFlagsRead = 8, kSecWrite = 9, kFlagsWrite = 10,
    kSecArea = 11, kFlagsArea = 12, kSecGoto = 13, kFlagsGoto = 14, kStartAt = 15,
    kFeGroups = 16,
};

constexpr int kUseAliasFile = 2;   // "Use alias-file": the alias file is asked for
constexpr int kCommentArea = 49;   // a group comment is typed 58 wide over 49 columns
constexpr int kTagArea = 49;
constexpr int kGroupsArea = 20;    // painted 20 wide; the picker's redraw blanks 26

const std::vector<const char*> kEchoTags = {"Areacomment", "Areatag", "Areamixed"};
const std::vector<const char*> kKindTexts = {"Both", "Private", "Public", "Read Only"};
const std::vector<const char*> kAliasTexts = {"Real names only", "Prompt", "Use alias-file"};
const std::vector<const char*> kScanTexts = {"Fast", "Slow"};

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

ui::Form wme_form(uint8_t kind) {
    using sets::number_field;
    using sets::option_field;
    using sets::text_field;
    ui::Form f;
    f.option_step_marks = false;
    auto& fs = f.fields;
    if (kind == 0)
        fs.push_back(text_field("Comment   :", 4, 5, 58, "Your comment for this setting"));
    else
        fs.push_back(text_field("Tag:", 4, 5, kTagArea, "Echotag of the area this setting is valid for", true));
    fs.back().required = true;
    fs.push_back(option_field("Echo Tag  :", 5, 5, 11, kEchoTags,
                              "What shall be used as Echo Tag in WME ? Use SPACE to toggle"));
    fs.push_back(text_field("Moderator :", 6, 5, 35, "Who is the moderator of this area ?"));
    fs.push_back(option_field("Kinds     :", 7, 5, 10, kKindTexts, "Status of area, use SPACE to toggle"));
    fs.push_back(option_field("Use Alias :", 8, 5, 15, kAliasTexts,
                              "Are users allowed/forced to use aliases? Use SPACE to toggle"));
    fs.push_back(text_field("Alias File:", 9, 5, 38, "Alias-file to use"));
    fs.push_back(option_field("Scan in  :", 11, 5, 4, kScanTexts, "Scan method, SLOW or FAST, use SPACE to toggle"));
    fs.push_back(number_field("Sec Read   :", 12, 5, 4, 9999, "Security level needed to read an area"));
    fs.push_back(sets::flags32_field("Flags Read :", 13, 5, 26,
                                     "Flag setting a user needs for reading, use A-Z and 1-6"));
    fs.push_back(number_field("Sec Write  :", 14, 5, 4, 9999, "Security level needed to write into an area"));
    fs.push_back(sets::flags32_field("Flags Write:", 15, 5, 26,
                                     "Flag setting a user needs for writing, use A-Z and 1-6"));
    fs.push_back(number_field("Sec Area   :", 16, 5, 4, 9999, "Security level needed for Sysop-Access"));
    fs.push_back(sets::flags32_field("Flags Area :", 17, 5, 26,
                                     "Flag setting a user needs for sysop access, use A-Z and 1-6"));
    fs.push_back(number_field("Sec Goto   :", 18, 5, 4, 9999, "Security level needed for GOTO"));
    fs.push_back(sets::flags32_field("Flags Goto :", 19, 5, 26,
                                     "Flag setting a user needs for GOTO, use A-Z and 1-6"));
    fs.push_back(number_field("Start at :", 7, 53, 5, 65535,
                              kind == 0 ? "Starting number in MSGAREAS.WME for areas this setting is valid"
                                        : "Boardnumber for this area"));
    if (kind == 0)
        fs.push_back(sets::groups_field("Valid for FE-Groups:", 21, 5, kGroupsArea,
                                        "This setting is valid for the these FE-groups: (SPACE to toggle)"));

    // The alias file is asked for only when the users take their aliases
    // from it; going back from "Scan in  :" always reaches it.
    f.move = [](ui::Form& form, int from, bool forward) -> int {
        if (forward && from == kUseAlias)
            return form.codes[kUseAlias] == kUseAliasFile ? kAliasFile : kScanIn;
        return -1;
    };
    f.draw = wme_draw;
    sets::use_flags32(f, kMode);
    return f;
}

// A group set shows and writes only the flags-on fields and keeps its
// flags-off fields; an area set also shows and rewrites the flags-off
// fields (it has no GOTO flags: that field is shown and not stored).
constexpr sets::FlagField kGroupFlags[] = {{kFlagsRead, F::read_flags_on, F::count},
                                           {kFlagsWrite, F::write_flags_on, F::count},
                                           {kFlagsArea, F::sysop_flags_on, F::count},
                                           {kFlagsGoto, F::goto_flags_on, F::count}};
constexpr sets::FlagField kAreaFlags[] = {{kFlagsRead, F::read_flags_on, F::read_flags_off},
                                          {kFlagsWrite, F::write_flags_on, F::write_flags_off},
                                          {kFlagsArea, F::sysop_flags_on, F::sysop_flags_off},
                                          {kFlagsGoto, F::goto_flags_on, F::count}};
sets::FlagFields flag_fields(const sets::SetView& r) {
    return r.is_group() ? sets::FlagFields(kGroupFlags) : sets::FlagFields(kAreaFlags);
}

void wme_load(ui::Form& f, const sets::SetView& r) {
    f.values[kName] = r.text(F::name);
    sets::load_code(f, kEchoTag, r, F::description_source);
    f.values[kModerator] = r.text(F::area_sysop);
    sets::load_code(f, kKinds, r, F::area_status);
    sets::load_code(f, kUseAlias, r, F::user_names);
    // An area set has no alias file and no GOTO fields: they show empty.
    f.values[kAliasFile] = r.text(F::alias_file);
    sets::load_code(f, kScanIn, r, F::name_option);
    sets::load_number(f, kSecRead, r, F::read_level);
    sets::load_number(f, kSecWrite, r, F::write_level);
    sets::load_number(f, kSecArea, r, F::sysop_level);
    sets::load_number(f, kSecGoto, r, F::goto_level);
    sets::load_flags32(f, flag_fields(r), r);
    sets::load_number(f, kStartAt, r, F::start_number);
}

void wme_store(const ui::Form& f, sets::SetView& r) {
    const bool group = r.is_group();
    r.set_text(F::name, f.values[kName]);
    r.set_text(F::area_sysop, f.values[kModerator]);
    sets::store_number(f, kSecRead, r, F::read_level);
    sets::store_number(f, kSecWrite, r, F::write_level);
    sets::store_number(f, kSecArea, r, F::sysop_level);
    sets::store_number(f, kStartAt, r, F::start_number);
    sets::store_code(f, kEchoTag, r, F::description_source);
    sets::store_code(f, kKinds, r, F::area_status);
    sets::store_code(f, kUseAlias, r, F::user_names);
    sets::store_code(f, kScanIn, r, F::name_option);
    sets::store_flags32(f, flag_fields(r), r);
    if (group) {
        r.set_text(F::alias_file, f.values[kAliasFile]);
        sets::store_number(f, kSecGoto, r, F::goto_level);
        return;
    }
    // An area set: no age limit and a clear reserved byte; of the common
    // bits only the all-groups switch is kept.
    r.set_byte(F::min_age, 0);
    r.set_byte(F::reserved_byte, 0);
    r.set_byte(F::common_bits, static_cast<uint8_t>(r.byte(F::common_bits) & 0x01));
}

const sets::Board kWme{.top = 3, .bottom = 22, .build = wme_form, .load = wme_load, .store = wme_store};

}  // namespace

uint8_t edit_wme_sets() { return sets::run_set_editor(kWme); }

}  // namespace mx
