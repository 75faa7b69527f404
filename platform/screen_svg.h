// A picture of the cell screen as SVG: every cell in its PC colours (the
// colour values of platform/colours.h), the code page 437 glyph of its
// character, and the cursor where it is shown (a line under the cell, or the
// whole cell for the block cursor).  The same screen gives the same bytes,
// so pictures can be compared as files.
#pragma once
#include <string>

#include "platform/screen.h"

namespace mx {

// Cell size in the picture, in pixels.
inline constexpr int kSvgCellWidth = 9, kSvgCellHeight = 16;

std::string screen_svg(const CellScreen& s);

// Writes screen_svg(s) to `path`; false when the file cannot be written.
bool write_screen_svg(const CellScreen& s, const std::string& path);

}  // namespace mx
