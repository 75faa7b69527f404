// The form engine.  A form is a table of fields run by one loop:
//
//   show the field's help line -> edit it by its kind -> redraw its value ->
//   ESC asks whether to keep the changes and ends the form -> a value that
//   fails its check keeps the cursor (move keys and F10 refused, row 25
//   saying why until the next key) ->
//   Enter/Tab/Down go to the next field, Shift-Tab/Up to the previous one
//   (wrapping), F10 keeps and leaves.
//
// Keeping (F10, or "y" to the save question) takes place only when the
// current field passes its check and the form's `keep_check` finds nothing
// to refuse; otherwise the cursor goes to the field to change.  A number
// is held by its range only when the operator typed it: a value as it was
// stored is never what traps the cursor.
//
// What differs between forms is stated beside their tables: a `move` hook
// for the few irregular moves, `custom` handlers for fields of their own
// kind, and `after_edit` for keys such as F1 that a form gives a meaning.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/dialogs.h"
#include "ui/state.h"

namespace mx::ui {

enum class Kind : uint8_t {
    Text,     // edit_field with the field's character set and options
    Number,   // decimal digits through edit_field; checked against `max`
    YesNo,    // "Y"/"N", edit_field width 1 "YNyn", upper case, no blanks
    Option,   // one key: SPACE steps through `choices`, wrapping to 0
    FlagSet,  // eight "X" / "O" / "-" through edit_field "XO-xo"
    Groups,   // the FastEcho group picker on fe_group_flags
    Custom,   // run by the form's `custom` handler
};

struct Field {
    const char* label = "";
    int row = 0, col = 0;  // label place on the screen (1-based)
    int width = 1;         // value width in cells
    Kind kind = Kind::Text;
    const char* allowed = nullptr;     // edit_field character set (Text, Number)
    uint8_t options = 0;               // edit_field options (Text, Number)
    const char* help = nullptr;        // nullptr: row 25 keeps its text
    bool required = false;             // an empty value keeps the cursor
    long max = -1;                     // Number: largest value that may be left (-1: none)
    std::vector<const char*> choices;  // Option texts, code = position
    int value_row = 0, value_col = 0;  // value place; 0: one column after the label
    // Text, Number: a stored value wider than the field (written by another
    // program) is shown as far as it fits and kept whole while the operator
    // has not typed in the field; a text whose shown part is left as it was
    // keeps its hidden rest too.
    bool keep_stored = false;
    // Cells the value takes on screen when the form's `draw` hook runs it
    // past `width` (0: `width`); a click anywhere on them finds the field.
    int drawn_width = 0;
};

// Ending keys as the loop sees them.
namespace endkey {
inline constexpr uint8_t Stay = 0;  // keep the cursor on the field
inline constexpr uint8_t Next = 13, Tab = 9, Prev = 15, Esc = 27, Keep = 68;
inline constexpr uint8_t Click = kClickKey;  // a click outside the field: leave it as Tab, go to the field clicked
}  // namespace endkey

struct Form {
    std::vector<std::string> frame;  // window template rows
    int top = 1, left = 1;
    uint8_t frame_text = 15, frame_back = 7;
    int help_width = 66;  // help lines are padded to this width
    std::vector<Field> fields;
    GroupNames group_names;           // what a Groups field's picker shows
    std::vector<std::string> values;  // one edit buffer per field
    std::vector<int> codes;           // Option fields: the current code
    // Option fields: true sets modified_flag on every SPACE; false only when
    // the code differs from the one the field was entered with.
    bool option_step_marks = true;

    // Next field from `from` (0-based) for a forward or backward move;
    // return -1 to use the plain wrap-around.
    std::function<int(Form&, int from, bool forward)> move;
    // Runs a Custom field; returns the ending key.
    std::function<uint8_t(Form&, int index)> custom;
    // Called after a field was edited, before ESC and the checks; returning
    // true edits the same field again (for example after F1 showed help).
    std::function<bool(Form&, int index, uint8_t key)> after_edit;
    // Extra check of a field's value (besides `required` and `max`).
    std::function<bool(const Form&, int index)> check;
    // Runs before the form is kept; returns the field whose value may not
    // be kept (the cursor goes there, and `notice` may say why on row 25),
    // or -1.
    std::function<int(Form&)> keep_check;
    // Shown on row 25 instead of the next field's help line, then cleared.
    std::string notice;
    // Draws fixed text inside the window after the frame.
    std::function<void(Form&)> decorate;
    // Draws a field's value itself (a value area other than the field's
    // width, per-character colours); returns false to use the plain drawing.
    std::function<bool(const Form&, int index, uint8_t text, uint8_t back)> draw;

    int current = 0;
    // Set by run_form: the operator typed in the field (edit_field fields).
    std::vector<bool> typed;

    int value_row(int i) const;
    int value_col(int i) const;
    // The text a field shows (Option: its padded choice text).
    std::string shown(int i) const;
    void draw_value(int i, uint8_t text, uint8_t back) const;
};

// Draws frame, shadow, labels, cleared value areas and values.
void draw_form(Form& f);
// What run_form returns.
namespace form_result {
inline constexpr uint8_t Kept = 1;  // F10, or ESC answered "save"
inline constexpr uint8_t Left = 2;  // ESC without keeping
}  // namespace form_result
// Runs the field loop; returns form_result::Kept or form_result::Left.
uint8_t run_form(Form& f);
// Runs one Option field: returns the ending key (endkey::Stay for keys
// without a meaning).
uint8_t run_option(Form& f, int i);

// The field whose label or value is at (row, col), -1 for none.
int field_at(const Form& f, int row, int col);

// Conversions between stored values and edit buffers.
std::string yes_no(bool set);
bool is_yes(const std::string& v);                  // starts with "Y"
unsigned long decimal_value(const std::string& v);  // leading digits, 0 if none
std::string padded(const char* text, std::size_t width);

}  // namespace mx::ui
