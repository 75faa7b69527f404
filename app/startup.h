// Start-up and shut-down of the setup program.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/config_home.h"
#include "config/config.h"
#include "platform/terminal.h"

namespace mx {

// FastEcho's directory as FE gives it after expansion ("." without FE).
// The paths built from it and from argument 0 are handed to their readers:
// fe::fastecho_path, the store's path and help_path.
extern std::string fe_dir;

// Expands $[NAME] and %NAME% references and strips trailing '\'.  Works on
// at most 121 characters: false when an expansion step would grow past that
// (the text is then left as it was before that step), and false with
// `*endless` set when the references never run out (a variable that refers
// to itself, directly or through others).
bool expand_env_path(std::string& text, bool* endless = nullptr);

// Whether FE gave the path of FASTECHO.CFG, and if not, why.
enum class FePath : uint8_t {
    Built,       // fe_dir and fe::fastecho_path are set
    Endless,     // FE's references never run out (a variable refers to itself)
    TooLong,     // an expansion step would grow past 121 characters
    DirTooLong,  // the expanded directory is longer than 108 characters
};
inline constexpr std::size_t kPathLimit = 121;   // longest path text
inline constexpr std::size_t kFeDirLimit = 108;  // leaves room for "\FASTECHO.CFG"

// The one way from FE to FASTECHO.CFG, for start-up and the text commands:
// fe_dir is FE after expand_env_path ("." when FE is not set) and
// fe::fastecho_path is fe_dir immediately followed by "\FASTECHO.CFG".
// Whether the file is there is the caller's to check.
FePath build_fastecho_path();

// The directory of MENDRIX.CFG and MENDRIX.HLP, ending in a separator: the
// environment variable MENDRIX when it is set and not empty, otherwise the
// directory of argument 0 as given, or of the running executable when
// argument 0 names no directory (started through PATH) -- unless that
// directory holds no MENDRIX.CFG and cannot take one: then the user's
// configuration directory (choose_config_home).
ConfigHome mendrix_home(const char* argv0);
std::string mendrix_directory(const char* argv0);

// How long a write of MENDRIX.CFG waits for another program's write:
// MENDRIX_LOCK_WAIT in whole seconds (0 to 3600) when set and not empty,
// otherwise cfg::kDefaultLockWaitMs.  A value that is no such number is
// not used: `ignored` then says so, for the caller to show once (the value
// with its bytes made printable, then `gap`: ' ' for a line of standard
// error, '\n' for a message box, then the wait used); otherwise it is empty.
int lock_wait_ms(std::string& ignored, char gap);

// The directory build_program_paths chose, and what chose it.
extern ConfigHome config_home;

// Builds the path of the store in use and help_path in mendrix_home(argv0).
void build_program_paths(const char* argv0);

// The start-up check of the directory of MENDRIX.CFG: makes the user's
// configuration directory when that was chosen and is missing; when the
// directory holds no MENDRIX.CFG and no file can be made in it, says so on
// standard output (the full path and the variable to set) and returns false.
bool check_config_directory();

// Loads MENDRIX.CFG; when there is none, asks on row 25 whether to create
// it (SPACE creates, ESC declines; other keys are ignored).  0 loaded
// (possibly after creating the file), 2 declined or the file cannot be read.
uint8_t load_or_create_config();

// The whole run: start-up checks (messages on standard output, exit 99),
// screen set-up through `open_terminal`, configuration load, main loop,
// shut-down.  Returns the exit code.
int run_mendrix(const char* argv0, const std::function<std::unique_ptr<Terminal>()>& open_terminal);
// The same run on a store the caller built: the run puts it in use, and
// everything below works on it.
int run_mendrix(const char* argv0, const std::function<std::unique_ptr<Terminal>()>& open_terminal, cfg::Store& store);

}  // namespace mx
