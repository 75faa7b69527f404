// The System-Settings form: operator's name, log level, sound and log file.
#include "editors/editors.h"
#include "forms/binding.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"

namespace mx {

namespace {

// The name and the log file are read and written as 31-byte texts (the
// bytes after them in the name's field are left alone); a text the form
// does not show is written back the same way.
constexpr forms::How kText31{.text = forms::TextStore::Filled, .bytes = 31};

forms::Bound system_form() {
    using ui::Field;
    using ui::Kind;
    forms::Bound b;
    ui::Form& f = b.form;
    f.frame = ui::box_template(40, 7);
    f.top = 10;
    f.left = 20;
    f.frame_text = 15;
    f.frame_back = 7;
    b.add(Field{.label = "Name    :",
                .row = 12,
                .col = 23,
                .width = 24,
                .kind = Kind::Text,
                .allowed = ui::chars::Name,
                .options = 0,
                .help = "Your name, spelled exactly as in your other setups",
                .required = true},
          "system.name", kText31);
    // Signed, so that a stored byte the form never touched comes back as it was.
    b.add(Field{.label = "Loglevel:",
                .row = 14,
                .col = 23,
                .width = 1,
                .kind = Kind::Text,
                .allowed = ui::chars::LogLevel,
                .options = ui::opt::NoBlanks | ui::opt::DigitFill,
                .help = "0 = no logging, .... 4 = full logging",
                .required = true},
          "system.loglevel", {.signed_byte = true});
    b.add(Field{.label = "Sound:",
                .row = 14,
                .col = 46,
                .width = 1,
                .kind = Kind::YesNo,
                .help = "Sound Yes or No ?",
                .required = true},
          "system.sound");
    b.add(Field{.label = "Logname :",
                .row = 15,
                .col = 23,
                .width = 24,
                .kind = Kind::Text,
                .allowed = ui::chars::Any,
                .options = ui::opt::AnyChar | ui::opt::NoBlanks,
                .help = "Path and name of the logfile, may contain environment-settings",
                .required = true},
          "system.logname", kText31);
    b.carry("system.kept_text", kText31);
    return b;
}

}  // namespace

forms::Bound system_settings_table() { return system_form(); }

uint8_t edit_system_settings() {
    forms::Bound b = system_form();
    ui::Form& f = b.form;
    b.load_settings();

    ui::save_screen(ui::SaveArea::Form);
    ui::draw_form(f);
    ui::show_help_line(ui::padded(f.fields[0].help, 66).c_str());
    ui::show_cursor();
    const uint8_t done = ui::run_form(f);

    if (done == ui::form_result::Kept) b.store_settings();
    ui::restore_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    return editor_result::Kept;
}

}  // namespace mx
