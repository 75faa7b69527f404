// The Netmail-Report form: which reports the conversion tool writes, into
// which area and under which AKA (section 5).
#include <string>

#include "editors/editors.h"
#include "forms/binding.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"

namespace mx {

namespace {

// The two bytes of report switches are written whole.
constexpr forms::How kWhole{.whole = true};

// Row and column count from the form's top-left corner at row 8, column 12, while the fields
// written out in netmail_form give screen cells. Row 7, column 15 therefore lands on screen row
// 15, column 27. If the frame moves, these two constants, f.top, f.left and the written-out cells
// have to move together.
ui::Field yes_no_field(const char* label, int row, int col, const char* help) {
    return ui::Field{.label = label,
                     .row = 8 + row,
                     .col = 12 + col,
                     .width = 1,
                     .kind = ui::Kind::YesNo,
                     .help = help,
                     .required = true};
}

// Builds a fresh form on each call, so netmail_table and edit_netmail_reports share no field
// state. The stored settings come in only when the caller runs load_settings.
forms::Bound netmail_form() {
    using ui::Field;
    using ui::Kind;
    forms::Bound b;
    ui::Form& f = b.form;
    f.frame = ui::box_template(50, 13);
    f.top = 8;
    f.left = 12;
    b.add(Field{.label = "Area         :",
                .row = 10,
                .col = 15,
                .width = 30,
                .kind = Kind::Text,
                .allowed = ui::chars::Any,
                .options = ui::opt::AnyChar | ui::opt::Upper | ui::opt::NoBlanks,
                .help = "Name of area, the reports shall be written to, blank for Netmail",
                // A tag another program stored longer than the 30 cells is
                // kept byte for byte unless typed over.
                .keep_stored = true},
          "netmail.area", {.text = forms::TextStore::Plain});
    // With signed_byte a stored 200 shows as 200 - 256 = -56, three characters for a field of two
    // cells.
    b.add(Field{.label = "Aka to use   :",
                .row = 11,
                .col = 15,
                .width = 2,
                .kind = Kind::Text,
                .allowed = ui::chars::Digits,
                .options = ui::opt::NoBlanks | ui::opt::DigitFill,
                .help = "Which AKA shall be used for the reports (0-31) ?",
                // An AKA byte of 100 or more shows as a signed number wider
                // than the two digits: kept as stored unless typed over.
                .keep_stored = true},
          "netmail.aka", {.signed_byte = true});
    b.add(Field{.label = "Create lists of passive :",
                .row = 13,
                .col = 15,
                .width = 6,
                .kind = Kind::Option,
                .help = "Which passive lists shall be written ? Use SPACE to toggle"},
          "netmail.create_lists_of_passive");
    b.add(yes_no_field("Areas w/o description   :", 6, 3, "Create a list of areas without description ?"),
          "netmail.areas_without_description");
    // The four area-type switches share screen row 15 and start at columns 15, 27, 35 and 52.
    b.add(yes_no_field("Squish:", 7, 3, "List Squish-type areas ?"), "netmail.squish", kWhole);
    b.add(yes_no_field("JAM:", 7, 15, "List JAM-type areas ?"), "netmail.jam", kWhole);
    b.add(yes_no_field("Passthrough:", 7, 23, "List passthrough areas ?"), "netmail.passthrough", kWhole);
    b.add(yes_no_field("SDM:", 7, 40, "List *.MSG-type areas ?"), "netmail.sdm", kWhole);
    b.add(yes_no_field("Error Log   :", 9, 3, "Create a report about errors logged by FastEcho ?"), "netmail.error_log",
          kWhole);
    // The leading blanks pad the label to twelve characters, the length of "Passthrough:" two rows
    // up. Both start at screen column 35, so their colons line up; the Local label below is padded
    // the same way.
    b.add(yes_no_field("      Empty:", 9, 23, "Create the report even when no errors where found ?"), "netmail.empty",
          kWhole);
    b.add(Field{.label = "Link Warning:",
                .row = 18,
                .col = 15,
                .width = 6,
                .kind = Kind::Option,
                .help = "Create a report about areas with only ONE/TWO links ?"},
          "netmail.link_warning");
    b.add(yes_no_field("      Local:", 10, 23, "Include LOCAL-Areas in the Link-Reports ?"), "netmail.local");
    return b;
}

}  // namespace

forms::Bound netmail_table() { return netmail_form(); }

// The screen is saved before anything is drawn, and the settings are loaded before draw_form so
// that the first picture already has them. The result of run_form goes back to the caller
// unchanged.
uint8_t edit_netmail_reports() {
    ui::save_screen(ui::SaveArea::Form);
    forms::Bound b = netmail_form();
    // A reference into b, so b has to live as long as the form is in use.
    ui::Form& f = b.form;
    b.load_settings();

    ui::draw_form(f);
    ui::show_cursor();
    const uint8_t done = ui::run_form(f);
    ui::restore_screen(ui::SaveArea::Form);

    // With a result other than Kept the store is skipped and the edits are dropped together with
    // b.
    if (done == ui::form_result::Kept) b.store_settings();
    ui::hide_cursor();
    return done;
}

}  // namespace mx
