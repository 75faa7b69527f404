// The text commands of mendrix:
//
//   mendrix --dump [FILE]      every setting of MENDRIX.CFG (or FILE) as text
//   mendrix --load FILE        applies a dump, or any part of one ("-": standard input)
//   mendrix --set KEY=VALUE    sets one value (the option may be repeated)
//   mendrix --unset RECORD     frees one record (may be repeated, and given with --set)
//   mendrix --check            reports what is wrong with MENDRIX.CFG
//   mendrix --areas            lists FastEcho's areas with the sets that reach each one
//
// They work on the MENDRIX.CFG next to the program, as the forms do (or on
// the file --file names), run without a terminal and never take the screen.
#pragma once
#include "app/command_line.h"

namespace mx {

// Exit codes of mendrix's options.  A wrong command line and a file that
// cannot be read or written share 2; a refused line and --check findings
// share 1.
namespace exit_code {
inline constexpr int Done = 0;
inline constexpr int Refused = 1;        // a line was refused (nothing written); --check: findings
inline constexpr int Cannot = 2;         // MENDRIX.CFG (or a file named) cannot be read or written
inline constexpr int Usage = 2;          // the command line was not understood
inline constexpr int OnlyUnreached = 3;  // --check: the only findings are sets that reach no area
}  // namespace exit_code

// The exit code of the text command the command line names (argv0: the
// program as started, which decides where MENDRIX.CFG is).
//   --dump: 0, or 2 when the file cannot be read.
//   --load, --set, --unset: 0 written (or nothing to change), 1 a line was refused
//     (nothing written), 2 MENDRIX.CFG cannot be read or written.
//   --check: 0 sound, 1 findings, 2 MENDRIX.CFG cannot be read, 3 the only
//     findings are sets that reach no FastEcho area.
//   --areas: 0 listed, 1 listed as far as FASTECHO.CFG's areas and
//     MENDRIX.CFG's sets could be read,
//     2 MENDRIX.CFG or FASTECHO.CFG cannot be read.
int run_text_command(const CommandLine& cl, const char* argv0);

}  // namespace mx
