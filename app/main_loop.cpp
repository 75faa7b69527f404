#include "app/main_loop.h"

#include "boards/boards.h"
#include "config/config.h"
#include "editors/editors.h"
#include "platform/terminal.h"
#include "ui/dialogs.h"
#include "ui/menu.h"
#include "ui/state.h"

namespace mx {

namespace {

using Editor = uint8_t (*)();

// Run a form editor: a non-zero result writes sections 1 to 6 back.  The
// image first takes in what another program saved meanwhile, so that the
// form shows the file's settings and keeping it does not bring old ones back.
void run(Editor e) {
    cfg::refresh_image();
    ui::modified_flag = 0;
    if (e() != editor_result::Nothing) cfg::save_config();
}

// Loop a set editor: it is called again while it returns non-zero; it
// writes its own records.
void loop(Editor e) {
    uint8_t result = 1;
    while (result != 0) {
        ui::modified_flag = 0;
        result = e();
    }
}

void board_step(Editor set_editor) {
    ui::modified_flag = 0;
    switch (choose_set_kind()) {
    case set_step::General: run(edit_general_settings); break;
    case set_step::GroupSets:
        set_kind = kGroupSetKind;
        loop(set_editor);
        break;
    case set_step::AreaSets:
        set_kind = kAreaSetKind;
        loop(set_editor);
        break;
    default: break;
    }
}

}  // namespace

void main_loop() {
    ui::build_menus();
    bool end = false;
    while (!end) {
        ui::run_menu_bar();
        if (ui::last_key == keys::Esc) break;
        switch (ui::current_menu * 10 + ui::current_item) {
        case 11: ui::show_about(); break;
        case 12: run(edit_system_settings); break;
        case 13: run(edit_dead_area_settings); break;
        case 14: end = true; break;
        case 21:
        case 22: run(edit_mailer_settings); break;
        case 31: board_step(edit_ra_sets); break;
        case 32: board_step(edit_pb_sets); break;
        case 34: board_step(edit_sbbs_sets); break;
        case 35: board_step(edit_wme_sets); break;
        case 41: run(edit_netmail_reports); break;
        case 42: run(edit_area_lists); break;
        default: break;  // QuickBBS has no editor
        }
    }
}

}  // namespace mx
