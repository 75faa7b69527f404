/*
 * Picks the directory for MENDRIX.CFG and makes it when needed. Choosing only looks at the disk
 * and the environment; the result carries the name of the variable that decided. That name later
 * tells make_config_home whether it may create the directory, and chosen_by what a message shows.
 */
#include "app/config_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/hostfs.h"

namespace mx {

namespace {

bool can_take_a_file(const std::string& dir) {
    const std::string host = hostfs::resolve(dir.empty() ? std::string("./") : dir);
    // Creating an entry in a directory takes both write and search permission.
    return ::access(host.c_str(), W_OK | X_OK) == 0;
}

// mkdir -p for an absolute host path; each directory made gets mode 0700.
bool make_directories(const std::string& path) {
    std::string part;
    // The index runs one past the end so that the last component is made too: "/a/b" makes "/a" at
    // the second slash and "/a/b" at the end.
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') {
            part.push_back(path[i]);
            continue;
        }
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (i < path.size()) part.push_back('/');
    }
    // EEXIST also comes back for a plain file of that name, so the result must prove to be a
    // directory.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

ConfigHome user_config_home() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return {std::string(xdg) + "/mendrix/", "XDG_CONFIG_HOME"};
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return {std::string(home) + "/.config/mendrix/", "HOME"};
    return {};
}

ConfigHome choose_config_home(const std::string& program_dir) {
    const ConfigHome beside{program_dir, ""};
    // (A directory that is not there at all is left to the start-up check,
    // which names it.)
    if (hostfs::exists(program_dir + "MENDRIX.CFG") || can_take_a_file(program_dir) ||
        !hostfs::is_directory(program_dir.empty() ? std::string("./") : program_dir))
        return beside;
    ConfigHome user = user_config_home();
    return user.dir.empty() ? beside : user;
}

bool make_config_home(const ConfigHome& home) {
    const std::string var = home.variable;
    // A directory named by MENDRIX, or the program's own, is not created here;
    // check_config_directory then tests whether it can be written.
    if (var != "XDG_CONFIG_HOME" && var != "HOME") return true;
    if (hostfs::is_directory(home.dir)) return true;
    return make_directories(home.dir.substr(0, home.dir.size() - 1));
}

std::string chosen_by(const ConfigHome& home) {
    if (!*home.variable) return " (MENDRIX not set)";
    return std::string(" (") + home.variable + ")";
}

}  // namespace mx
