// Mapping of the DOS-style paths the program builds onto host files.
// '\' is a directory separator; where the exact name does not exist, each
// path component is matched without regard to case.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mx::hostfs {

// Host path for a DOS-style path.  Existing components are matched
// case-insensitively; a missing last component keeps its spelling (so a new
// file is created under the name the program built).
std::string resolve(const std::string& dos_path);

// The host path of a DOS-style path from the root, normalised, as messages
// show it: "./MENDRIX.CFG" in /home/sysop is "/home/sysop/MENDRIX.CFG".
// (Only when the current directory cannot be found is it left relative.)
std::string full_path(const std::string& dos_path);

// Whether anything (a file, a directory, a device ...) has that name.
bool exists(const std::string& dos_path);

// Whether the name is a regular file or a link to one.
bool is_file(const std::string& dos_path);

// Whether the name is a directory or a link to one.
bool is_directory(const std::string& dos_path);

// Opens a DOS-style path (after resolve) with fopen modes.  For reading,
// only a regular file (or a link to one) is opened: a directory, a FIFO or
// a device is a file that cannot be opened (nullptr), and the open never
// waits for a writer or a device.
std::FILE* open(const std::string& dos_path, const char* mode);

// Files larger than this are not read whole.
inline constexpr std::size_t kReadAllLimit = std::size_t{16} << 20;

// Reads a whole regular file into `out` (sized from the file); false when it
// cannot be opened as one, cannot be read, or holds more than
// kReadAllLimit bytes.
bool read_all(const std::string& dos_path, std::vector<uint8_t>& out);
// The same read into a buffer that is used again and again: its storage is
// kept from one read to the next.  On failure `out` is empty.
bool read_into(const std::string& dos_path, std::vector<uint8_t>& out);

// Replaces a file as a whole, keeping its owner, group, mode and links.
// Normally a complete new file is written in the same directory, given the
// old file's owner, group and mode, flushed to disk and renamed over the old
// one, so that a crash leaves either the old or the new file.  A file with
// other hard links, one whose owner or group cannot be given to the new
// file, and one in a directory that does not allow a new file are updated
// in place instead: first a journal with the old and the new contents is
// made safe on disk next to the file, then the file is rewritten, then the
// journal is removed; `recover` finishes or undoes an update that was
// interrupted.  (Where not even the journal can be made, in a directory
// that allows no new file, the file is rewritten in place after its space
// has been reserved.)  A symbolic link keeps pointing at the file it named.
// A file without write permission bits is read-only and is not replaced.
// On failure the old file is left as it was and `error` holds the reason.
bool replace_file(const std::string& dos_path, const std::vector<uint8_t>& bytes, std::string* error = nullptr);

// Whether the file exists without any write permission bits (the operator
// made it read-only; replace_file refuses it).
bool read_only(const std::string& dos_path);

// Writes `bytes` as a whole new file at `dos_path` (temporary file, flush,
// rename), giving it the owner, group and read and write bits of the file at
// `like_path` where it can.  The name is never followed: something there
// that is not plainly this program's own (see recover) is not replaced.
// False with a reason on failure; the previous file of that name, if any,
// is then left as it was.
bool write_copy(const std::string& dos_path, const std::vector<uint8_t>& bytes, const std::string& like_path,
                std::string* error = nullptr);

// What `recover` found next to a file.
struct Recovery {
    bool undone = false;      // an interrupted in-place update was rolled back
    bool finished = false;    // an in-place update had been written whole: journal removed
    bool left_alone = false;  // a journal whose file was since changed by someone else
    int temporaries_removed = 0;
    // Files at those names that were not used: "path: what it is, ...".
    std::vector<std::string> found;
};
// Run before a file is first read: rolls back an in-place update of
// `dos_path` that was interrupted (the file is then byte for byte what it
// was before that update), and removes the hidden temporary files that an
// interrupted replacement of the file or of `also_dos_path` (when not
// empty) left in their directories.  Only files of exactly that name
// pattern are removed.  A journal or temporary file is used or removed only
// when it is plainly this program's own: a regular file with one link,
// owned by the file's owner or by the user running the program, that nobody
// may write who may not write the file itself.  Anything else is neither
// applied nor followed nor removed, and is named in `found`.
Recovery recover(const std::string& dos_path, const std::string& also_dos_path = {});
// Whether anything stands at the name of the journal of `dos_path`.
bool pending_update(const std::string& dos_path);

// An advisory lock shared by every program that edits one file, held in a
// hidden lock file next to it: each holder is "present" for as long as it
// runs, and one writer at a time holds the write lock around a
// read-change-write of the file.  The lock file is made new, with the
// file's owner and mode; one found there is used only when it is plainly
// this program's own (as for recover).  Where it cannot be made or used,
// problem() says why and begin_write fails.
class FileLock {
public:
    FileLock() = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }
    // Opens the lock file of `dos_path` and marks this program present.
    // True when another program holds it too.
    bool acquire(const std::string& dos_path);
    // Why the lock cannot be used (empty when it can).
    const std::string& problem() const { return problem_; }
    // Whether that is because no new file may be made in the directory (or
    // the file itself is no regular file, which is never written).
    bool cannot_be_made() const { return unmakeable_; }
    // Takes the write lock, waiting up to `wait_ms`; `waiting(true)` is
    // called when the wait lasts more than a moment and `waiting(false)`
    // when it ends.  False when the lock was not had.  Calls nest: the
    // lock is given back by the last matching end_write.  A holder that
    // could not mark itself present may find its lock file removed by the
    // last holder: it then opens the one the name leads to now (problem()
    // says why when that fails).
    bool begin_write(int wait_ms, const std::function<void(bool waiting)>& waiting = {});
    void end_write();
    // Whether this program holds the write lock (inside begin_write).
    bool writing() const { return depth_ > 0; }
    // Gives the lock up; the lock file is removed when nobody else holds it.
    void release();

private:
    bool open_file();

    int fd_ = -1;
    std::string target_;
    std::string path_;
    std::string problem_;
    int depth_ = 0;
    bool unmakeable_ = false;
    bool present_ = false;
    bool lost_ = false;  // the lock file went while not present and none could be opened anew
};

}  // namespace mx::hostfs
