/*
 * Works on names in the current directory: takes its lock, creates files that cannot hit an
 * existing name, checks and clears old ones, and removes what a failed or killed run leaves. A new
 * file starts anonymous or under a random name; link_under_temporary_name then gives it a name
 * carrying its inode number, by which remove_leftovers recognises it in a later run. Names on disk
 * are listed behind one recursive mutex, and each is created and registered under a single hold of
 * it, so the signal thread misses none. The signal thread has to be set up before other threads
 * start, since they inherit the blocked signals.
 */
#include "workdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace mx::sort {
namespace {

constexpr char kTemporarySuffix[] = ".part";
// Attempts run from 0 to 99, so the number in a name has at most two digits. parse_temporary_name
// rejects longer ones, so a larger limit here would leave names it does not recognise.
constexpr int kMaxNameTries = 100;

std::atomic<bool> anonymous_files{true};

// Recursive, so that a thread holding a TemporariesLock can still call functions that take their
// own, such as remove_temporaries.
std::recursive_mutex temporaries_mutex;  // held across a whole publication
std::vector<std::string>& temporaries() {
    static std::vector<std::string> names;
    return names;
}

std::string hex(std::uint64_t v) {
    // Room for the 16 digits of the largest 64-bit value and the NUL. No leading zeros are
    // written: 255 gives "ff".
    char text[17];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(v));
    return text;
}

// The temporary name of the file with inode `inode` for final name `label`;
// `attempt` > 0 when the plain one is taken.
std::string temporary_name(const std::string& label, ino_t inode, int attempt) {
    std::string name = label;
    name += '.';
    name += hex(inode);
    // For label "tolvar.$$1", inode 1715004 and attempt 2 the name is "tolvar.$$1.1a2b3c.2.part";
    // attempt 0 leaves the ".2" out.
    if (attempt > 0) {
        name += '.';
        name += std::to_string(attempt);
    }
    name += kTemporarySuffix;
    return name;
}

std::uint64_t random_word() {
    std::uint64_t v = 0;
    if (::getrandom(&v, sizeof v, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof v)) {
        // Reached when the kernel has no random bytes ready yet. The counter makes two calls
        // within one clock tick differ. The result need not be secret, because O_EXCL in
        // create_named catches a name that is taken.
        static std::atomic<std::uint64_t> counter{0};
        v = (static_cast<std::uint64_t>(::getpid()) << 32) ^
            static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (++counter * 0x9E3779B97F4A7C15ull);
    }
    return v;
}

// Where the file system has no anonymous files: a new file under a random
// name nothing else uses, never following or truncating what is there.
int create_named(const std::string& label, std::string& name) {
    for (int i = 0; i < kMaxNameTries; ++i) {
        name = label + "." + hex(random_word()) + ".new";
        // Taken before the file exists: otherwise a signal between open and register_temporary
        // would leave a file that nobody removes.
        TemporariesLock lock;
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            register_temporary(name);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    name.clear();
    return -1;
}

bool has_fowner_right() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
    // The rights come as an array of 32-bit words. CAP_FOWNER is 3, so this tests bit 3 of word 0.
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// Immutable or append-only flags of an open file (0 when they cannot be read).
int protection_flags(int fd) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return 0;
    return flags & (FS_IMMUTABLE_FL | FS_APPEND_FL);
}

// Links the file open as `fd` under its temporary name for `label` with
// `link(target)`, taking the next attempt's name while one is taken, and
// registers the name.
template <class Link>
bool link_under_temporary_name(int fd, const std::string& label, std::string& name, Link link) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    for (int attempt = 0; attempt < kMaxNameTries; ++attempt) {
        name = temporary_name(label, st.st_ino, attempt);
        TemporariesLock lock;
        if (link(name)) {
            register_temporary(name);
            return true;
        }
        if (errno != EEXIST) break;
    }
    name.clear();
    return false;
}

}  // namespace

std::string visible(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 0x20 && byte < 0x7F) {
            out += ch;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        }
    }
    return out;
}

LockResult lock_directory(int& fd, int& error, unsigned wait_seconds) {
    // The lock belongs to this descriptor, so the caller must keep it open for the whole run.
    // O_CLOEXEC keeps a program started from here from inheriting it and holding the lock longer.
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return LockResult::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_seconds);
    auto pause = std::chrono::milliseconds(10);
    bool told = false;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::Locked;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            error = errno;
            return LockResult::NoLocks;
        }
        // Told before the deadline is looked at, so a wait of 0 says it too.
        if (!told) {
            std::fprintf(stderr,
                         "sort: another sort is working in this directory; waiting for it to "
                         "finish (at most %u s)\n",
                         wait_seconds);
            told = true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return LockResult::TimedOut;
        std::this_thread::sleep_for(pause);
        // The pauses grow 10, 20, 40, 80, 160 and then 200 ms. The lock is tried again after each,
        // so a wait can pass its deadline by about one pause, with a last try before TimedOut.
        pause = std::min(pause * 2, std::chrono::milliseconds(200));
    }
}

void use_anonymous_files(bool on) { anonymous_files = on; }

// An anonymous file comes back with `name` empty even when `keep_name` is true; the caller names
// it later with link_temporary. The fallback creates a random name first, because the inode number
// needed for the temporary name is known only once the file exists.
int create_new_file(const std::string& label, bool keep_name, std::string& name) {
    name.clear();
    if (anonymous_files) {
        const int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        // Kernels and file systems without anonymous files say so in one of
        // these ways; anything else is a real failure.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
        anonymous_files = false;
    }
    std::string created;
    const int fd = create_named(label, created);
    if (fd < 0) return -1;
    if (keep_name) {
        // A second hard link, not a rename: link fails with EEXIST where rename would replace the
        // file there. The random name goes below, which brings the link count back to the 1 that
        // remove_leftovers asks for.
        const bool linked = link_under_temporary_name(
            fd, label, name, [&](const std::string& t) { return ::link(created.c_str(), t.c_str()) == 0; });
        if (!linked) {
            const int saved = errno;
            ::close(fd);
            name.clear();
            errno = saved;
        }
    }
    {
        TemporariesLock lock;
        ::unlink(created.c_str());
        forget_temporary(created);
    }
    if (keep_name && name.empty()) return -1;
    return fd;
}

bool link_temporary(int fd, const std::string& label, std::string& name) {
    // Straight from the descriptor where that is allowed (it spares the
    // lookup through /proc); once refused, through /proc for the rest of
    // the process.
    static std::atomic<bool> direct{true};
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return link_under_temporary_name(fd, label, name, [&](const std::string& target) {
        if (direct.load(std::memory_order_relaxed)) {
            if (::linkat(fd, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return true;
            // ENOENT and EPERM mean that this process may not link by descriptor, so the /proc way
            // is tried at once. Other errors go back to the caller's loop, which answers EEXIST
            // with the next attempt's name.
            if (errno != ENOENT && errno != EPERM) return false;
            direct.store(false, std::memory_order_relaxed);
        }
        // The /proc entry is a symbolic link; without AT_SYMLINK_FOLLOW the call would try to link
        // that entry instead of the open file.
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
}

// Takes no lock itself, and neither does forget_temporary: the caller must hold a TemporariesLock
// around this and the change on disk.
void register_temporary(const std::string& name) { temporaries().push_back(name); }

void forget_temporary(const std::string& name) {
    auto& names = temporaries();
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

void remove_temporaries() {
    TemporariesLock lock;
    for (const std::string& name : temporaries()) ::unlink(name.c_str());
    temporaries().clear();
}

TemporariesLock::TemporariesLock() { temporaries_mutex.lock(); }
TemporariesLock::~TemporariesLock() { temporaries_mutex.unlock(); }

void remove_temporaries_on_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int signal = 0;
        while (::sigwait(&set, &signal) != 0) {
        }
        // Waits for a running publication to end and is never released, so no other thread can
        // register or publish a file between the clean-up and the end of the process.
        temporaries_mutex.lock();
        for (const std::string& name : temporaries()) ::unlink(name.c_str());
        // With the default action back and the signal unblocked in this thread, raise ends the
        // process by that signal, which is what the parent then sees. The _exit is for the case
        // that raise returns: 143 for SIGTERM (15).
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }).detach();
}

// What `name` is (the name itself, not what a link points to) and its
// immutable or append-only flags in `protection` (0 when it has none or
// they cannot be read): from statx where the file system reports them,
// else read from the file opened with `open_flags`, for a regular file or
// a directory only (opening anything else could block or act on a
// device). False, with errno set, when the name cannot be looked at.
bool inspect(const char* name, int open_flags, struct stat& st, int& protection) {
    constexpr std::uint64_t kProtection = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    protection = 0;
    struct statx sx {};
    bool reported = false;
    if (::statx(AT_FDCWD, name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_MODE | STATX_UID | STATX_SIZE, &sx) == 0) {
        // On this path mode, owner and size are filled in and the other fields stay zero, so
        // callers must not use them.
        st = {};
        st.st_mode = sx.stx_mode;
        st.st_uid = sx.stx_uid;
        st.st_size = static_cast<off_t>(sx.stx_size);
        reported = (sx.stx_attributes_mask & kProtection) == kProtection;
        if (reported && (sx.stx_attributes & kProtection) != 0) protection = FS_IMMUTABLE_FL;
    } else if (errno != ENOSYS || ::lstat(name, &st) != 0) {
        return false;
    }
    if (!reported && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        if (const int fd = ::open(name, open_flags); fd >= 0) {
            protection = protection_flags(fd);
            ::close(fd);
        }
    }
    return true;
}

bool check_removable(const std::vector<std::string>& names, std::string& name, int& error, std::uint64_t* bytes) {
    if (bytes != nullptr) *bytes = 0;
    struct stat dir {};
    int dir_flags = 0;
    if (!inspect(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, dir, dir_flags)) {
        name.assign(1, '.');
        error = errno;
        return false;
    }
    // In a sticky directory a file can be removed by its owner, by the directory's owner or with
    // CAP_FOWNER. The loop asks for that right at most once, and only when a file of another owner
    // turns up.
    const bool sticky = (dir.st_mode & S_ISVTX) != 0 && dir.st_uid != ::geteuid();
    bool fowner_known = false, fowner = false;
    bool writable = false;  // the directory, once one file is there
    for (const std::string& n : names) {
        name = n;
        struct stat st {};
        int flags = 0;
        if (!inspect(n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, st, flags)) {
            if (errno == ENOENT) continue;
            error = errno;
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            error = EISDIR;
            return false;
        }
        // Asked once, at the first name that exists: with nothing to remove, a directory that
        // cannot be written to passes.
        if (!writable && ::faccessat(AT_FDCWD, ".", W_OK | X_OK, AT_EACCESS) != 0) {
            error = errno;
            return false;
        }
        writable = true;
        if (dir_flags != 0) {
            error = EPERM;
            return false;
        }
        if (sticky && st.st_uid != ::geteuid()) {
            if (!fowner_known) {
                fowner = has_fowner_right();
                fowner_known = true;
            }
            if (!fowner) {
                error = EPERM;
                return false;
            }
        }
        if (S_ISREG(st.st_mode)) {
            if (bytes != nullptr) *bytes += static_cast<std::uint64_t>(st.st_size);
            if (flags != 0) {
                error = EPERM;
                return false;
            }
        }
    }
    name.clear();
    return true;
}

bool parse_temporary_name(const std::string& entry, const std::vector<std::string>& labels, ino_t& inode) {
    const std::string suffix = kTemporarySuffix;
    if (entry.size() <= suffix.size() || !entry.ends_with(suffix)) return false;
    for (const std::string& label : labels) {
        if (!entry.starts_with(label + ".")) continue;
        // For "tolvar.$$1.1a2b3c.2.part" (24 characters) and the label "tolvar.$$1" (10) this
        // takes 24 - 10 - 1 - 5 = 8 characters from position 11: "1a2b3c.2".
        const std::string middle = entry.substr(label.size() + 1, entry.size() - label.size() - 1 - suffix.size());
        const std::size_t dot = middle.find('.');
        const std::string digits = middle.substr(0, dot);
        if (digits.empty() || digits.size() > 16 || digits.find_first_not_of("0123456789abcdef") != std::string::npos) {
            return false;
        }
        if (dot != std::string::npos) {
            const std::string attempt = middle.substr(dot + 1);
            if (attempt.empty() || attempt.size() > 2 || attempt[0] == '0' ||
                attempt.find_first_not_of("0123456789") != std::string::npos) {
                return false;
            }
        }
        inode = static_cast<ino_t>(std::strtoull(digits.c_str(), nullptr, 16));
        return true;
    }
    return false;
}

void remove_leftovers(const std::vector<std::string>& labels) {
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return;
    // Names are gathered first and removed after the scan, so that the directory does not change
    // while readdir walks it.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        ino_t inode = 0;
        const std::string name = entry->d_name;
        if (!parse_temporary_name(name, labels, inode)) continue;
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_ino == inode && st.st_uid == ::geteuid() &&
            st.st_nlink == 1) {
            stale.push_back(name);
        }
    }
    ::closedir(dir);
    for (const std::string& name : stale) ::unlink(name.c_str());
}

}  // namespace mx::sort
