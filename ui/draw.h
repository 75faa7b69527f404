// Screen primitives, colour scheme, windows, save areas and the help line.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace mx::ui {

// Colour scheme.
namespace colour {
inline constexpr uint8_t NormalText = 0, NormalBack = 7;
inline constexpr uint8_t HighText = 15, HighBack = 1;
inline constexpr uint8_t DisabledText = 5;
inline constexpr uint8_t AboutBack = 4;
inline constexpr uint8_t Value = 11, ValueBack = 1;  // field values
inline constexpr uint8_t Edit = 15, EditBack = 1;    // field being edited
inline constexpr uint8_t Frame = 15;                 // frames on NormalBack
inline constexpr uint8_t QuestionText = 15, QuestionBack = 2;
inline constexpr uint8_t ShadowAttr = 0x07;
inline constexpr uint8_t PickText = 15, PickBack = 0;  // highlighted list row
inline constexpr uint8_t DesktopText = 1, DesktopBack = 7;
}  // namespace colour

inline constexpr uint8_t kDesktopChar = 176;  // '░'

// One save area per kind of window that can be open at the same time.
enum class SaveArea { Form, PickList, SubList, TextView, Question, Count };
using ScreenCopy = std::array<uint8_t, CellScreen::kBytes>;

void save_screen(SaveArea area);
void restore_screen(SaveArea area);

// Text in code page 437 bytes.
void put_label(int row, int col, uint8_t text_colour, uint8_t background, const char* text);
void put_text_at(int row, int col, uint8_t text_colour, uint8_t background, const std::string& text);
// Text of the host system (a path, a system message) for the screen: each
// well-formed UTF-8 character becomes its code page 437 code, or '?' where
// the code page has none; other bytes stay as they are.
std::string host_text(const std::string& text);
// A whole row (80 cells): `lead`, then `path` (host text), blanks after.  A path too
// long for the row loses its start: "..." and as much of its end as fits.
void put_path_row(int row, uint8_t text_colour, uint8_t background, const std::string& lead, const std::string& path);
// `count` blanks (at most 79) in the current colours.
void clear_cells(int row, int col, int count);
void set_colours(uint8_t text, uint8_t back);

// Writes the template rows and the shadow.
void draw_window(const std::vector<std::string>& rows, int top, int left, uint8_t text_colour, uint8_t background);
void draw_shadow(int top, int left, int width, int rows);
// A single-line framed box: top '┌─┐', sides '│', bottom '└─┘', blank inside.
std::vector<std::string> box_template(int width, int rows);
// Framed box with a double line at top and bottom ('╒═╕', '╘═╛').
std::vector<std::string> double_box_template(int width, int rows);
// Column of a centred window of width w.
inline int centred_col(int w) { return (80 - w) / 2; }

void show_help_line(const char* text);

// Desktop pattern on rows 2 to 24 and the title line.
void draw_desktop();
void draw_title_line();

// Cursor.
void show_cursor();
void hide_cursor();

// Letters of the chosen groups ("ACF") from a 40-byte group buffer.
std::string group_letters(const uint8_t* flags);

}  // namespace mx::ui
