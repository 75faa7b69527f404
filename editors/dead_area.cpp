// The Brisko form: the dead-area tool's day limits, excluded FastEcho
// groups, list and text file names and the PKT switch (section 1).
#include <string>

#include "editors/editors.h"
#include "fastecho/fastecho.h"
#include "forms/binding.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"

namespace mx {

namespace {

// Screen cell of the frame's top left corner. The form's rows and columns are offsets added to
// these two, so moving the whole box means changing only them.
constexpr int kTop = 6, kLeft = 10;
// Field numbers count from 0 in the order of the b.add calls in brisko_form: name 0, the two day
// limits 1 and 2, the groups 3, the exclude file 4. A field added before these shifts both
// constants.
constexpr int kGroupField = 3;  // "Exclude:"
constexpr int kExcludeFileField = 4;

// Texts go back as a plain copy: the text and its NUL, the rest of the
// field as it was.
constexpr forms::How kPlain{.text = forms::TextStore::Plain};

std::vector<std::string> brisko_frame() {
    std::vector<std::string> rows = ui::box_template(61, 15);
    // The titled row has to stay as wide as the template's other rows: 1 + 28 + 6 + 25 + 1 = 61
    // cells. A longer title needs as many fewer line characters.
    rows[0] = "\xDA" + std::string(28, '\xC4') + "Brisko" + std::string(25, '\xC4') + "\xBF";
    return rows;
}

// Twelve cells take a name of eight characters, a dot and an extension of three, with no room for
// a path.
ui::Field file_field(const char* label, int row, int col, const char* help) {
    return ui::Field{.label = label,
                     .row = kTop + row,
                     .col = kLeft + col,
                     .width = 12,
                     .kind = ui::Kind::Text,
                     .allowed = ui::chars::FileName,
                     .options = ui::opt::Upper | ui::opt::NoBlanks,
                     .help = help};
}

// The limit is edited as text, not as a Number field, so no maximum is set here: the width of two
// characters is what caps it at 99.
ui::Field days_field(const char* label, int row, const char* help) {
    return ui::Field{.label = label,
                     .row = kTop + row,
                     .col = kLeft + 2,
                     .width = 2,
                     .kind = ui::Kind::Text,
                     .allowed = ui::chars::BlankDigits,
                     .options = 0,
                     .help = help,
                     .required = true};
}

forms::Bound brisko_form() {
    using ui::Field;
    using ui::Kind;
    forms::Bound b;
    ui::Form& f = b.form;
    f.frame = brisko_frame();
    f.top = kTop;
    f.left = kLeft;
    b.add(Field{.label = "Name :",
                .row = kTop + 2,
                .col = kLeft + 2,
                .width = 29,
                .kind = Kind::Text,
                .allowed = ui::chars::Name,
                .options = 0,
                .help = "Enter your name, spelled exactly as in your other setups",
                .required = true},
          "system.name", kPlain);
    b.add(days_field("Days before notify :", 4, "How many days must an area be dead before notifying the downlinks?"),
          "brisko.days_before_notify", kPlain);
    b.add(days_field("Days before AreaFix:", 5, "How many days must an area be dead before writing areafix-mails?  "),
          "brisko.days_before_areafix", kPlain);
    // One cell for each group letter A to Z. Bound without kPlain, which concerns only how texts
    // are stored.
    b.add(Field{.label = "Exclude:",
                .row = kTop + 6,
                .col = kLeft + 2,
                .width = 26,
                .kind = Kind::Groups,
                .help = "Define the groups Brisko should not handle, use SPACE to toggle   "},
          "brisko.exclude");
    b.add(file_field("Exclude-File  :", 7, 2, "Name of the Exclude-File                                          "),
          "brisko.exclude_file", kPlain);
    b.add(file_field("ASCII-List    :", 8, 2, "Name of the plain ASCII-List (can be used for manual afix-mails)  "),
          "brisko.ascii_list", kPlain);
    b.add(file_field("Information   :", 9, 2, "Name of the textfile (can be posted into your local echos)        "),
          "brisko.information", kPlain);
    // Shares its row with the field before it: that one starts at column 2 with a 15-character
    // label and 12 cells, so it ends short of column 34. Adding the pair left then right keeps the
    // Tab order along the row.
    b.add(file_field("Header :", 9, 34, "Header-File for the textfile                                      "),
          "brisko.information_header", kPlain);
    b.add(file_field("Verbose List  :", 10, 2, "Name of the verbose listing (which area is dead since when....)   "),
          "brisko.verbose_list", kPlain);
    b.add(file_field("Header :", 10, 34, "Header-File for the verbose listing                               "),
          "brisko.verbose_list_header", kPlain);
    b.add(file_field("New-Echo-List :", 11, 2, "Name of the textfile containing a list of new echos on your system"),
          "brisko.new_echo_list", kPlain);
    b.add(file_field("Header :", 11, 34, "Header-File for the new-echo file                                 "),
          "brisko.new_echo_list_header", kPlain);
    b.add(Field{.label = "Write PKT     :",
                .row = kTop + 12,
                .col = kLeft + 2,
                .width = 1,
                .kind = Kind::YesNo,
                .help = "Shall Brisko write a PKT instead of *.MSG ?                       "},
          "brisko.write_pkt");
    f.group_names = {fe::fe_group_names.data(), fe::kGroupNameSize};
    // Moving up from the exclude file passes over the group picker.
    f.move = [](ui::Form&, int from, bool forward) {
        // The result is the field to go to, and -1 leaves the move as it is. Going back from field
        // 4 gives 3 - 1 = 2, the AreaFix limit; going forward from 4, or leaving another field,
        // gives -1.
        return (!forward && from == kExcludeFileField) ? kGroupField - 1 : -1;
    };
    // The picker changed fe_group_flags: show the new letter list.
    f.after_edit = [](ui::Form& form, int i, uint8_t) {
        if (i == kGroupField) {
            form.values[kGroupField] = ui::group_letters(ui::fe_group_flags.data());
            form.draw_value(kGroupField, ui::colour::Value, ui::colour::ValueBack);
        }
        // No key is used up here, unlike the area-list form, which returns true after showing help
        // for F1.
        return false;
    };
    // Neither lambda captures anything, so the form can be returned by value without holding a
    // reference to this function's locals.
    return b;
}

}  // namespace

forms::Bound dead_area_table() { return brisko_form(); }

// Passes run_form's result on unchanged, which works because editors.h asserts that the Kept and
// Left codes agree.
uint8_t edit_dead_area_settings() {
    forms::Bound b = brisko_form();
    ui::Form& f = b.form;
    // Must come before draw_form, or the form would show fields without their stored values.
    b.load_settings();

    ui::save_screen(ui::SaveArea::Form);
    ui::draw_form(f);
    ui::show_cursor();
    const uint8_t done = ui::run_form(f);

    // When the form is left without keeping, the typed values exist only in b and go with it.
    if (done == ui::form_result::Kept) b.store_settings();
    ui::restore_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    return done;
}

}  // namespace mx
