#include "sorter.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "files.h"
#include "record_sort.h"
#include "records.h"
#include "work_file.h"
#include "workdir.h"

namespace mx::sort {
namespace {

constexpr char kInputName[] = "tolvar.in";

// Cores this process may run on (fewer than the machine's under taskset or
// a container's CPU set).
unsigned usable_cores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

void say(const std::string& text) { std::fprintf(stderr, "%s\n", visible(text).c_str()); }

std::string reason(const std::string& what, int error) { return "sort: cannot " + what + ": " + std::strerror(error); }

// The ten names a run writes: work files 1 to 5, then result files 1 to 5.
std::vector<std::string> output_names() {
    std::vector<std::string> names;
    for (int k = 0; k < kWorkFileCount; ++k) names.push_back(WorkFile::work_name(k));
    for (int k = 0; k < kWorkFileCount; ++k) names.push_back(WorkFile::result_name(k));
    return names;
}

// As many open files as the hard limit allows: a run needs a few per sort
// thread and work file.
void raise_open_file_limit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The error of an input that is no regular file (and no directory).
constexpr int kNotRegular = -1;

// Opens "tolvar.in", a regular file. Returns the descriptor, or -1: then
// `error` is 0 when there is no such name at all, else why a present input
// cannot be read.
int open_input(int& error) {
    error = 0;
    // Refused before it is opened (an open of a device can have effects of
    // its own), and again after it in case the name was replaced; the open
    // does not block on a FIFO put there meanwhile.
    struct stat named {};
    if (::stat(kInputName, &named) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) {
        error = kNotRegular;
        return -1;
    }
    const int fd = ::open(kInputName, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        struct stat st {};
        // A dangling link is present, only not readable.
        if (error == ENOENT && ::lstat(kInputName, &st) != 0 && errno == ENOENT) error = 0;
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // A device, FIFO or socket may never end or never answer.
        error = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? errno : kNotRegular;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Old files up to this size in all are freed by their removal.
constexpr std::uint64_t kFreeAtOnceBytes = 1 << 20;

// Removes the old results and work files and what killed runs left, so
// that nothing of an earlier run can be taken for this run's. False, with
// a message, when one of them cannot be removed: then nothing is changed.
// Freeing the data of a large old file takes a while: each is held open
// (O_PATH, which does nothing to the file itself) while its name goes, so
// that all names go at once and the data is freed when `held` is closed.
// Only with descriptors to spare, and only when they are large: small
// ones are freed at once by their removal, which costs less than holding
// them and a thread to close them.
bool clear_old_files(const std::vector<std::string>& names, bool quiet, std::vector<int>& held) {
    std::string name;
    int error = 0;
    std::uint64_t bytes = 0;
    if (!check_removable(names, name, error, &bytes)) {
        if (!quiet) say(reason("remove " + name, error));
        return false;
    }
    rlimit limit{};
    const bool hold = bytes > kFreeAtOnceBytes && ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= 256;
    // Result files first, so that even a run killed here leaves no result
    // file without its work file; a signal waits until all are gone.
    TemporariesLock lock;
    for (auto n = names.rbegin(); n != names.rend(); ++n) {
        const int fd = hold ? ::open(n->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
        if (::unlink(n->c_str()) != 0 && errno != ENOENT) {
            const int why = errno;
            if (fd >= 0) ::close(fd);
            if (!quiet) say(reason("remove " + *n, why));
            return false;
        }
        if (fd >= 0) held.push_back(fd);
    }
    remove_leftovers(names);
    return true;
}

// Closes the old files cleared at the start beside the run's work.
class OldFiles {
public:
    std::vector<int> held;
    void close_aside() {
        if (!held.empty())
            closer_ = std::thread([fds = held] {
                for (int fd : fds) ::close(fd);
            });
        held.clear();
    }
    ~OldFiles() {
        for (int fd : held) ::close(fd);
        if (closer_.joinable()) closer_.join();
    }

private:
    std::thread closer_;
};

// Moves the ten finished files to their names: each gets its temporary
// name, is closed (so that late write errors are seen), then all are
// renamed, work files first and result files last, so that a complete set
// of results always comes with its work files. Holds the list of
// temporaries meanwhile: a signal waits until the set is complete.
bool publish(std::vector<Writer*>& files, const std::vector<std::string>& names) {
    TemporariesLock lock;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i]->disk_name().empty() && !link_temporary(files[i]->fd(), names[i], files[i]->disk_name())) {
            run_failure().raise("create", names[i], errno);
            return false;
        }
    }
    for (Writer* file : files) {
        if (!file->close()) return false;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (::rename(files[i]->disk_name().c_str(), names[i].c_str()) != 0) {
            run_failure().raise("rename to", names[i], errno);
            for (std::size_t j = 0; j < i; ++j) ::unlink(names[j].c_str());
            return false;
        }
        forget_temporary(files[i]->disk_name());
        files[i]->disk_name().clear();
    }
    return true;
}

// Reads the input and writes the ten files; false after a failure (in
// run_failure()).
bool sort_input(int input, const struct stat& st, const SortSettings& settings, const std::vector<std::string>& names,
                std::vector<std::unique_ptr<Writer>>& outputs) {
    std::array<Writer*, 2 * kWorkFileCount> files{};
    for (std::size_t i = 0; i < files.size(); ++i) files[i] = outputs[i].get();
    if (!sort_records(input, st, settings, files)) return false;
    std::vector<Writer*> list(files.begin(), files.end());
    return publish(list, names);
}

}  // namespace

int run_sort(const RunSettings& settings) {
    run_failure().clear();
    raise_open_file_limit();
    // Past a file size limit, let writes fail with an error we can report.
    std::signal(SIGXFSZ, SIG_IGN);

    // One run at a time in a directory: the lock is held until the end.
    int directory = -1;
    int error = 0;
    const LockResult lock = lock_directory(directory, error, settings.lock_wait_seconds);
    struct DirectoryHold {
        int fd;
        ~DirectoryHold() {
            if (fd >= 0) ::close(fd);
        }
    } hold{directory};
    if (lock == LockResult::Failed) {
        say(reason("open this directory", error));
        return 1;
    }
    if (lock == LockResult::TimedOut) {
        say("sort: another sort is still working in this directory after " +
            std::to_string(settings.lock_wait_seconds) + " s; giving up");
        return 1;
    }

    int input_error = 0;
    const int input = open_input(input_error);
    if (input < 0 && input_error == 0) return 0;  // no input: nothing to do, nothing touched
    struct InputHold {
        int fd;
        ~InputHold() {
            if (fd >= 0) ::close(fd);
        }
    } input_hold{input};

    const std::vector<std::string> names = output_names();
    OldFiles old;
    if (input < 0) {
        // Results of an earlier run must not pass for this one's.
        clear_old_files(names, true, old.held);
        say(input_error == kNotRegular ? std::string("sort: cannot read ") + kInputName + ": not a regular file"
                                       : reason(std::string("read ") + kInputName, input_error));
        return 1;
    }
    if (!clear_old_files(names, false, old.held)) return 1;
    old.close_aside();

    struct stat st {};
    ::fstat(input, &st);
    if (S_ISREG(st.st_mode)) ::posix_fadvise(input, 0, 0, POSIX_FADV_SEQUENTIAL);
    // The sorts write each file at offsets through buffers of their own.
    std::vector<std::unique_ptr<Writer>> outputs;
    for (std::size_t i = 0; i < names.size(); ++i) {
        outputs.push_back(std::make_unique<Writer>(0));
        if (!outputs.back()->create(names[i], true, names[i])) break;
    }
    const SortSettings sort = settings.sort != nullptr ? *settings.sort : default_settings(usable_cores());
    const bool done =
        !run_failure().raised() && outputs.size() == names.size() && sort_input(input, st, sort, names, outputs);
    if (done) return 0;
    outputs.clear();
    remove_temporaries();
    say(run_failure().message());
    return 1;
}

}  // namespace mx::sort
