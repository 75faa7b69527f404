// The real terminal backend: shows the cell screen through ncursesw and reads
// the keyboard through the tested KeyDecoder.
#pragma once
#include <memory>

#include "platform/terminal.h"

namespace mx {

// Takes over the terminal on standard input/output.  The terminal is given
// back when the object is destroyed, on exit() and on fatal signals.  Ends
// the program with a message when the terminal type is unknown.
//
// Environment: ESCDELAY (milliseconds a lone ESC waits for the rest of a
// sequence, default 40) and MENDRIX_KEYLOG (a file that receives one line
// per delivered key, "ext 68" or "chr 132"; a debugging aid).
std::unique_ptr<Terminal> make_curses_terminal();

}  // namespace mx
