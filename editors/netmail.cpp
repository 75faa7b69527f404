// The Netmail-Report form: which reports the conversion tool writes, into
// which area and under which AKA (section 5).
#include <string>

#include "config/config.h"
#include "editors/editors.h"
#include "editors/plain_copy.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"

namespace mx {

namespace {

// Section 5.
constexpr std::size_t kPassiveAt = 0, kNoDescriptionAt = 1, kAreaTypesAt = 2, kErrorReportAt = 3,
                      kLocalAt = 4, kLinkWarningAt = 5, kAkaAt = 6, kAreaAt = 7;
constexpr std::size_t kAreaSize = 60;

// Form fields (0-based).
enum : int {
    fArea, fAka, fPassive, fNoDescription, fSquish, fJam, fPassthrough, fSdm,
    fErrorLog, fEmpty, fLinkWarning, fLocal, fCount
};

// Y/N fields stored as one bit: field, byte, bit value.
struct BitPlace {
    int field;
    std::size_t at;
    uint8_t bit;
};
constexpr BitPlace kBits[] = {
    {fSquish, kAreaTypesAt, 1},  {fJam, kAreaTypesAt, 2}, {fPassthrough, kAreaTypesAt, 4},
    {fSdm, kAreaTypesAt, 8},     {fErrorLog, kErrorReportAt, 1}, {fEmpty, kErrorReportAt, 2},
};

const char* const kPassiveChoices[] = {"None  ", "Areas ", "Nodes ", "Both  "};
const char* const kLinkChoices[] = {"None ", "One  ", "Two  ", "Both "};

ui::Field yes_no_field(const char* label, int row, int col, const char* help) {
    return ui::Field{.label = label, .row = 8 + row, .col = 12 + col, .width = 1,
                     .kind = ui::Kind::YesNo, .help = help, .required = true};
}

ui::Form netmail_form() {
    using ui::Field;
    using ui::Kind;
    ui::Form f;
    f.frame = ui::box_template(50, 13);
    f.top = 8;
    f.left = 12;
    f.fields = {
        Field{.label = "Area         :", .row = 10, .col = 15, .width = 30, .kind = Kind::Text,
              .allowed = ui::chars::Any,
              .options = ui::opt::AnyChar | ui::opt::Upper | ui::opt::NoBlanks,
              .help = "Name of area, the reports shall be written to, blank for Netmail"},
        Field{.label = "Aka to use   :", .row = 11, .col = 15, .width = 2, .kind = Kind::Text,
              .allowed = ui::chars::Digits, .options = ui::opt::NoBlanks | ui::opt::DigitFill,
              .help = "Which AKA shall be used for the reports (0-31) ?",
              // An AKA byte of 100 or more shows as a signed number wider
              // than the two digits: kept as stored unless typed over.
              .keep_stored = true},
        Field{.label = "Create lists of passive :", .row = 13, .col = 15, .width = 6,
              .kind = Kind::Option,
              .help = "Which passive lists shall be written ? Use SPACE to toggle",
              .choices = {std::begin(kPassiveChoices), std::end(kPassiveChoices)}},
        yes_no_field("Areas w/o description   :", 6, 3, "Create a list of areas without description ?"),
        yes_no_field("Squish:", 7, 3, "List Squish-type areas ?"),
        yes_no_field("JAM:", 7, 15, "List JAM-type areas ?"),
        yes_no_field("Passthrough:", 7, 23, "List passthrough areas ?"),
        yes_no_field("SDM:", 7, 40, "List *.MSG-type areas ?"),
        yes_no_field("Error Log   :", 9, 3, "Create a report about errors logged by FastEcho ?"),
        yes_no_field("      Empty:", 9, 23, "Create the report even when no errors where found ?"),
        Field{.label = "Link Warning:", .row = 18, .col = 15, .width = 6, .kind = Kind::Option,
              .help = "Create a report about areas with only ONE/TWO links ?",
              .choices = {std::begin(kLinkChoices), std::end(kLinkChoices)}},
        yes_no_field("      Local:", 10, 23, "Include LOCAL-Areas in the Link-Reports ?"),
    };
    return f;
}

// The AKA text as shown ("%d" of the signed byte), back to its byte.
uint8_t aka_byte(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const unsigned long n = ui::decimal_value(negative ? text.substr(1) : text);
    return static_cast<uint8_t>(negative ? 0x100u - (n & 0xFFu) : n);
}

}  // namespace

uint8_t edit_netmail_reports() {
    auto& s5 = cfg::section5;
    ui::save_screen(ui::SaveArea::Form);
    ui::Form f = netmail_form();
    f.values.resize(fCount);
    f.codes.resize(fCount);
    f.values[fArea] = ui::field_text(&s5[kAreaAt], kAreaSize);
    f.values[fAka] = std::to_string(static_cast<int8_t>(s5[kAkaAt]));
    f.codes[fPassive] = s5[kPassiveAt];
    f.codes[fLinkWarning] = s5[kLinkWarningAt];
    f.values[fNoDescription] = ui::yes_no(s5[kNoDescriptionAt] != 0);
    f.values[fLocal] = ui::yes_no(s5[kLocalAt] != 0);
    for (const BitPlace& b : kBits) f.values[b.field] = ui::yes_no((s5[b.at] & b.bit) != 0);

    ui::draw_form(f);
    ui::show_cursor();
    const uint8_t done = ui::run_form(f);
    ui::restore_screen(ui::SaveArea::Form);

    if (done == 1) {
        s5[kPassiveAt] = static_cast<uint8_t>(f.codes[fPassive]);
        s5[kLinkWarningAt] = static_cast<uint8_t>(f.codes[fLinkWarning]);
        editors::copy_plain(&s5[kAreaAt], kAreaSize, f.values[fArea]);
        s5[kNoDescriptionAt] = ui::is_yes(f.values[fNoDescription]) ? 1 : 0;
        s5[kAreaTypesAt] = 0;
        s5[kErrorReportAt] = 0;
        for (const BitPlace& b : kBits)
            if (ui::is_yes(f.values[b.field])) s5[b.at] = static_cast<uint8_t>(s5[b.at] | b.bit);
        s5[kLocalAt] = ui::is_yes(f.values[fLocal]) ? 1 : 0;
        s5[kAkaAt] = aka_byte(f.values[fAka]);
    }
    ui::hide_cursor();
    return done;
}

}  // namespace mx
