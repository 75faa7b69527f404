#include "boards/set_editor.h"

#include <string>
#include <vector>

#include "boards/boards.h"
#include "boards/set_list.h"
#include "config/config.h"
#include "fastecho/fastecho.h"
#include "ui/dialogs.h"
#include "ui/draw.h"

namespace mx::sets {

// ---- Set editor frame --------------------------------------------------

bool write_current_record() {
    const cfg::MutBytes r = current_set();
    return cfg::write_bytes(cfg::store().set_list.position, r.data(), r.size());
}

namespace {

// What row 25 says when a set is kept under a name the list would clear.
constexpr const char* kNameRule = "Names start with a letter, digit, blank or \"(\" and are not \"Unused\"";

}  // namespace

uint8_t run_set_editor(const Board& board) {
    if (run_set_list() == 0) return 0;
    const uint8_t kind = set_kind == kGroupSetKind ? kGroupSetKind : kAreaSetKind;
    const bool area_set = kind == kAreaSetKind;
    const cfg::MutBytes rec = current_set();

    forms::Bound b = board.build(kind);
    ui::Form& f = b.form;
    f.frame = ui::double_box_template(77, board.bottom - board.top + 1);
    f.top = board.top;
    f.left = 2;
    f.frame_text = ui::colour::Frame;
    f.frame_back = ui::colour::NormalBack;
    f.values.assign(f.fields.size(), std::string());
    f.codes.assign(f.fields.size(), 0);
    f.group_names = {fe::fe_group_names.data(), fe::kGroupNameSize};
    b.load_record(rec, area_set);

    // Stored values wider than their field stay as they are unless typed over.
    for (ui::Field& fd : f.fields) fd.keep_stored = true;
    auto board_after = f.after_edit;
    f.after_edit = [board_after](ui::Form& form, int i, uint8_t key) {
        const ui::Field& fd = form.fields[static_cast<std::size_t>(i)];
        if (fd.kind == ui::Kind::Groups) {
            form.values[static_cast<std::size_t>(i)] = ui::group_letters(ui::fe_group_flags.data());
            form.draw_value(i, ui::colour::Value, ui::colour::ValueBack);
        }
        return board_after ? board_after(form, i, key) : false;
    };
    // A set is kept only under a name the list keeps when it loads again:
    // the record as it would be written goes through the list's own test.
    f.keep_check = [&b, &rec, area_set](ui::Form& form) {
        std::vector<uint8_t> bytes(rec.begin(), rec.end());
        b.store_record(bytes, area_set);
        if (!cfg::record_damaged(current_kind(), bytes)) return -1;
        form.notice = kNameRule;
        return 0;  // the name is field 1 of every board
    };

    ui::save_screen(ui::SaveArea::Form);
    ui::draw_form(f);
    ui::show_cursor();
    f.current = 0;
    const uint8_t exit_code = ui::run_form(f);
    ui::restore_screen(ui::SaveArea::Form);
    ui::hide_cursor();

    if (exit_code == ui::form_result::Kept) {
        b.store_record(rec, area_set);
        write_current_record();
    }
    return exit_code;
}

}  // namespace mx::sets
