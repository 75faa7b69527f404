// The directory sort works in: one run at a time, files created new and
// exclusively, old results checked and cleared before the work starts, and
// the ten finished files moved to their names at the end.
//
// Every file a run creates is new: an anonymous file in the directory
// (O_TMPFILE), or, where the file system has none, a file created
// exclusively under a random name. It never opens an existing name, so a
// link or a user's file named like one of its files is never written
// through or truncated. A finished output file is linked under a temporary
// name made of its final name and its own inode number
// ("tolvar.$$1.1a2b3c.part") and renamed over the final name; a run killed
// between the two leaves that name behind, and the next run removes it
// only when it is still that file: a regular file of ours whose inode
// number is the one in its name.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mx::sort {

// `text` with every byte outside printable ASCII shown as \xNN, so that no
// message puts control bytes on the terminal.
std::string visible(std::string_view text);

// ---- one run at a time -------------------------------------------------

enum class LockResult {
    Locked,    // this run holds the directory
    NoLocks,   // the file system offers no locks: the run goes on without
    TimedOut,  // another run held it for the whole wait
    Failed,    // the directory cannot be opened
};

// Takes the lock of the current directory (flock on the directory itself,
// so no file is created and the lock goes with the process however it
// ends). When another run holds it, says so on stderr once and waits, at
// most `wait_seconds`. `fd` receives the directory's descriptor (or -1).
LockResult lock_directory(int& fd, int& error, unsigned wait_seconds);

// ---- new files -----------------------------------------------------------

// Creates a new empty file in the current directory, open for reading and
// writing. With `keep_name` false it has no name at all (or loses it at
// once); with `keep_name` true and no anonymous files on this file system
// it gets its temporary name at once, registered for removal when the run
// is interrupted. `label` is the final name (the base of any temporary
// name). Returns the descriptor, or -1 with errno set; `name` receives the
// name the file has now ("" when it has none).
int create_new_file(const std::string& label, bool keep_name, std::string& name);

// Turns the files created with anonymous files off, as on a file system
// that has none (for tests of the other way).
void use_anonymous_files(bool on);

// Gives an anonymous file (`name` empty) its temporary name; false with
// errno set when that fails.
bool link_temporary(int fd, const std::string& label, std::string& name);

// Temporary names of this run that exist on disk, removed when the run is
// interrupted (see remove_temporaries_and_die). The lock is held while the
// ten files are moved to their names, so a signal waits for that.
void register_temporary(const std::string& name);
void forget_temporary(const std::string& name);
// Removes every registered temporary name (after a failure).
void remove_temporaries();
class TemporariesLock {
public:
    TemporariesLock();
    ~TemporariesLock();
    TemporariesLock(const TemporariesLock&) = delete;
    TemporariesLock& operator=(const TemporariesLock&) = delete;
};

// Blocks SIGTERM, SIGINT and SIGHUP in the calling thread (and so in every
// thread started after it) and starts a thread that, when one of them
// comes, removes the registered temporary names and ends the process with
// that signal.
void remove_temporaries_on_signals();

// ---- old files -------------------------------------------------------------

// Whether every file in `names` that exists can be removed from the current
// directory: not a directory, not immutable or append-only, in a directory
// this process may change (for a sticky directory: owned by us or held with
// the right to override that). On the first that cannot, false, with
// `name` and `error` saying which and why. `bytes`, when given, gets the
// sum of the sizes of the regular files found.
bool check_removable(const std::vector<std::string>& names, std::string& name, int& error,
                     std::uint64_t* bytes = nullptr);

// Removes the temporary names that runs killed before us left behind (only
// names of ours that still hold the file they were made for).
void remove_leftovers(const std::vector<std::string>& labels);

// Whether `entry` (a directory entry's name) is a temporary name of ours
// for one of `labels`, and the inode number it names.
bool parse_temporary_name(const std::string& entry, const std::vector<std::string>& labels, ino_t& inode);

}  // namespace mx::sort
