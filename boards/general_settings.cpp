// The boards' general settings: one form of nine yes/no flags in section 4,
// the same for every board.
#include <cstdint>

#include "boards/boards.h"
#include "forms/binding.h"
#include "ui/draw.h"
#include "ui/form.h"

namespace mx {

namespace {

// Builds the form for the boards' general settings and runs it on the screen. Each field is added
// together with the key of the setting it edits, and that pairing is what loading and storing go
// by. The editor loads the settings into a fresh form, lets the user work on it, and stores them
// only if the form ends as kept. The table function hands out the same form without running it.
forms::Bound general_form() {
    using ui::Field;
    // The answer stands in its own column, which must clear the label: "Import Dupeboard:" takes
    // 17 columns from 15, so column 32 stays blank and the answer is at 33.
    auto yn = [](const char* label, int row, int col, int value_col, const char* help) {
        return Field{.label = label,
                     .row = row,
                     .col = col,
                     .width = 1,
                     .kind = ui::Kind::YesNo,
                     .help = help,
                     .required = true,
                     .value_col = value_col};
    };
    const char* const purge = "If 'YES', Tolvar will use the purge-info defined in FastEcho";
    forms::Bound b;
    ui::Form& f = b.form;
    f.frame = ui::box_template(52, 11);
    f.top = 10;
    f.left = 13;
    b.add(yn("Import Dupeboard:", 12, 15, 33, "Shall Fastecho's DUPEBOARD(s) be imported into the BBS-Setup?"),
          "bbs.import_dupeboard");
    b.add(yn("Badmail-Board:", 12, 42, 57, "Shall Fastecho's BADMAIL-Board(s) be imported into the BBS-Setup?"),
          "bbs.badmail_board");
    // The two switches are bits of a word whose other 14 bits are carried.
    b.add(yn("Create Messages-File:", 13, 15, 37, "Shall Tolvar always create a brand new message-file ?"),
          "bbs.create_messages_file");
    b.add(yn("Use QWK-Mode :", 13, 42, 57, "Shall Tolvar use a QWK-compatible method when converting ?"),
          "bbs.use_qwk_mode");
    b.add(yn("Security   Read:", 17, 15, 32, "If 'YES', Tolvar will use the Read-Security defined in FastEcho"),
          "bbs.security_read");
    b.add(yn("Write:", 17, 36, 43, "If 'YES', Tolvar will use the Write-Security defined in FastEcho"),
          "bbs.security_write");
    b.add(yn("Purging   #Msgs:", 18, 15, 32, purge), "bbs.purging_msgs");
    b.add(yn(" #Days:", 18, 35, 43, purge), "bbs.purging_days");
    b.add(yn(" #Rcvd Days:", 18, 46, 59, purge), "bbs.purging_rcvd_days");
    // The heading is drawn text, not a field, so it has no key and takes no input.
    f.decorate = [](ui::Form&) {
        ui::put_label(15, 16, ui::colour::Frame, ui::colour::NormalBack,
                      "Use the following settings from Fastecho.Cfg:");
    };
    return b;
}

}  // namespace

forms::Bound general_settings_table() { return general_form(); }

uint8_t edit_general_settings() {
    forms::Bound b = general_form();
    ui::Form& f = b.form;
    b.load_settings();

    ui::save_screen(ui::SaveArea::Form);
    ui::draw_form(f);
    ui::show_cursor();
    const uint8_t exit_code = ui::run_form(f);
    ui::restore_screen(ui::SaveArea::Form);

    // The edits live in the local b, so any other way out of the form drops them when the function
    // returns.
    if (exit_code == ui::form_result::Kept) b.store_settings();
    ui::hide_cursor();
    return exit_code;
}

}  // namespace mx
