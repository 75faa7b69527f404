// Looks a terminal type up in this machine's terminal descriptions without
// writing anything to the terminal.  Kept apart from the curses backend:
// <term.h> defines the capability names (cursor_visible, lines ...) as macros.
#include "platform/curses_terminal.h"  // first: <term.h> would rename its members

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace mx {

TermInfo probe_terminfo(const std::string& name) {
    int err = 0;
    if (name.empty() || setupterm(name.c_str(), STDOUT_FILENO, &err) != OK)
        return err == 1 ? TermInfo::NoCursorAddressing : TermInfo::Missing;  // 1: a hard-copy terminal
    const char* cup = tigetstr("cup");
    const bool addressing = cup != nullptr && cup != reinterpret_cast<char*>(-1) && *cup;
    del_curterm(cur_term);
    return addressing ? TermInfo::Usable : TermInfo::NoCursorAddressing;
}

int terminfo_colours(const std::string& name) {
    int err = 0;
    if (name.empty() || setupterm(name.c_str(), STDOUT_FILENO, &err) != OK) return 0;
    const int n = tigetnum("colors");
    del_curterm(cur_term);
    return n > 0 ? n : 0;
}

}  // namespace mx
