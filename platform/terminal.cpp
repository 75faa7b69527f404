/*
 * Passes key reads to the one installed terminal, throwing ScriptExhausted while none is set; the
 * scripted terminal answers from a queue.
 */
#include "platform/terminal.h"

namespace mx {

namespace {
Terminal* g_terminal = nullptr;
}

Terminal* terminal() { return g_terminal; }
void set_terminal(Terminal* t) { g_terminal = t; }

Key read_input() {
    if (!g_terminal) throw ScriptExhausted();
    return g_terminal->read_key(screen());
}

Key read_key() {
    for (;;) {
        const Key k = read_input();
        if (!k.is_mouse()) return k;
    }
}

void ScriptTerminal::push_text(const std::string& cp437_text) {
    for (unsigned char c : cp437_text) keys_.push_back(Key::plain(c));
}

Key ScriptTerminal::read_key(const CellScreen& s) {
    // Copied before the empty check, so a script that runs out still records the screen it stopped
    // at.
    if (keep_snapshots) snapshots.push_back(s);
    if (keys_.empty()) throw ScriptExhausted();
    ++reads_;
    Key k = keys_.front();
    keys_.pop_front();
    return k;
}

}  // namespace mx
