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
// Environment: TERM; ESCDELAY (milliseconds a lone ESC waits for the rest of
// a sequence, default 150) and MENDRIX_KEYLOG (a file that receives one line
// per delivered key, "ext 68" or "chr 132"; a debugging aid).
std::unique_ptr<Terminal> make_curses_terminal();

// What this machine's terminal descriptions say about a terminal type.
enum class TermInfo { Missing, NoCursorAddressing, Usable };
TermInfo probe_terminfo(const std::string& name);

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
