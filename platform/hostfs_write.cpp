// Writing files safely: whole-file replacement that keeps owner, mode and
// links, the journaled in-place update and its recovery, crash-safe copies,
// and the advisory lock that programs editing one file share.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/hostfs.h"

namespace mx::hostfs {

namespace {

std::string errtext(int e) { return std::strerror(e); }

bool write_all(int fd, const std::vector<uint8_t>& bytes, int& err) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string dir_of(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

mode_t default_mode() {
    mode_t m = ::umask(0);
    ::umask(m);
    return static_cast<mode_t>(0666 & ~m);
}

void fsync_dir(const std::string& dir) {
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

// Whether user `uid` belongs to group `gid`, as their primary group or
// one of the others.
bool member_of(uid_t uid, gid_t gid) {
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &pw, buffer.data(), buffer.size(), &found) != 0 || !found) return false;
    if (pw.pw_gid == gid) return true;
    std::vector<gid_t> groups(64);
    int n = static_cast<int>(groups.size());
    if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) < 0) {
        groups.resize(static_cast<std::size_t>(n));
        if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &n) < 0) return false;
    }
    return std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// Why a file found at a name this program creates next to a file (`cfg`:
// that file, nullptr when it does not exist) is not one it may use; empty
// when it may.  Only a regular file with one link, made by someone who may
// write the file itself (its owner, the user running the program, a member
// of the group that may write it, anyone where all may), that nobody may
// write who may not write the file itself, is taken for one the program
// made.  With no file yet, what this user makes gets the mode of a new file.
std::string not_ours(const struct stat& st, const struct stat* cfg) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link";
    if (S_ISDIR(st.st_mode)) return "a directory";
    if (S_ISFIFO(st.st_mode)) return "a FIFO";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    if (st.st_nlink != 1) return "a file with " + std::to_string(st.st_nlink) + " links";
    const bool group_may = cfg && (cfg->st_mode & S_IWGRP) && st.st_gid == cfg->st_gid;
    const bool maker_may = st.st_uid == ::geteuid() || (cfg && st.st_uid == cfg->st_uid) ||
                           (cfg && (cfg->st_mode & S_IWOTH)) || (group_may && member_of(st.st_uid, cfg->st_gid));
    if (!maker_may) return "a file of user " + std::to_string(st.st_uid);
    mode_t may = cfg ? 0 : default_mode() & (S_IWGRP | S_IWOTH);
    if (cfg && (cfg->st_mode & S_IWOTH)) may |= S_IWGRP | S_IWOTH;
    if (group_may) may |= S_IWGRP;
    if (st.st_mode & (S_IWGRP | S_IWOTH) & ~may) return "a file that others may write";
    return {};
}

// A host path from the root, as messages show it.
std::string shown(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    return ec ? path : whole.lexically_normal().string();
}

// What the operator is told about such a file.
std::string found_text(const std::string& path, const std::string& why) {
    return shown(path) + ": " + why + ", not made by mendrix; left as it is";
}

// Files made next to a file get its owner and group (where this user may
// give them) and its read and write bits.
mode_t default_mode();

void give_owner_and_mode(int fd, const struct stat* cfg) {
    if (!cfg) {
        (void)!::fchmod(fd, default_mode());
        return;
    }
    if (::fchown(fd, cfg->st_uid, cfg->st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), cfg->st_gid);
    (void)!::fchmod(fd, static_cast<mode_t>(cfg->st_mode & 0666));
}

// Creates a file next to another one, new: never through a link, never
// over something that is there.  -1 with errno on failure.
int create_beside(const std::string& path, const struct stat* cfg) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd >= 0) give_owner_and_mode(fd, cfg);
    return fd;
}

// Whether `path` still names the file open as `fd`.
bool still_names(const std::string& path, int fd) {
    struct stat a, b;
    return ::fstat(fd, &a) == 0 && ::lstat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string base_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names, through a symbolic link: a replacement goes to the
// file the link points at and leaves the link alone.
std::string target_of(const std::string& dos_path) {
    std::string path = resolve(dos_path);
    struct stat lst;
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char real[PATH_MAX];
        if (::realpath(path.c_str(), real)) path = real;
    }
    return path;
}

// Whether `path` is a regular file or nothing at all: only then are a lock
// file, a journal or temporaries looked for next to it (never beside a
// device, a FIFO or a directory that stands where the file should be).
bool regular_or_missing(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) != 0 ? errno == ENOENT : S_ISREG(st.st_mode);
}

std::string journal_of(const std::string& path) { return dir_of(path) + "/." + base_of(path) + ".journal"; }

// Rewrites an open file with `bytes`: space is reserved first, so that a
// full disk or a size limit is noticed before any old byte is overwritten.
int rewrite_fd(int fd, const std::vector<uint8_t>& bytes) {
    int err = 0;
    if (!bytes.empty()) {
        int r = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
        if (r != 0 && r != EOPNOTSUPP && r != EINVAL) err = r;
    }
    if (err == 0 && ::lseek(fd, 0, SEEK_SET) != 0) err = errno;
    if (err == 0) write_all(fd, bytes, err);
    if (err == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    return err;
}

int rewrite_path(const std::string& path, const std::vector<uint8_t>& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = rewrite_fd(fd, bytes);
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

// ---- The journal of an in-place update ------------------------------------
// "MXUNDO01", old size (8 bytes), new size (8 bytes), check value (8 bytes)
// over everything after it, then the old contents and the new contents.  A
// journal that is cut short or whose check value does not match was never
// completed, and the file it belongs to was not touched yet.
constexpr char kJournalMagic[8] = {'M', 'X', 'U', 'N', 'D', 'O', '0', '1'};
constexpr std::size_t kJournalHead = 32;

uint64_t fnv1a(const uint8_t* p, std::size_t n, uint64_t h = 1469598103934665603ull) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

void put_u64(std::vector<uint8_t>& b, std::size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t get_u64(const std::vector<uint8_t>& b, std::size_t at) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(b[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}

std::vector<uint8_t> journal_bytes(const std::vector<uint8_t>& old_bytes, const std::vector<uint8_t>& new_bytes) {
    std::vector<uint8_t> j(kJournalHead + old_bytes.size() + new_bytes.size());
    std::memcpy(j.data(), kJournalMagic, 8);
    put_u64(j, 8, old_bytes.size());
    put_u64(j, 16, new_bytes.size());
    std::copy(old_bytes.begin(), old_bytes.end(), j.begin() + kJournalHead);
    std::copy(new_bytes.begin(), new_bytes.end(),
              j.begin() + static_cast<std::ptrdiff_t>(kJournalHead + old_bytes.size()));
    uint64_t h = fnv1a(j.data() + 8, 16);
    h = fnv1a(j.data() + kJournalHead, j.size() - kJournalHead, h);
    put_u64(j, 24, h);
    return j;
}

// Splits a complete journal into the old and the new contents.
bool parse_journal(const std::vector<uint8_t>& j, std::vector<uint8_t>& old_bytes, std::vector<uint8_t>& new_bytes) {
    if (j.size() < kJournalHead || std::memcmp(j.data(), kJournalMagic, 8) != 0) return false;
    const uint64_t n_old = get_u64(j, 8), n_new = get_u64(j, 16);
    if (n_old > j.size() || n_new > j.size() || kJournalHead + n_old + n_new != j.size()) return false;
    uint64_t h = fnv1a(j.data() + 8, 16);
    h = fnv1a(j.data() + kJournalHead, j.size() - kJournalHead, h);
    if (h != get_u64(j, 24)) return false;
    const auto o = j.begin() + kJournalHead;
    old_bytes.assign(o, o + static_cast<std::ptrdiff_t>(n_old));
    new_bytes.assign(o + static_cast<std::ptrdiff_t>(n_old), j.end());
    return true;
}

bool slurp_fd(int fd, std::vector<uint8_t>& out) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    uint8_t buf[65536];
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        out.insert(out.end(), buf, buf + n);
    }
}

bool slurp_path(const std::string& path, std::vector<uint8_t>& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = slurp_fd(fd, out);
    ::close(fd);
    return ok;
}

// Whether `f` is what an interrupted rewrite of `old_bytes` with `new_bytes`
// can leave: every byte the old or the new one (or the zeros of reserved
// space), the size that of the old, the new or the larger of the two.
bool torn_between(const std::vector<uint8_t>& f, const std::vector<uint8_t>& o, const std::vector<uint8_t>& n) {
    const std::size_t big = std::max(o.size(), n.size());
    if (f.size() != o.size() && f.size() != n.size() && f.size() != big) return false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const bool ok =
            (i < o.size() && f[i] == o[i]) || (i < n.size() && f[i] == n[i]) || (i >= o.size() && f[i] == 0);
        if (!ok) return false;
    }
    return true;
}

// The in-place update: journal safe on disk, file rewritten, journal gone.
// The journal is made new, with the file's owner and mode; a name taken by
// something else, or a directory that allows no new file, stops the update:
// the file is never rewritten without a journal.
bool update_in_place(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::vector<uint8_t> old_bytes;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || !slurp_fd(fd, old_bytes)) {
        if (error) *error = errtext(errno ? errno : EIO);
        if (fd >= 0) ::close(fd);
        return false;
    }
    struct stat cfg;
    const bool have_cfg = ::fstat(fd, &cfg) == 0;
    const std::string dir = dir_of(path);
    const std::string journal = journal_of(path);
    const int jfd = create_beside(journal, have_cfg ? &cfg : nullptr);
    if (jfd < 0) {
        const int e = errno;
        struct stat jst;
        if (error) {
            if (e == EEXIST && ::lstat(journal.c_str(), &jst) == 0) {
                std::string why = not_ours(jst, have_cfg ? &cfg : nullptr);
                *error = "a file is in the way of the journal: " +
                         found_text(journal, why.empty() ? "a journal of an unfinished update" : why);
            } else {
                *error = "no journal can be made next to it: " + errtext(e);
            }
        }
        ::close(fd);
        return false;
    }
    int err = 0;
    write_all(jfd, journal_bytes(old_bytes, bytes), err);
    if (err == 0 && ::fsync(jfd) != 0) err = errno;
    if (err != 0) {
        if (still_names(journal, jfd)) ::unlink(journal.c_str());
        ::close(jfd);
        ::close(fd);
        if (error) *error = errtext(err);
        return false;
    }
    fsync_dir(dir);
    err = rewrite_fd(fd, bytes);
    bool whole = err == 0;
    // Nothing or only part may have been written: the old bytes go back
    // while the journal still holds them.
    if (!whole && rewrite_fd(fd, old_bytes) == 0) whole = true;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (whole && still_names(journal, jfd)) {
        ::unlink(journal.c_str());
        fsync_dir(dir);
    }
    ::close(jfd);
    if (err != 0) {
        if (error) *error = errtext(err);
        return false;
    }
    return true;
}

// Whether `name` is "." + base + "." followed by the six characters that
// mkstemp puts in.
bool is_temporary_of(const std::string& name, const std::string& base) {
    const std::string head = "." + base + ".";
    if (name.size() != head.size() + 6 || name.compare(0, head.size(), head) != 0) return false;
    for (std::size_t i = head.size(); i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (!std::isalnum(c)) return false;
    }
    return true;
}

// Removes the temporaries an interrupted replacement of `path` left; one
// that is not plainly this program's own is named in `found` and kept.
int remove_temporaries(const std::string& path, const struct stat* cfg, std::vector<std::string>& found) {
    const std::string dir = dir_of(path), base = base_of(path);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d))
        if (is_temporary_of(e->d_name, base)) names.emplace_back(e->d_name);
    ::closedir(d);
    int removed = 0;
    for (const std::string& n : names) {
        const std::string p = dir + "/" + n;
        struct stat st;
        if (::lstat(p.c_str(), &st) != 0) continue;
        const std::string why = not_ours(st, cfg);
        if (!why.empty()) found.push_back(found_text(p, why));
        else if (::unlink(p.c_str()) == 0) ++removed;
    }
    if (removed) fsync_dir(dir);
    return removed;
}

// Writes a new file next to `path` and renames it over `path`.  `like`, when
// given, is the file whose owner, group and mode the new one gets; `strict`
// makes a failure to give the owner an error (EPERM) instead of a shrug.
int write_and_rename(const std::string& path, const std::vector<uint8_t>& bytes, const struct stat* like, bool strict) {
    const std::string dir = dir_of(path);
    std::string tmp = dir + "/." + base_of(path) + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return errno;
    int err = 0;
    write_all(fd, bytes, err);
    // The owner first: a change of owner clears the set-id bits of the mode.
    if (err == 0 && like && ::fchown(fd, like->st_uid, like->st_gid) != 0 && strict) err = EPERM;
    const mode_t mode = like ? static_cast<mode_t>(like->st_mode & 07777) : default_mode();
    if (err == 0 && ::fchmod(fd, mode) != 0) err = errno;
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlink(tmp.c_str());
        return err;
    }
    fsync_dir(dir);
    return 0;
}

}  // namespace

bool replace_file(const std::string& dos_path, const std::vector<uint8_t>& bytes, std::string* error) {
    const std::string path = target_of(dos_path);
    struct stat st;
    const bool had_file = ::stat(path.c_str(), &st) == 0;
    // A file without any write permission is one the operator made read-only:
    // renaming a new file over it would need only the directory's rights (and
    // root passes every check), so it is refused here.
    if (had_file && (st.st_mode & 0222) == 0) {
        if (error) *error = "the file is read-only";
        return false;
    }
    // A rename would split a file with other names from them.
    if (had_file && st.st_nlink > 1) return update_in_place(path, bytes, error);
    const int err = write_and_rename(path, bytes, had_file ? &st : nullptr, true);
    if (err == 0) return true;
    // The owner or group could not be kept, or no new file may be made in
    // the directory: the file itself is updated.
    if (had_file && (err == EPERM || err == EACCES)) return update_in_place(path, bytes, error);
    if (error) *error = errtext(err);
    return false;
}

bool read_only(const std::string& dos_path) {
    struct stat st;
    return ::stat(target_of(dos_path).c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

bool write_copy(const std::string& dos_path, const std::vector<uint8_t>& bytes, const std::string& like_path,
                std::string* error) {
    // The copy's own name is never followed: a link there is replaced by
    // nobody, and so is anything else this program did not make.
    const std::string path = resolve(dos_path);
    struct stat like;
    const bool have_like = ::stat(target_of(like_path).c_str(), &like) == 0;
    if (have_like) like.st_mode &= ~static_cast<mode_t>(07111);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
        const std::string why = not_ours(st, have_like ? &like : nullptr);
        if (!why.empty()) {
            if (error) *error = why + ", not made by mendrix; left as it is";
            return false;
        }
    }
    const int err = write_and_rename(path, bytes, have_like ? &like : nullptr, false);
    if (err != 0 && error) *error = errtext(err);
    return err == 0;
}

Recovery recover(const std::string& dos_path, const std::string& also_dos_path) {
    Recovery r;
    const std::string path = target_of(dos_path);
    if (!regular_or_missing(path)) return r;
    struct stat cst;
    const struct stat* cfg = ::stat(path.c_str(), &cst) == 0 ? &cst : nullptr;
    const std::string journal = journal_of(path);
    std::vector<uint8_t> j, old_bytes, new_bytes, now;
    struct stat jst;
    if (::lstat(journal.c_str(), &jst) == 0) {
        const std::string why = not_ours(jst, cfg);
        const int jfd =
            why.empty() ? ::open(journal.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC) : -1;
        if (!why.empty()) {
            r.found.push_back(found_text(journal, why));
        } else if (jfd >= 0 && still_names(journal, jfd)) {
            if (slurp_fd(jfd, j) && parse_journal(j, old_bytes, new_bytes) && slurp_path(path, now)) {
                if (now == new_bytes) {
                    r.finished = true;
                } else if (torn_between(now, old_bytes, new_bytes)) {
                    if (rewrite_path(path, old_bytes) != 0) {  // the journal stays for the next try
                        ::close(jfd);
                        return r;
                    }
                    r.undone = true;
                } else {
                    r.left_alone = true;
                }
            }
            // An incomplete journal: the update it belongs to never began.
            ::unlink(journal.c_str());
            fsync_dir(dir_of(path));
        }
        if (jfd >= 0) ::close(jfd);
    }
    r.temporaries_removed = remove_temporaries(path, cfg, r.found);
    if (!also_dos_path.empty()) r.temporaries_removed += remove_temporaries(resolve(also_dos_path), cfg, r.found);
    return r;
}

bool pending_update(const std::string& dos_path) {
    struct stat st;
    return ::lstat(journal_of(target_of(dos_path)).c_str(), &st) == 0;
}

// ---- FileLock ---------------------------------------------------------------
// Open-file-description locks on a hidden lock file: byte 0 is held shared
// by every program present, byte 1 exclusively by the one writing.  The
// file MENDRIX.CFG itself cannot carry the lock, because a replacement by
// rename gives it a new inode.

namespace {

// A lock of `type` on the bytes [start, start + len) of the lock file.
struct flock byte_range(short type, off_t start, off_t len) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = len;
    return fl;
}

bool set_lock(int fd, short type, off_t start, off_t len, bool wait) {
    struct flock fl = byte_range(type, start, len);
    return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0;
}

bool held_by_others(int fd, off_t start, off_t len) {
    struct flock fl = byte_range(F_WRLCK, start, len);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

}  // namespace

bool FileLock::acquire(const std::string& dos_path) {
    release();
    target_ = target_of(dos_path);
    path_ = dir_of(target_) + "/." + base_of(target_) + ".lock";
    return open_file() && present_ && held_by_others(fd_, 0, 1);
}

// Opens (or makes) the lock file and tries to mark this program present.
// False, with problem_ said, when there is no lock file to use.
bool FileLock::open_file() {
    fd_ = -1;
    present_ = false;
    problem_.clear();
    unmakeable_ = false;
    if (!regular_or_missing(target_)) {
        unmakeable_ = true;
        problem_ = "it is not a regular file";
        return false;
    }
    struct stat cst;
    const struct stat* cfg = ::stat(target_.c_str(), &cst) == 0 ? &cst : nullptr;
    // The lock file may be removed by the last holder between our open and
    // our lock: then the name no longer leads to the file we locked, and
    // the open is tried again.
    for (int tries = 0; tries < 8; ++tries) {
        int fd = create_beside(path_, cfg);
        if (fd < 0 && errno == EEXIST) {
            fd = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT) continue;
            const int open_error = fd < 0 ? errno : 0;
            struct stat st;
            std::string why;
            if ((fd >= 0 ? ::fstat(fd, &st) : ::lstat(path_.c_str(), &st)) == 0) why = not_ours(st, cfg);
            if (!why.empty()) {
                if (fd >= 0) ::close(fd);
                problem_ = "the lock file cannot be used: " + found_text(path_, why);
                return false;
            }
            if (fd < 0) {  // ours, but not for this user to lock
                problem_ =
                    "the lock file cannot be opened: " + shown(path_) + ": " + errtext(open_error ? open_error : EIO);
                return false;
            }
        }
        if (fd < 0) {
            unmakeable_ = errno == EACCES || errno == EPERM || errno == EROFS;
            problem_ = "no lock file can be made next to it: " + errtext(errno);
            return false;
        }
        // Present: a shared lock on byte 0.  A program that holds byte 0
        // against us does not hold up the start for more than a moment;
        // without presence the file may go with its last holder, which
        // begin_write sees.
        bool present = false;
        for (int i = 0; i < 50 && !present; ++i) {
            present = set_lock(fd, F_RDLCK, 0, 1, false);
            if (!present && errno != EAGAIN && errno != EACCES && errno != EINTR) break;
            if (!present) ::usleep(10000);
        }
        if (still_names(path_, fd)) {
            fd_ = fd;
            present_ = present;
            return true;
        }
        ::close(fd);
    }
    problem_ = "the lock file keeps being removed";
    return false;
}

bool FileLock::begin_write(int wait_ms, const std::function<void(bool)>& waiting) {
    if (fd_ < 0 && !(lost_ && open_file())) return false;
    if (depth_ > 0) {
        ++depth_;
        return true;
    }
    lost_ = false;
    if (!present_) present_ = set_lock(fd_, F_RDLCK, 0, 1, false);
    // A writer holds the lock for a read and a write of the file; a holder
    // that is stopped must not stop this program for ever.  A wait of more
    // than a moment is told, and so is its end.
    const auto start = std::chrono::steady_clock::now();
    bool told = false;
    int reopened = 0;
    for (;;) {
        if (set_lock(fd_, F_WRLCK, 1, 1, false)) {
            // Nobody removes the lock file while byte 1 is held; but it may
            // have gone before, while this program was not present.  The
            // write lock on a removed file keeps nobody out.
            if (still_names(path_, fd_)) {
                depth_ = 1;
                if (told && waiting) waiting(false);
                return true;
            }
            ::close(fd_);
            fd_ = -1;
            present_ = false;
            if (++reopened > 8) problem_ = "the lock file keeps being removed";
            else if (open_file()) continue;
            lost_ = true;
            break;
        }
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) break;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (waited >= wait_ms) break;
        if (!told && waited >= 300) {
            told = true;
            if (waiting) waiting(true);
        }
        ::usleep(10000);
    }
    if (told && waiting) waiting(false);
    return false;
}

void FileLock::end_write() {
    if (fd_ < 0 || depth_ == 0) return;
    if (--depth_ == 0) set_lock(fd_, F_UNLCK, 1, 1, false);
}

void FileLock::release() {
    lost_ = false;
    if (fd_ < 0) return;
    if (depth_ > 0) {
        depth_ = 1;
        end_write();
    }
    // The last holder removes the lock file, while it holds both bytes so
    // that nobody can be between their open and their lock check.
    if (set_lock(fd_, F_WRLCK, 0, 2, false) && still_names(path_, fd_)) ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    present_ = false;
}

}  // namespace mx::hostfs
