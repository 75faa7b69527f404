// "Text-Files": the area-list definitions of section 7 of MENDRIX.CFG.  A
// list of the 255 definitions to pick, delete or open, and a form that edits
// the picked one and writes that record alone back into the file.
#include "editors/area_lists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/config.h"
#include "config/list_sections.h"
#include "editors/editors.h"
#include "editors/help_file.h"
#include "fastecho/fastecho.h"
#include "forms/binding.h"
#include "platform/hostfs.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"
#include "ui/list_view.h"
#include "ui/state.h"

namespace mx {

uint32_t area_list_start = 0;
uint32_t area_list_position = 0;
AreaListRecord area_list_record;

namespace {

constexpr uint32_t kRecords = cfg::kRecordsPerSection;
constexpr std::size_t kRecordSize = AreaListRecord::kSize;
static_assert(kRecordSize == cfg::kAreaListSize);

constexpr const char* kUnused = "Unused";
const cfg::Entry& comment_entry() { return cfg::entry("arealist.comment"); }
// What row 25 says when a definition is kept under a comment the list clears.
constexpr const char* kCommentRule = "Comments start with a letter, digit or blank and are not \"Unused\"";

// ---- The list ------------------------------------------------------------

constexpr int kListTop = 7, kListLeft = 8, kListWidth = 65;
constexpr int kListRows = 15;   // visible rows
constexpr int kTextCol = 11;    // comments start here
constexpr int kTextWidth = 59;  // cells blanked per row

uint32_t record_pos(int index) {
    return area_list_start + static_cast<uint32_t>(index) * static_cast<uint32_t>(kRecordSize);
}

// Del on a row: the record gets the comment "Unused" and zeros elsewhere.
void delete_record(std::vector<std::string>& comments, int index) {
    comments[static_cast<std::size_t>(index)] = kUnused;
    AreaListRecord r;
    forms::put_text_of(comment_entry(), r.bytes, kUnused);
    cfg::write_bytes(record_pos(index), r.bytes.data(), r.bytes.size());
}

// ---- The form ------------------------------------------------------------

constexpr int kFormTop = 5, kFormLeft = 4, kFormWidth = 73, kFormRows = 18;

// Field numbers (0-based) the code refers to.
constexpr int kFormatField = 2, kGroupsField = 3, kGroupTextField = 6;

struct FlagField {
    const char* label;
    int row, col;
    const char* key;
    const char* help;
};
// In field order (which is not bit order).
const FlagField kFlagFields[] = {
    {"Local:", 13, 3, "arealist.local", "Include areas with type LOCAL ?"},
    {"PT:", 13, 13, "arealist.pt", "Include areas which are PASSTHROUGH ?"},
    {"Passive:", 13, 20, "arealist.passive", "Include areas which are flagged PASSIVE ?"},
    {"Squish:", 13, 32, "arealist.squish", "Include Squish-type areas ?"},
    {"SDM:", 13, 43, "arealist.sdm", "Include *.MSG-(Fido-)type areas ?"},
    {"JAM:", 13, 51, "arealist.jam", "Include JAM-type areas ?"},
    {"QBBS:", 13, 58, "arealist.qbbs", "Include QBBS-type areas ?"},
    {"Zoneinfo:", 14, 3, "arealist.zoneinfo", "Include zone-information (template %e) ?"},
    {"Pointinfo:", 14, 18, "arealist.pointinfo", "Include point-information (template %e) ?"},
    {"Include Points:", 14, 32, "arealist.include_points", "Include Point-adresses (template %e) ?"},
    {"Creation:", 14, 55, "arealist.creation", "Include Creation-message ?"},
};

int at_row(int r) { return kFormTop + r; }
int at_col(int c) { return kFormLeft + c; }

namespace opt = ui::opt;
constexpr uint8_t kAsTyped = opt::AnyChar;
constexpr uint8_t kFileName = opt::Upper | opt::AnyChar | opt::NoBlanks;
// Texts go back as a plain copy; the include flags are written whole.
constexpr forms::How kPlain{.text = forms::TextStore::Plain};
constexpr forms::How kWhole{.whole = true};

// A text field at the form's left.  A text another program stored longer
// than its field is shown as far as it fits and kept byte for byte unless
// the operator types over it.
ui::Field text_field(const char* label, int r, int width, uint8_t options, const char* help, bool required) {
    return ui::Field{.label = label,
                     .row = at_row(r),
                     .col = at_col(3),
                     .width = width,
                     .kind = ui::Kind::Text,
                     .allowed = ui::chars::Any,
                     .options = options,
                     .help = help,
                     .required = required,
                     .keep_stored = true};
}

// A security level of row 12.
ui::Field security_field(const char* label, int c, const char* help) {
    return ui::Field{.label = label,
                     .row = at_row(12),
                     .col = at_col(c),
                     .width = 5,
                     .kind = ui::Kind::Number,
                     .allowed = ui::chars::Digits,
                     .options = opt::Upper,
                     .help = help,
                     .max = 65535};
}

// The form's fields in Tab order, each bound to its catalogue key.
void add_list_fields(forms::Bound& b) {
    b.add(text_field("Comment    :", 2, 55, kAsTyped, "Your comment for this area-list", true), "arealist.comment",
          kPlain);
    b.add(text_field("Path & name:", 3, 55, kFileName, "Full path and name of the area-file", true),
          "arealist.path_name", kPlain);
    b.add(text_field("Listformat :", 4, 68, kAsTyped, "The listformat, press F1 for possible templates", true),
          "arealist.listformat", kPlain);
    b.add(ui::Field{.label = "Include groups:",
                    .row = at_row(7),
                    .col = at_col(3),
                    .width = 26,
                    .kind = ui::Kind::Groups,
                    .help = "Which groups shall be included ?"},
          "arealist.include_groups");
    b.add(text_field("Header-file:", 8, 55, kFileName, "Full path and name of the header-file to be included", false),
          "arealist.header_file", kPlain);
    b.add(text_field("Group-File :", 9, 55, kFileName, "Full path and name the file to be included between groups",
                     false),
          "arealist.group_file", kPlain);
    b.add(text_field("Group-Text :", 10, 55, kAsTyped, "Text to be inserted when groups are changing, F1 for templates",
                     false),
          "arealist.group_text", kPlain);
    b.add(text_field("Footer-File:", 11, 55, kFileName, "Full path and name of the footer-file to be included", false),
          "arealist.footer_file", kPlain);
    b.add(security_field("Min RSec:", 3, "Minimum read-security an area must have to be included"),
          "arealist.min_rsec");
    b.add(security_field("Min WSec:", 20, "Minimum write-security an area must have to be included"),
          "arealist.min_wsec");
    b.add(security_field("Max RSec:", 37, "Maximum read-security an area may have to be included"),
          "arealist.max_rsec");
    b.add(security_field("Max WSec:", 54, "Maximum write-security an area may have to be included"),
          "arealist.max_wsec");
    for (const FlagField& fl : kFlagFields)
        b.add(ui::Field{.label = fl.label,
                        .row = at_row(fl.row),
                        .col = at_col(fl.col),
                        .width = 1,
                        .kind = ui::Kind::YesNo,
                        .help = fl.help,
                        .required = true},
              fl.key, kWhole);
    b.add(ui::Field{.label = "Sort by:",
                    .row = at_row(15),
                    .col = at_col(3),
                    .width = 11,
                    .kind = ui::Kind::Option,
                    .help = "Use space to toggle. Sort by group is mandatory using group-file"},
          "arealist.sort_by");
}

// The picker leaves its result in fe_group_flags; show the letters again.
// F1 on the list format and on the group text shows their templates.
bool after_list_edit(ui::Form& form, int i, uint8_t key) {
    if (i == kGroupsField) {
        form.values[kGroupsField] = ui::group_letters(ui::fe_group_flags.data());
        form.draw_value(kGroupsField, ui::colour::Value, ui::colour::ValueBack);
        return false;
    }
    if (key == scan::F1 && (i == kFormatField || i == kGroupTextField)) {
        show_help_block(i == kFormatField ? 1 : 2);
        return true;
    }
    return false;
}

forms::Bound area_list_form() {
    forms::Bound b;
    ui::Form& f = b.form;
    f.frame = ui::box_template(kFormWidth, kFormRows);
    f.top = kFormTop;
    f.left = kFormLeft;
    f.frame_text = ui::colour::Frame;
    f.frame_back = ui::colour::NormalBack;
    add_list_fields(b);
    // The list format stands on the row below its label.
    f.fields[kFormatField].value_row = at_row(5);
    f.fields[kFormatField].value_col = at_col(3);
    f.option_step_marks = true;
    f.group_names = {fe::fe_group_names.data(), fe::kGroupNameSize};
    f.after_edit = after_list_edit;
    return b;
}

// ---- MENDRIX.HLP ---------------------------------------------------------

void draw_help_block(const HelpBlock& b) {
    CellScreen& s = screen();
    const uint8_t attr = static_cast<uint8_t>(ui::colour::NormalBack << 4 | ui::colour::Frame);
    for (std::size_t i = 0; i < b.lines.size(); ++i) {
        const std::string& line = b.lines[i];
        const int row = b.top + static_cast<int>(i);
        for (std::size_t j = 0; j < line.size(); ++j)
            s.set_cell(row, b.left + static_cast<int>(j), static_cast<uint8_t>(line[j]), attr);
    }
    // Like every window, the box is as wide as its first line.
    const int width = b.lines.empty() ? 0 : static_cast<int>(b.lines[0].size());
    ui::draw_shadow(b.top, b.left, width, static_cast<int>(b.lines.size()));
}

// Row 25 when there is no help file: where it was looked for (the end of a
// path too long for the row), until a key is pressed.
void draw_no_help_file() {
    ui::put_path_row(25, ui::colour::NormalText, ui::colour::NormalBack, "No MENDRIX.HLP found at ",
                     hostfs::full_path(help_path));
}

}  // namespace

forms::Bound area_list_table() { return area_list_form(); }

void show_help_block(int32_t n) {
    std::vector<uint8_t> data;
    HelpBlock block;
    const bool have_file = read_help_file(help_path, data);
    if (have_file && !find_help_block(data, n, block)) return;
    // Something of that name that cannot be read (no regular file, no
    // permission) is not reported as missing: it shows nothing.
    if (!have_file && hostfs::exists(help_path)) return;
    CellScreen& s = screen();
    const bool was_shown = s.cursor_visible;
    ui::hide_cursor();
    ui::save_screen(ui::SaveArea::TextView);
    if (have_file) draw_help_block(block);
    else draw_no_help_file();
    read_key();
    ui::restore_screen(ui::SaveArea::TextView);
    s.cursor_visible = was_shown;
}

uint8_t pick_area_list() {
    const cfg::ListSection section = cfg::open_list_section(7);
    if (section.status == cfg::ListSection::Refused) {
        if (!section.why.empty()) ui::show_message(section.why);
        return 0;
    }
    area_list_start = section.records_start;
    if (section.status == cfg::ListSection::Appended) {
        // An older file without area lists: its first record opens straight away.
        area_list_position = area_list_start;
        area_list_record.clear();
        return 1;
    }
    std::vector<std::string> comments = cfg::load_list_names(area_list_start, cfg::kAreaLists);

    ui::ListView view{.first_row = kListTop + 1,
                      .rows = kListRows,
                      .count = kRecords,
                      .draw_row =
                          [&comments](int index, int screen_row, bool current) {
                              ui::draw_list_text(screen_row, kTextCol, kTextWidth,
                                                 comments[static_cast<std::size_t>(index)], current);
                          },
                      .left = kListLeft + 1,
                      .right = kListLeft + kListWidth - 2};
    ui::save_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    ui::draw_window(ui::box_template(kListWidth, kListRows + 2), kListTop, kListLeft, ui::colour::Frame,
                    ui::colour::NormalBack);
    view.draw();
    uint8_t result = 2;  // still running
    while (result == 2) {
        Key k = read_input();
        if (view.take_mouse(k, keys::Enter)) continue;  // a click on the highlighted row is Enter
        if (view.move(k)) continue;
        if (k.is(keys::Enter)) {
            area_list_position = record_pos(view.current());
            result = 1;
        } else if (k.is(keys::Esc) || k.is_ext(scan::F10)) {
            result = 0;
        } else if (k.is_ext(scan::Delete)) {
            if (ui::ask_delete() == 1) {
                delete_record(comments, view.current());
                view.draw_current();
            }
        }
    }
    ui::restore_screen(ui::SaveArea::Form);
    if (result == 1 && !cfg::read_bytes(area_list_position, area_list_record.bytes.data(), kRecordSize))
        area_list_record.clear();
    return result;
}

uint8_t edit_area_lists() {
    if (pick_area_list() == 0) return 0;
    // The delete question of the list counts as no change of this record.
    ui::modified_flag = 0;
    forms::Bound b = area_list_form();
    ui::Form& f = b.form;
    b.load_record(area_list_record.bytes);
    // A definition is kept only under a comment the list keeps when it
    // loads again: the record as it would be written goes through the
    // list's own test.
    f.keep_check = [&b](ui::Form& form) {
        AreaListRecord written = area_list_record;
        b.store_record(written.bytes);
        if (!cfg::record_damaged(cfg::kAreaLists, written.bytes)) return -1;
        form.notice = kCommentRule;
        return 0;  // the comment
    };

    ui::save_screen(ui::SaveArea::Form);
    ui::draw_form(f);
    ui::show_cursor();
    const uint8_t done = ui::run_form(f);
    if (done == ui::form_result::Kept) {
        b.store_record(area_list_record.bytes);
        cfg::write_bytes(area_list_position, area_list_record.bytes.data(), kRecordSize);
    }
    ui::restore_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    return 0;
}

}  // namespace mx
