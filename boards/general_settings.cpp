// The boards' general settings: one form of nine yes/no flags in section 4,
// the same for every board.
#include <cstdint>

#include "boards/boards.h"
#include "config/config.h"
#include "ui/draw.h"
#include "ui/form.h"

namespace mx {

namespace {

// Where each field lives: a byte at `at` (bit 0), or a bit of the word at
// offset 9.
struct Place {
    std::size_t at;
    uint16_t word_bit;   // 0: the whole byte
};
constexpr std::size_t kWordAt = 9;

constexpr Place kPlaces[9] = {
    {1, 0},               // import_dupeboard
    {2, 0},               // import_badmail
    {kWordAt, 0x0001},    // new_message_file
    {kWordAt, 0x0002},    // qwk_mode
    {4, 0},               // fe_read_security
    {6, 0},               // fe_write_security
    {3, 0},               // fe_purge_msgs
    {8, 0},               // fe_purge_days
    {7, 0},               // fe_purge_rcvd_days
};

uint16_t word9() {
    return static_cast<uint16_t>(cfg::section4[kWordAt] | cfg::section4[kWordAt + 1] << 8);
}
void set_word9(uint16_t w) {
    cfg::section4[kWordAt] = static_cast<uint8_t>(w & 0xFF);
    cfg::section4[kWordAt + 1] = static_cast<uint8_t>(w >> 8);
}

ui::Form general_form() {
    using ui::Field;
    auto yn = [](const char* label, int row, int col, int value_col, const char* help) {
        return Field{.label = label, .row = row, .col = col, .width = 1, .kind = ui::Kind::YesNo,
                     .help = help, .required = true, .value_col = value_col};
    };
    const char* const purge = "If 'YES', Tolvar will use the purge-info defined in FastEcho";
    ui::Form f;
    f.frame = ui::box_template(52, 11);
    f.top = 10;
    f.left = 13;
    f.fields = {
        yn("Import Dupeboard:", 12, 15, 33,
           "Shall Fastecho's DUPEBOARD(s) be imported into the BBS-Setup?"),
        yn("Badmail-Board:", 12, 42, 57,
           "Shall Fastecho's BADMAIL-Board(s) be imported into the BBS-Setup?"),
        yn("Create Messages-File:", 13, 15, 37,
           "Shall Tolvar always create a brand new message-file ?"),
        yn("Use QWK-Mode :", 13, 42, 57,
           "Shall Tolvar use a QWK-compatible method when converting ?"),
        yn("Security   Read:", 17, 15, 32,
           "If 'YES', Tolvar will use the Read-Security defined in FastEcho"),
        yn("Write:", 17, 36, 43,
           "If 'YES', Tolvar will use the Write-Security defined in FastEcho"),
        yn("Purging   #Msgs:", 18, 15, 32, purge),
        yn(" #Days:", 18, 35, 43, purge),
        yn(" #Rcvd Days:", 18, 46, 59, purge),
    };
    f.decorate = [](ui::Form&) {
        ui::put_label(15, 16, ui::colour::Frame, ui::colour::NormalBack,
                      "Use the following settings from Fastecho.Cfg:");
    };
    return f;
}

}  // namespace

uint8_t edit_general_settings() {
    ui::Form f = general_form();
    f.values.resize(9);
    const uint16_t w = word9();
    for (std::size_t i = 0; i < 9; ++i) {
        const Place& p = kPlaces[i];
        f.values[i] = ui::yes_no(p.word_bit ? (w & p.word_bit) != 0 : cfg::section4[p.at] != 0);
    }

    ui::save_screen(ui::SaveArea::Form);
    ui::draw_form(f);
    ui::show_cursor();
    const uint8_t exit_code = ui::run_form(f);
    ui::restore_screen(ui::SaveArea::Form);

    if (exit_code == 1) {
        uint16_t word = static_cast<uint16_t>(w & ~0x0003u);   // the other 14 bits are carried
        for (std::size_t i = 0; i < 9; ++i) {
            const Place& p = kPlaces[i];
            const bool yes = ui::is_yes(f.values[i]);
            if (p.word_bit) {
                if (yes) word = static_cast<uint16_t>(word | p.word_bit);
            } else {
                cfg::section4[p.at] = yes ? 1 : 0;
            }
        }
        set_word9(word);
    }
    ui::hide_cursor();
    return exit_code;
}

}  // namespace mx
