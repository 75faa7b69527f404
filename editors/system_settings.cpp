// The System-Settings form: operator's name, log level, sound and log file.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "config/config.h"
#include "editors/editors.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"

namespace mx {

namespace {

constexpr std::size_t kNameAt = 81;      // section 1
constexpr std::size_t kSoundAt = 0;      // section 3
constexpr std::size_t kLogLevelAt = 1;   // section 3
constexpr std::size_t kLogNameAt = 3;    // section 3
constexpr std::size_t kKeptTextAt = 124; // section 3, carried through
constexpr std::size_t kTextBytes = 31;

// Up to 31 characters, NUL-padded to 31 bytes.
void put31(uint8_t* field, const std::string& text) {
    const std::size_t n = std::min(text.size(), kTextBytes);
    std::memcpy(field, text.data(), n);
    std::memset(field + n, 0, kTextBytes - n);
}

ui::Form system_form() {
    using ui::Field;
    using ui::Kind;
    ui::Form f;
    f.frame = ui::box_template(40, 7);
    f.top = 10;
    f.left = 20;
    f.frame_text = 15;
    f.frame_back = 7;
    f.fields = {
        Field{.label = "Name    :", .row = 12, .col = 23, .width = 24, .kind = Kind::Text,
              .allowed = ui::chars::Name, .options = 0,
              .help = "Your name, spelled exactly as in your other setups", .required = true},
        Field{.label = "Loglevel:", .row = 14, .col = 23, .width = 1, .kind = Kind::Text,
              .allowed = ui::chars::LogLevel, .options = ui::opt::NoBlanks | ui::opt::DigitFill,
              .help = "0 = no logging, .... 4 = full logging", .required = true},
        Field{.label = "Sound:", .row = 14, .col = 46, .width = 1, .kind = Kind::YesNo,
              .help = "Sound Yes or No ?", .required = true},
        Field{.label = "Logname :", .row = 15, .col = 23, .width = 24, .kind = Kind::Text,
              .allowed = ui::chars::Any, .options = ui::opt::AnyChar | ui::opt::NoBlanks,
              .help = "Path and name of the logfile, may contain environment-settings",
              .required = true},
    };
    return f;
}

}  // namespace

uint8_t edit_system_settings() {
    ui::Form f = system_form();
    const std::string kept = ui::field_text(&cfg::section3[kKeptTextAt], kTextBytes);
    f.values = {
        ui::field_text(&cfg::section1[kNameAt], kTextBytes),
        std::to_string(static_cast<int8_t>(cfg::section3[kLogLevelAt])),
        ui::yes_no(cfg::section3[kSoundAt] != 0),
        ui::field_text(&cfg::section3[kLogNameAt], kTextBytes),
    };

    ui::save_screen(ui::SaveArea::Form);
    ui::draw_form(f);
    ui::show_help_line(ui::padded(f.fields[0].help, 66).c_str());
    ui::show_cursor();
    const uint8_t done = ui::run_form(f);

    if (done == 1) {
        put31(&cfg::section1[kNameAt], f.values[0]);
        put31(&cfg::section3[kLogNameAt], f.values[3]);
        // Signed, so that a stored byte the form never touched comes back as it was.
        cfg::section3[kLogLevelAt] =
            static_cast<uint8_t>(std::strtol(f.values[1].c_str(), nullptr, 10));
        cfg::section3[kSoundAt] = f.values[2].find('Y') != std::string::npos ? 1 : 0;
        put31(&cfg::section3[kKeptTextAt], kept);
    }
    ui::restore_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    return 1;
}

}  // namespace mx
