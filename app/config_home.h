// Where MENDRIX.CFG and MENDRIX.HLP live when MENDRIX does not say.  Next
// to the program, as the companion tools expect; but an installed program
// sits in a directory such as /usr/bin that a normal user can neither find a
// MENDRIX.CFG in nor write one to, and there the files live in the user's
// configuration directory instead.
#pragma once
#include <string>

namespace mx {

// What chose the directory, for messages: "MENDRIX", "XDG_CONFIG_HOME",
// "HOME" (~/.config), or "" (the program's own directory).
struct ConfigHome {
    std::string dir;  // ends in a separator
    const char* variable = "";
};

// $XDG_CONFIG_HOME/mendrix/ when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/mendrix/; an empty dir when neither can be built.
ConfigHome user_config_home();

// `program_dir` itself when it holds a MENDRIX.CFG (anything of that name),
// a file can be made in it, or it is no directory at all; otherwise the
// user's configuration directory (when there is one).
ConfigHome choose_config_home(const std::string& program_dir);

// Makes the user's configuration directory (and its parents, mode 0700) when
// `home` is that directory and it does not exist yet.  False with errno set
// when it cannot be made.
bool make_config_home(const ConfigHome& home);

// " (MENDRIX)", " (XDG_CONFIG_HOME)", " (HOME)" for a message naming a path
// of `home`; " (MENDRIX not set)" for the program's directory.
std::string chosen_by(const ConfigHome& home);

}  // namespace mx
