// The Brisko form: the dead-area tool's day limits, excluded FastEcho
// groups, list and text file names and the PKT switch (section 1).
#include <cstring>
#include <string>

#include "config/config.h"
#include "editors/editors.h"
#include "editors/plain_copy.h"
#include "fastecho/fastecho.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"

namespace mx {

namespace {

// Section 1 places and sizes.
struct TextPlace {
    std::size_t at, size;
};
constexpr TextPlace kName{81, 35};
constexpr TextPlace kNotifyDays{2, 4};
constexpr TextPlace kAreaFixDays{6, 4};
constexpr TextPlace kExcludeFile{10, 14};
constexpr TextPlace kAsciiList{38, 14};
constexpr TextPlace kInformation{24, 14};
constexpr TextPlace kInfoHeader{157, 14};
constexpr TextPlace kVerboseList{52, 14};
constexpr TextPlace kVerboseHeader{171, 14};
constexpr TextPlace kNewEchoList{66, 14};
constexpr TextPlace kNewEchoHeader{185, 14};
constexpr std::size_t kGroupsAt = 116;   // 40 bytes
constexpr std::size_t kWritePktAt = 156;

constexpr int kTop = 6, kLeft = 10;
constexpr int kGroupField = 3;         // "Exclude:"
constexpr int kExcludeFileField = 4;

// Text fields in form order; the group picker and the Y/N field have none.
constexpr const TextPlace* kTextPlaces[] = {
    &kName,        &kNotifyDays,    &kAreaFixDays, nullptr,        &kExcludeFile,
    &kAsciiList,   &kInformation,   &kInfoHeader,  &kVerboseList,  &kVerboseHeader,
    &kNewEchoList, &kNewEchoHeader, nullptr,
};

std::vector<std::string> brisko_frame() {
    std::vector<std::string> rows = ui::box_template(61, 15);
    rows[0] = "\xDA" + std::string(28, '\xC4') + "Brisko" + std::string(25, '\xC4') + "\xBF";
    return rows;
}

ui::Field file_field(const char* label, int row, int col, const char* help) {
    return ui::Field{.label = label, .row = kTop + row, .col = kLeft + col, .width = 12,
                     .kind = ui::Kind::Text, .allowed = ui::chars::FileName,
                     .options = ui::opt::Upper | ui::opt::NoBlanks, .help = help};
}

ui::Field days_field(const char* label, int row, const char* help) {
    return ui::Field{.label = label, .row = kTop + row, .col = kLeft + 2, .width = 2,
                     .kind = ui::Kind::Text, .allowed = ui::chars::BlankDigits, .options = 0,
                     .help = help, .required = true};
}

ui::Form brisko_form() {
    using ui::Field;
    using ui::Kind;
    ui::Form f;
    f.frame = brisko_frame();
    f.top = kTop;
    f.left = kLeft;
    f.fields = {
        Field{.label = "Name :", .row = kTop + 2, .col = kLeft + 2, .width = 29, .kind = Kind::Text,
              .allowed = ui::chars::Name, .options = 0,
              .help = "Enter your name, spelled exactly as in your other setups", .required = true},
        days_field("Days before notify :", 4,
                   "How many days must an area be dead before notifying the downlinks?"),
        days_field("Days before AreaFix:", 5,
                   "How many days must an area be dead before writing areafix-mails?  "),
        Field{.label = "Exclude:", .row = kTop + 6, .col = kLeft + 2, .width = 26, .kind = Kind::Groups,
              .help = "Define the groups Brisko should not handle, use SPACE to toggle   "},
        file_field("Exclude-File  :", 7, 2, "Name of the Exclude-File                                          "),
        file_field("ASCII-List    :", 8, 2, "Name of the plain ASCII-List (can be used for manual afix-mails)  "),
        file_field("Information   :", 9, 2, "Name of the textfile (can be posted into your local echos)        "),
        file_field("Header :", 9, 34, "Header-File for the textfile                                      "),
        file_field("Verbose List  :", 10, 2, "Name of the verbose listing (which area is dead since when....)   "),
        file_field("Header :", 10, 34, "Header-File for the verbose listing                               "),
        file_field("New-Echo-List :", 11, 2, "Name of the textfile containing a list of new echos on your system"),
        file_field("Header :", 11, 34, "Header-File for the new-echo file                                 "),
        Field{.label = "Write PKT     :", .row = kTop + 12, .col = kLeft + 2, .width = 1,
              .kind = Kind::YesNo, .help = "Shall Brisko write a PKT instead of *.MSG ?                       "},
    };
    f.group_names = {fe::fe_group_names.data(), fe::kGroupNameSize};
    // Moving up from the exclude file passes over the group picker.
    f.move = [](ui::Form&, int from, bool forward) {
        return (!forward && from == kExcludeFileField) ? kGroupField - 1 : -1;
    };
    // The picker changed fe_group_flags: show the new letter list.
    f.after_edit = [](ui::Form& form, int i, uint8_t) {
        if (i == kGroupField) {
            form.values[kGroupField] = ui::group_letters(ui::fe_group_flags.data());
            form.draw_value(kGroupField, ui::colour::Value, ui::colour::ValueBack);
        }
        return false;
    };
    return f;
}

}  // namespace

uint8_t edit_dead_area_settings() {
    auto& s1 = cfg::section1;
    ui::Form f = brisko_form();
    f.values.resize(f.fields.size());
    for (std::size_t i = 0; i < f.fields.size(); ++i)
        if (const TextPlace* p = kTextPlaces[i]) f.values[i] = ui::field_text(&s1[p->at], p->size);
    std::memcpy(ui::fe_group_flags.data(), &s1[kGroupsAt], ui::fe_group_flags.size());
    f.values[kGroupField] = ui::group_letters(ui::fe_group_flags.data());
    f.values.back() = ui::yes_no(s1[kWritePktAt] != 0);

    ui::save_screen(ui::SaveArea::Form);
    ui::draw_form(f);
    ui::show_cursor();
    const uint8_t done = ui::run_form(f);

    if (done == 1) {
        for (std::size_t i = 0; i < f.fields.size(); ++i)
            if (const TextPlace* p = kTextPlaces[i]) editors::copy_plain(&s1[p->at], p->size, f.values[i]);
        std::memcpy(&s1[kGroupsAt], ui::fe_group_flags.data(), ui::fe_group_flags.size());
        s1[kWritePktAt] = ui::is_yes(f.values.back()) ? 1 : 0;
    }
    ui::restore_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    return done;
}

}  // namespace mx
