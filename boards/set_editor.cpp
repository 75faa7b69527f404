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
    SetView r = current_set();
    return cfg::write_bytes(set_position, r.data(), r.size());
}

namespace {

// Text and number fields hold a stored value longer than the field in
// full; when the operator leaves such a field with its shown part
// unchanged, the field editor has cut it to the field's width, and the full
// value comes back.
void keep_long_value(ui::Form& f, int i, const std::string& entry) {
    const ui::Field& fd = f.fields[static_cast<std::size_t>(i)];
    if (fd.kind != ui::Kind::Text && fd.kind != ui::Kind::Number) return;
    const auto w = static_cast<std::size_t>(fd.width);
    if (entry.size() <= w) return;
    std::string shown = entry.substr(0, w);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    std::string& v = f.values[static_cast<std::size_t>(i)];
    if (v == shown) v = entry;
}

}  // namespace

uint8_t run_set_editor(const Board& board) {
    if (run_set_list() == 0) return 0;
    const uint8_t kind = set_kind == 0 ? 0 : 1;
    SetView rec = current_set();

    ui::Form f = board.build(kind);
    f.frame = ui::double_box_template(77, board.bottom - board.top + 1);
    f.top = board.top;
    f.left = 2;
    f.frame_text = ui::colour::Frame;
    f.frame_back = ui::colour::NormalBack;
    f.values.assign(f.fields.size(), std::string());
    f.codes.assign(f.fields.size(), 0);
    f.group_names = {fe::fe_group_names.data(), fe::kGroupNameSize};

    if (kind == 0)
        for (std::size_t i = 0; i < ui::fe_group_flags.size(); ++i)
            ui::fe_group_flags[i] = rec.byte(F::fe_groups, i);
    if (board.load) board.load(f, rec);
    for (std::size_t i = 0; i < f.fields.size(); ++i)
        if (f.fields[i].kind == ui::Kind::Groups)
            f.values[i] = ui::group_letters(ui::fe_group_flags.data());

    const std::vector<std::string> entry = f.values;
    auto board_after = f.after_edit;
    f.after_edit = [entry, board_after](ui::Form& form, int i, uint8_t key) {
        const ui::Field& fd = form.fields[static_cast<std::size_t>(i)];
        if (fd.kind == ui::Kind::Groups) {
            form.values[static_cast<std::size_t>(i)] = ui::group_letters(ui::fe_group_flags.data());
            form.draw_value(i, ui::colour::Value, ui::colour::ValueBack);
        }
        keep_long_value(form, i, entry[static_cast<std::size_t>(i)]);
        return board_after ? board_after(form, i, key) : false;
    };

    ui::save_screen(ui::SaveArea::Form);
    ui::draw_form(f);
    ui::show_cursor();
    f.current = 0;
    const uint8_t exit_code = ui::run_form(f);
    ui::restore_screen(ui::SaveArea::Form);
    ui::hide_cursor();

    if (exit_code == 1) {
        if (board.store) board.store(f, rec);
        if (kind == 0)
            for (std::size_t i = 0; i < ui::fe_group_flags.size(); ++i)
                rec.set_byte(F::fe_groups, ui::fe_group_flags[i], i);
        write_current_record();
    }
    return exit_code;
}

}  // namespace mx::sets
