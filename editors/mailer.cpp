// The mailer folder form (section 2), the special-board list (section 6)
// and the user window that decides which mailer users may use a board.
#include "editors/mailer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "config/codec.h"
#include "config/config.h"
#include "editors/editors.h"
#include "editors/mailer_users.h"
#include "fastecho/fastecho.h"
#include "forms/binding.h"
#include "platform/terminal.h"
#include "ui/draw.h"
#include "ui/field.h"
#include "ui/form.h"
#include "ui/list_view.h"
#include "ui/refusal.h"

namespace mx {

uint16_t board_list_top = 1;
uint16_t board_list_row = 0;

namespace {

// A special board: its name and the mask of the mailer users who may use it.
const cfg::Entry& board_name() { return cfg::entry("mailer.board.name"); }
const cfg::Entry& board_users() { return cfg::entry("mailer.board.users"); }
constexpr forms::How kPlain{.text = forms::TextStore::Plain};
constexpr int kBoardNameWidth = 39;

// List window and user window.
constexpr int kListTop = 7, kListLeft = 8, kListRows = 15, kNameCol = 11;
constexpr int kUserTop = 11, kUserLeft = 55, kUserNameCol = 57, kUserMarkCol = 73;
constexpr const char* kUserWindowHelp = "SPACE marks or clears a user; F10 keeps the marks and closes the window";
constexpr const char* kUserWindowLeave = "Only F10 leaves this window: it keeps the marks";

// The section 6 array as a whole; a short array (never loaded) is completed
// with zero records so that every record index below 255 is valid.
cfg::MutBytes board_record(std::size_t index) {
    const std::size_t need = std::size_t{cfg::kRecordsPerSection} * cfg::kSpecialBoardSize;
    if (cfg::store().section6.size() < need) cfg::store().section6.resize(need, 0);
    return cfg::field(cfg::MutBytes(cfg::store().section6), index * cfg::kSpecialBoardSize, cfg::kSpecialBoardSize);
}

// Last record number the list may scroll to.
int last_allowed_record() { return std::min<int>(fe::area_count(), cfg::kRecordsPerSection); }

void show_board_name(int index, int screen_row, bool current) {
    const cfg::MutBytes rec = board_record(static_cast<std::size_t>(index));
    ui::draw_list_text(screen_row, kNameCol, kBoardNameWidth, forms::text_of(board_name(), rec), current);
}

// User i's name (15 characters) and, when bit i of the mask is set, a mark.
void show_user(std::size_t i, int row, uint32_t mask, bool current) {
    char line[16];
    std::snprintf(line, sizeof line, "%-15.15s", mailer_user_name(i).c_str());
    ui::put_text_at(row, kUserNameCol, current ? ui::colour::PickText : ui::colour::Value,
                    current ? ui::colour::PickBack : ui::colour::ValueBack, line);
    ui::put_text_at(row, kUserMarkCol, ui::colour::Value, ui::colour::ValueBack, (mask >> i) & 1u ? "\xFE" : " ");
}

// Row 25 of the user window: which key closes it, and why there are no
// names when the mailer's file gave none (a long path loses its start).
void show_user_window_help() {
    const std::string& problem = mailer_users_problem();
    if (problem.empty()) {
        std::string line = kUserWindowHelp;
        line.resize(CellScreen::kCols, ' ');
        ui::show_help_line(line.c_str());
        return;
    }
    const std::size_t colon = problem.find(": ");
    const std::size_t cut = colon == std::string::npos ? 0 : colon + 2;
    ui::put_path_row(25, ui::colour::NormalText, ui::colour::NormalBack,
                     "F10 closes. " + ui::host_text(problem.substr(0, cut)), problem.substr(cut));
}

// The user window: SPACE toggles the highlighted user's bit; only F10
// closes it, and row 25 says so.  Returns the mask as left.  When the
// mailer's file gave no names, row 25 says why while the window is open.
uint32_t run_user_window(uint32_t mask) {
    ui::draw_window(ui::box_template(21, 12), kUserTop, kUserLeft, ui::colour::Frame, ui::colour::NormalBack);
    show_user_window_help();
    ui::ListView users{
        .first_row = kUserTop + 1,
        .rows = kMailerUsers,
        .count = kMailerUsers,
        .draw_row = [&mask](int index, int screen_row,
                            bool current) { show_user(static_cast<std::size_t>(index), screen_row, mask, current); },
        .left = kUserLeft + 1,
        .right = kUserLeft + 19};
    users.draw();
    for (;;) {
        Key k = read_input();
        ui::end_refusal();
        if (users.take_mouse(k, keys::Space)) continue;  // a click on the highlighted user toggles it
        if (k.is_ext(scan::F10)) return mask;
        if (users.move(k)) continue;
        if (k.is(keys::Space)) {
            mask ^= uint32_t{1} << users.current();
            users.draw_current();
        } else {
            // ESC, Enter, Tab, letters: the one way out is F10.
            ui::show_refusal(kUserWindowLeave, CellScreen::kCols);
        }
    }
}

// Enter on a record: edit its name; an emptied name frees the record,
// otherwise the user window sets who may use it.
void edit_board(cfg::MutBytes rec, int row) {
    const cfg::Entry& name_entry = board_name();
    std::string name = forms::text_of(name_entry, rec);
    ui::show_cursor();
    ui::set_colours(ui::colour::Edit, ui::colour::EditBack);
    ui::edit_field(row, kNameCol, kBoardNameWidth, name, ui::chars::Any,
                   ui::opt::AnyChar | ui::opt::Upper | ui::opt::NoBlanks);
    ui::hide_cursor();
    const bool freed = name.empty();
    if (freed) name = "Unused";
    ui::set_colours(ui::colour::Edit, ui::colour::EditBack);
    ui::clear_cells(row, kNameCol, kBoardNameWidth);
    ui::put_text_at(row, kNameCol, ui::colour::Edit, ui::colour::EditBack,
                    name.substr(0, std::min<std::size_t>(name.size(), kBoardNameWidth)));
    if (freed) {
        forms::put_text_of(name_entry, rec, name, kPlain);
        return;
    }
    ui::save_screen(ui::SaveArea::SubList);
    // The window toggles the users' bits; the bits beyond the users stay.
    const cfg::Entry& users = board_users();
    const uint32_t mask = run_user_window(cfg::users_of(users.place, rec));
    forms::put_text_of(name_entry, rec, name, kPlain);
    cfg::put_users(users, users.place, rec, mask);
    ui::restore_screen(ui::SaveArea::SubList);
}

forms::Bound mailer_form() {
    using ui::Field;
    using ui::Kind;
    constexpr int top = 10, left = 20;
    forms::Bound b;
    ui::Form& f = b.form;
    f.frame = ui::box_template(40, 9);
    f.top = top;
    f.left = left;
    f.option_step_marks = true;
    b.add(Field{.label = "Description    :",
                .row = top + 2,
                .col = left + 3,
                .width = 17,
                .kind = Kind::Option,
                .help = "What to use as Area-Name in the Folder-File, use SPACE to toggle  "},
          "mailer.description");
    b.add(Field{.label = "*.MSG-Handling :",
                .row = top + 3,
                .col = left + 3,
                .width = 7,
                .kind = Kind::Option,
                .help = "How shall *.MSG-Areas defined in the Folder-File be handled ?     "},
          "mailer.msg_handling");
    b.add(Field{.label = "Sort by        :",
                .row = top + 4,
                .col = left + 3,
                .width = 17,
                .kind = Kind::Option,
                .help = "In which order shall the Areas be sorted ?                        "},
          "mailer.sort_by");
    b.add(Field{.label = "Aka-Matching   :",
                .row = top + 5,
                .col = left + 3,
                .width = 1,
                .kind = Kind::YesNo,
                .help = "Shall the Aka-matching of the Mailer be used or not ?             ",
                .required = true},
          "mailer.aka_matching");
    b.add(Field{.label = "Backup:",
                .row = top + 5,
                .col = left + 25,
                .width = 1,
                .kind = Kind::YesNo,
                .help = "Backup the Folder-File before changing it                         ",
                .required = true},
          "mailer.backup");
    // Its records are written by the special-board list itself.
    b.add(Field{.label = "User-Access",
                .row = top + 6,
                .col = left + 3,
                .width = 0,
                .kind = Kind::Custom,
                .help = "Allow only single Users access to special boards, use F10 to save "});
    // The special-board list has its own keys; leaving it always goes on to
    // the first field (the plain wrap from the last one).
    f.custom = [](ui::Form&, int) {
        ui::save_screen(ui::SaveArea::PickList);
        edit_special_boards();
        ui::restore_screen(ui::SaveArea::PickList);
        return ui::endkey::Next;
    };
    return b;
}

}  // namespace

void edit_special_boards() {
    board_list_top = 1;
    board_list_row = 0;
    ui::ListView view{.first_row = kListTop + 1,
                      .rows = kListRows,
                      .count = last_allowed_record(),
                      .pages = true,
                      .top = board_list_top,
                      .row = board_list_row,
                      .draw_row = show_board_name,
                      .left = kListLeft + 1,
                      .right = kListLeft + 43};
    ui::draw_window(ui::box_template(45, kListRows + 2), kListTop, kListLeft, ui::colour::Frame,
                    ui::colour::NormalBack);
    view.draw();
    for (;;) {
        Key k = read_input();
        if (view.take_mouse(k, keys::Enter)) continue;  // a click on the highlighted row is Enter
        if (k.is(keys::Tab) || k.is(keys::Esc) || k.is_ext(scan::F10)) break;
        if (view.move(k)) continue;
        if (k.is(keys::Enter))
            edit_board(board_record(static_cast<std::size_t>(view.current())), view.first_row + view.row);
    }
    board_list_top = 1;
    board_list_row = 0;
}

forms::Bound mailer_table() { return mailer_form(); }

uint8_t edit_mailer_settings() {
    read_mailer_users();
    ui::save_screen(ui::SaveArea::Form);
    forms::Bound b = mailer_form();
    ui::Form& f = b.form;
    b.load_settings();
    ui::draw_form(f);
    cfg::load_section6_array();
    ui::show_cursor();
    const uint8_t done = ui::run_form(f);

    ui::restore_screen(ui::SaveArea::Form);
    ui::hide_cursor();
    if (done == ui::form_result::Kept) b.store_settings();
    return done;
}

}  // namespace mx
