// The real terminal backend: shows the cell screen through ncursesw and reads
// the keyboard through the tested KeyDecoder.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/terminal.h"

namespace mx {

// Takes over the terminal on standard input/output.  The terminal is given
// back when the object is destroyed, on exit() and on every signal that
// would end the program (which then ends by that signal).  Returns nullptr,
// after a message on standard error and before anything is written to the
// terminal, when the terminal cannot be driven (see choose_terminal).
//
// Colours: the PC's own values where the terminal has 256 colours or direct
// colour, its palette where it has 16 or 8 (platform/colours.h chooses);
// NO_COLOR (set, not empty) draws without colours, MENDRIX_PALETTE=terminal
// keeps the terminal's palette.
//
// Mouse: xterm's mouse reports (SGR form) are asked for where the terminal
// description names a mouse (kmous), unless MENDRIX_MOUSE is "off" (or
// "0", "no"); they are switched off again on every way out.
//
// Environment: TERM, COLORTERM, NO_COLOR, MENDRIX_PALETTE, MENDRIX_MOUSE; ESCDELAY (milliseconds a lone ESC waits for
// the rest of a sequence, default 150) and MENDRIX_KEYLOG (a file that receives one line per delivered key, "ext 68" or
// "chr 132"; a debugging aid).
std::unique_ptr<Terminal> make_curses_terminal();

// What this machine's terminal descriptions say about a terminal type.
enum class TermInfo { Missing, NoCursorAddressing, Usable };
TermInfo probe_terminfo(const std::string& name);
// The number of colours the description gives (0 when it has none or is missing).
int terminfo_colours(const std::string& name);

// Whether to ask for mouse reports: the description's kmous capability
// (nullptr or "" when it has none) and MENDRIX_MOUSE.
bool mouse_reporting(const char* kmous, const char* mendrix_mouse);

// The description that draws the colours: `name` itself, unless COLORTERM
// announces direct colour ("truecolor", "24bit") while `name` has 256 colours
// or fewer and the machine has the terminal's direct-colour description
// ("xterm-256color" -> "xterm-direct"); NO_COLOR and MENDRIX_PALETTE=terminal
// keep `name`.
std::string colour_description(const std::string& name, const char* colorterm, const char* no_color,
                               const char* palette, const std::function<TermInfo(const std::string&)>& probe,
                               const std::function<int(const std::string&)>& colours_of);

// The description that drives the screen: TERM's own when it can address
// the cursor; when this machine has none for TERM (or TERM is not set), the
// first of xterm-256color, xterm and vt100 it has, with a notice that names
// it (said once, when the program ends).  A terminal that cannot address
// the cursor (TERM=dumb) is not driven: `name` is empty and `problem` says why.
struct TerminalChoice {
    std::string name;
    std::string notice;
    std::string problem;
};
TerminalChoice choose_terminal(const char* term, const std::function<TermInfo(const std::string&)>& probe);

}  // namespace mx
