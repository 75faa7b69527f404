// The command line of mendrix: one table of options, read before anything
// else happens.  Without arguments the program starts as always.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mx {

// The text commands, which work on MENDRIX.CFG without a terminal
// (--set and --unset are one command: their lines are applied together).
enum class TextCommand : uint8_t { None, Dump, Load, Set, Check, Areas };

// One line of a --set/--unset command.
struct SetLine {
    const char* option;  // "--set" or "--unset": what the line's messages are prefixed with
    std::string text;    // KEY=VALUE; an unset's RECORD=free
};

// What the options ask for.
struct CommandLine {
    bool help = false;
    bool version = false;
    TextCommand command = TextCommand::None;
    std::string file;           // --dump FILE, --load FILE
    std::vector<SetLine> sets;  // --set KEY=VALUE and --unset RECORD (as RECORD=free), in order
    bool exact = false;         // --exact: a load makes the file exactly what the text says
    std::string config_file;    // --file FILE: the MENDRIX.CFG the command works on
    std::string error;          // not empty: the command line was not understood
};

// One option.  A value option takes the next argument or "--name=VALUE".
struct Option {
    const char* long_name;   // without the leading "--"
    char short_name;         // 0: none
    const char* value_name;  // nullptr: the option takes no value
    const char* help;
    void (*apply)(CommandLine& cl, const std::string& value);
    // The value may be left out: the next argument is taken only when it
    // does not start with '-'.
    bool value_optional = false;
};

// The options mendrix knows.
std::span<const Option> mendrix_options();

// Reads arguments 1 to argc-1 against `options`.
CommandLine parse_command_line(int argc, const char* const* argv, std::span<const Option> options = mendrix_options());

// The usage text: what the program is, its options, the environment, the
// keys that keep and leave, and where MENDRIX.CFG is (`config_file`).
std::string usage_text(const std::string& config_file, std::span<const Option> options = mendrix_options());

// Handles the options that end the program before it starts: the exit code
// (0 after --help or --version, 2 with the usage on `err` when the command
// line is wrong), or nothing when mendrix is to start.
std::optional<int> handle_command_line(int argc, const char* const* argv, std::FILE* out, std::FILE* err);

}  // namespace mx
