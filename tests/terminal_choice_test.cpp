// Which terminal description drives the screen: TERM's own, a fallback for
// a type this machine does not know, or none for a terminal that cannot
// place the cursor.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/curses_terminal.h"

namespace mx {
namespace {

// Checks the choice of terminal description in two ways. The first test runs a table of TERM
// values through choose_terminal, with a lookup function backed by each row's own map, so the
// result does not depend on what is installed. The second calls probe_terminfo on the descriptions
// this machine really has. A choice carries a name, a notice for a fallback and a problem for a
// refusal.
TEST(TerminalChoice, OwnTypeFallbackOrRefusal) {
    using T = TermInfo;
    // "dumb" is listed as known but unable to address the cursor, which differs from a type absent
    // from the map. TERM=dumb is therefore refused even though xterm-256color is there to fall
    // back on.
    const std::map<std::string, T> all = {{"xterm-256color", T::Usable},
                                          {"xterm", T::Usable},
                                          {"vt100", T::Usable},
                                          {"linux", T::Usable},
                                          {"dumb", T::NoCursorAddressing}};
    // The fallback rows shrink the known set step by step to pin the order: xterm-256color, then
    // xterm, then vt100.
    const struct {
        const char* what;
        const char* term;
        std::map<std::string, T> known;
        // Empty exactly in the rows that expect a problem, since a refusal picks no description.
        const char* name;
        const char* notice;   // "" none
        const char* problem;  // "" none
    } cases[] = {
        {"known type", "linux", all, "linux", "", ""},
        {"unknown type", "xterm-kitty", all, "xterm-256color",
         "mendrix: this machine has no description of the terminal type 'xterm-kitty'; the screen "
         "was driven as 'xterm-256color'",
         ""},
        {"only xterm here",
         "foot",
         {{"xterm", T::Usable}, {"vt100", T::Usable}},
         "xterm",
         "mendrix: this machine has no description of the terminal type 'foot'; the screen was "
         "driven as 'xterm'",
         ""},
        {"only vt100 here",
         "alacritty",
         {{"vt100", T::Usable}},
         "vt100",
         "mendrix: this machine has no description of the terminal type 'alacritty'; the screen "
         "was driven as 'vt100'",
         ""},
        {"TERM not set", nullptr, all, "xterm-256color",
         "mendrix: TERM is not set; the screen was driven as 'xterm-256color'", ""},
        {"TERM empty",
         "",
         {{"vt100", T::Usable}},
         "vt100",
         "mendrix: TERM is not set; the screen was driven as 'vt100'",
         ""},
        {"dumb", "dumb", all, "", "",
         "mendrix: the terminal type 'dumb' cannot place the cursor; mendrix needs a full-screen "
         "terminal (TERM naming its type, for example xterm-256color)"},
        {"nothing usable",
         "xterm-kitty",
         {{"dumb", T::NoCursorAddressing}},
         "",
         "",
         "mendrix: this machine has no description of the terminal type 'xterm-kitty', nor of "
         "xterm-256color, xterm or vt100"},
        {"control bytes in TERM",
         "x\x1b]2;T\a",
         {{"vt100", T::Usable}},
         "vt100",
         "mendrix: this machine has no description of the terminal type 'x\\x1b]2;T\\x07'; the "
         "screen was driven as 'vt100'",
         ""},
    };
    for (const auto& c : cases) {
        // A type that is not in the row's map counts as Missing, which is what sends the choice on
        // to the next fallback.
        const TerminalChoice got = choose_terminal(c.term, [&c](const std::string& n) {
            const auto it = c.known.find(n);
            return it == c.known.end() ? T::Missing : it->second;
        });
        EXPECT_EQ(got.name, c.name) << c.what;
        EXPECT_EQ(got.notice, c.notice) << c.what;
        EXPECT_EQ(got.problem, c.problem) << c.what;
    }
}

// The descriptions of this machine, looked up without a terminal.
TEST(TerminalChoice, ProbesTheTerminalDescriptions) {
    // These lookups need the dumb and vt100 descriptions installed on the machine that runs the
    // tests.
    EXPECT_EQ(probe_terminfo("dumb"), TermInfo::NoCursorAddressing);
    EXPECT_EQ(probe_terminfo("vt100"), TermInfo::Usable);
    EXPECT_EQ(probe_terminfo("mx-no-such-terminal"), TermInfo::Missing);
    EXPECT_EQ(probe_terminfo(""), TermInfo::Missing);
}

}  // namespace
}  // namespace mx
