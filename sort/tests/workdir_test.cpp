// sort in a directory others use too: one run at a time, no file of anyone
// else touched, old results that cannot be replaced found before any work,
// nothing left behind by an interrupted run, an unreadable input reported.
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <optional>
#include <thread>

#include "harness.h"
#include "sorter.h"
#include "workdir.h"

namespace {

using namespace sort_test;

constexpr uid_t kNobody = 65534;

// Names created in `dir` (IN_CREATE, IN_MOVED_TO) while `work` runs.
template <class Work>
std::set<std::string> names_created_during(const fs::path& dir, Work work) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return {};
    ::inotify_add_watch(fd, dir.c_str(), IN_CREATE | IN_MOVED_TO);
    work();
    std::set<std::string> names;
    alignas(inotify_event) char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        for (char* p = buffer; p < buffer + n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len > 0) names.insert(event->name);
            p += sizeof(inotify_event) + event->len;
        }
    }
    ::close(fd);
    return names;
}

// Runs the sorter inside this process in `dir`, with or without anonymous
// files (as on a file system that has none).
int run_here(const fs::path& dir, bool anonymous) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    mx::sort::use_anonymous_files(anonymous);
    const int code = mx::sort::run_sort();
    mx::sort::use_anonymous_files(true);
    fs::current_path(previous);
    return code;
}

// Sets or clears inode flags (immutable, append-only) of a file; false
// where the file system has none.
bool set_inode_flags(const fs::path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int current = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
    current = (current & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | flags;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
    ::close(fd);
    return ok;
}

std::string oldness(int k) { return "old content " + std::to_string(k); }

// ---- two runs at once --------------------------------------------------------

// Two real processes in one directory, the input replaced between their
// starts: the second waits for the first, both exit 0, and the ten files
// are the second input's whole (the last run to finish read it, whichever
// started working first).
TEST(TwoRuns, SecondWaitsAndTheTenFilesAreOneInputs) {
    const std::string first = random_input(21, 30000);
    const std::string second = random_input(22, 30000);
    const Model model = model_of(second);
    const std::string waiting = "sort: another sort is working in this directory";
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        dir.write("tolvar.in", first);
        const Running a = start_program(dir.path());
        if (round % 2 == 1) std::this_thread::sleep_for(std::chrono::milliseconds(2 * round));
        dir.write("tolvar.in.new", second);
        fs::rename(dir.path() / "tolvar.in.new", dir.path() / "tolvar.in");
        const Running b = start_program(dir.path());
        const Outcome outcome_a = finish_program(a);
        const Outcome outcome_b = finish_program(b);
        EXPECT_EQ(outcome_a.exit_code, 0) << outcome_a.err;
        EXPECT_EQ(outcome_b.exit_code, 0) << outcome_b.err;
        for (const Outcome* o : {&outcome_a, &outcome_b}) {
            EXPECT_TRUE(o->err.empty() || o->err.starts_with(waiting)) << o->err;
            EXPECT_LE(std::count(o->err.begin(), o->err.end(), '\n'), 1) << o->err;
        }
        EXPECT_EQ(dir.names(), all_output_names());
        expect_model_files(dir, model);
    }
}

// Holds the lock of a directory as another run would.
class HeldDirectory {
public:
    explicit HeldDirectory(const fs::path& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~HeldDirectory() { release(); }
    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

TEST(TwoRuns, WaitEndsWhenTheOtherRunEnds) {
    TempDir dir;
    const std::string input = random_input(23, 500);
    dir.write("tolvar.in", input);
    HeldDirectory other(dir.path());
    const Running run = start_program(dir.path());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(dir.names(), std::set<std::string>{"tolvar.in"});  // still waiting
    other.release();
    const Outcome outcome = finish_program(run);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_EQ(outcome.err,
              "sort: another sort is working in this directory; waiting for it to finish (at "
              "most 600 s)\n");
    expect_model_files(dir, model_of(input));
}

TEST(TwoRuns, WaitIsBoundedAndChangesNothing) {
    TempDir dir;
    dir.write("tolvar.in", random_input(24, 50));
    for (int k = 1; k <= 5; ++k) dir.write(result_name(k), oldness(k));
    const std::set<std::string> before = dir.names();
    HeldDirectory other(dir.path());
    Launch launch;
    launch.env = {"SORT_LOCK_WAIT=1"};
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = run_program(dir.path(), launch);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err,
              "sort: another sort is working in this directory; waiting for it to finish (at "
              "most 1 s)\n"
              "sort: another sort is still working in this directory after 1 s; giving up\n");
    EXPECT_EQ(dir.names(), before);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(dir.read(result_name(k)), oldness(k));
}

// SORT_LOCK_WAIT=0 still says that it would wait; a value that is not a
// number of seconds in range is named, and the default wait is kept.
TEST(TwoRuns, LockWaitSettingIsCheckedAndZeroSaysSo) {
    struct Case {
        const char* env;
        bool held;
        int exit_code;
        const char* err;
    };
    const Case cases[] = {
        {"SORT_LOCK_WAIT=0", true, 1,
         "sort: another sort is working in this directory; waiting for it to finish (at most 0 s)\n"
         "sort: another sort is still working in this directory after 0 s; giving up\n"},
        {"SORT_LOCK_WAIT=abc", false, 0,
         "sort: SORT_LOCK_WAIT=abc is not a number of seconds from 0 to 86400; using 600\n"},
        {"SORT_LOCK_WAIT=-1", false, 0,
         "sort: SORT_LOCK_WAIT=-1 is not a number of seconds from 0 to 86400; using 600\n"},
        {"SORT_LOCK_WAIT=2 ", false, 0,
         "sort: SORT_LOCK_WAIT=2  is not a number of seconds from 0 to 86400; using 600\n"},
        {"SORT_LOCK_WAIT=86401", false, 0,
         "sort: SORT_LOCK_WAIT=86401 is not a number of seconds from 0 to 86400; using 600\n"},
        // Leading zeros are a whole number too; no length overflows.
        {"SORT_LOCK_WAIT=0000010", false, 0, ""},
        {"SORT_LOCK_WAIT=4294967297", false, 0,
         "sort: SORT_LOCK_WAIT=4294967297 is not a number of seconds from 0 to 86400; using 600\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("tolvar.in", random_input(4, 51));
        std::optional<HeldDirectory> other;
        if (c.held) other.emplace(dir.path());
        Launch launch;
        launch.env = {c.env};
        const Outcome outcome = run_program(dir.path(), launch);
        EXPECT_EQ(outcome.exit_code, c.exit_code) << c.env;
        EXPECT_EQ(outcome.err, c.err) << c.env;
    }
}

// ---- names of others ---------------------------------------------------------

enum class Plant { SymbolicLink, UserFile, Directory };

struct PlantCase {
    const char* name;
    Plant plant;
    bool anonymous;  // false: as on a file system without anonymous files
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.name; }

class PlantedNames : public ::testing::TestWithParam<PlantCase> {};

// A normal run is watched for every name it creates besides its ten files;
// then each of those names is planted (a link to a file elsewhere, a user's
// file, a directory) and the run repeated: it touches none of them, and its
// results are right.
TEST_P(PlantedNames, RunCreatesNoFileThroughThemAndLeavesThemAlone) {
    const PlantCase& c = GetParam();
    // Large enough for sorted runs in temporary files.
    const std::string input = random_input(25, 60000);
    const Model model = model_of(input);
    TempDir dir, elsewhere;
    dir.write("tolvar.in", input);
    std::set<std::string> created = names_created_during(dir.path(), [&] {
        if (c.anonymous) {
            EXPECT_EQ(run_program(dir.path()).exit_code, 0);
        } else {
            EXPECT_EQ(run_here(dir.path(), false), 0);
        }
    });
    for (const std::string& n : all_output_names()) created.erase(n);
    // The ten files reach their names through temporary names.
    ASSERT_GE(created.size(), 10u);

    std::vector<std::string> planted;
    int i = 0;
    for (const std::string& name : created) {
        const fs::path at = dir.path() / name;
        ASSERT_FALSE(fs::exists(fs::symlink_status(at))) << name << " was left behind";
        switch (c.plant) {
        case Plant::SymbolicLink:
            elsewhere.write("target" + std::to_string(i), "precious " + std::to_string(i));
            fs::create_symlink(elsewhere.path() / ("target" + std::to_string(i)), at);
            break;
        case Plant::UserFile: dir.write(name, "user data " + std::to_string(i)); break;
        case Plant::Directory: fs::create_directory(at); break;
        }
        planted.push_back(name);
        ++i;
    }
    if (c.anonymous) {
        const Outcome outcome = run_program(dir.path());
        EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
        EXPECT_EQ(outcome.err, "");
    } else {
        EXPECT_EQ(run_here(dir.path(), false), 0);
    }
    expect_model_files(dir, model);
    std::set<std::string> expected = all_output_names();
    expected.insert(planted.begin(), planted.end());
    EXPECT_EQ(dir.names(), expected);
    for (i = 0; i < static_cast<int>(planted.size()); ++i) {
        const fs::path at = dir.path() / planted[i];
        switch (c.plant) {
        case Plant::SymbolicLink:
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at)));
            EXPECT_EQ(elsewhere.read("target" + std::to_string(i)), "precious " + std::to_string(i));
            break;
        case Plant::UserFile: EXPECT_EQ(dir.read(planted[i]), "user data " + std::to_string(i)); break;
        case Plant::Directory: EXPECT_TRUE(fs::is_directory(at)); break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlantedNames,
                         ::testing::Values(PlantCase{"Link", Plant::SymbolicLink, true},
                                           PlantCase{"UserFile", Plant::UserFile, true},
                                           PlantCase{"Directory", Plant::Directory, true},
                                           PlantCase{"LinkWithoutAnonymousFiles", Plant::SymbolicLink, false},
                                           PlantCase{"UserFileWithoutAnonymousFiles", Plant::UserFile, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- old files that cannot be removed -----------------------------------------

enum class Guard { Directory, Immutable, AppendOnly, ForeignInStickyDirectory };

struct OldFileCase {
    const char* name;
    Guard guard;
    int error;  // the reason in the message
};

void PrintTo(const OldFileCase& c, std::ostream* os) { *os << c.name; }

class OldFiles : public ::testing::TestWithParam<OldFileCase> {};

// Found at the start: one line, exit 1, every old file as it was, nothing new.
TEST_P(OldFiles, FoundBeforeAnyWorkAndLeftAsTheyAre) {
    const OldFileCase& c = GetParam();
    TempDir dir;
    dir.write("tolvar.in", random_input(26, 2000));
    for (int k = 1; k <= 5; ++k) {
        dir.write(work_name(k), oldness(k));
        if (k != 4) dir.write(result_name(k), oldness(k));
    }
    const std::string guarded = result_name(4);
    Launch launch;
    switch (c.guard) {
    case Guard::Directory: fs::create_directory(dir.path() / guarded); break;
    case Guard::Immutable:
    case Guard::AppendOnly:
        dir.write(guarded, oldness(4));
        if (!set_inode_flags(dir.path() / guarded, c.guard == Guard::Immutable ? FS_IMMUTABLE_FL : FS_APPEND_FL)) {
            GTEST_SKIP() << "no inode flags here";
        }
        break;
    case Guard::ForeignInStickyDirectory:
        dir.write(guarded, oldness(4));
        // Another user's file in a sticky directory, and we are not its
        // owner; the other old files are ours.
        for (const std::string& name : dir.names()) {
            ASSERT_EQ(::chown((dir.path() / name).c_str(), kNobody, kNobody), 0);
        }
        ASSERT_EQ(::chown((dir.path() / guarded).c_str(), 1, 1), 0);
        fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
        launch.user = kNobody;
        break;
    }
    const std::set<std::string> before = dir.names();
    const Outcome outcome = run_program(dir.path(), launch);
    set_inode_flags(dir.path() / guarded, 0);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err, "sort: cannot remove " + guarded + ": " + std::strerror(c.error) + "\n");
    EXPECT_EQ(dir.names(), before);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(dir.read(work_name(k)), oldness(k));
        if (k != 4) {
            EXPECT_EQ(dir.read(result_name(k)), oldness(k));
        }
    }
    if (c.guard != Guard::Directory) {
        EXPECT_EQ(dir.read(guarded), oldness(4));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OldFiles,
                         ::testing::Values(OldFileCase{"Directory", Guard::Directory, EISDIR},
                                           OldFileCase{"Immutable", Guard::Immutable, EPERM},
                                           OldFileCase{"AppendOnly", Guard::AppendOnly, EPERM},
                                           OldFileCase{"ForeignInStickyDirectory", Guard::ForeignInStickyDirectory,
                                                       EPERM}),
                         [](const auto& p) { return std::string(p.param.name); });

struct OldSizeCase {
    const char* name;
    std::size_t bytes;  // of each old work file
    std::optional<rlimit> open_files;
};

void PrintTo(const OldSizeCase& c, std::ostream* os) { *os << c.name; }

class OldFileSizes : public ::testing::TestWithParam<OldSizeCase> {};

// Old files give way to the run's whatever their size: small ones are freed
// by their removal, larger ones (over 1 MiB in all) held open while their
// names go and closed beside the sort, or, with too few descriptors to
// spare, freed by their removal too. Nothing else is left.
TEST_P(OldFileSizes, GiveWayToTheRunsFiles) {
    const OldSizeCase& c = GetParam();
    TempDir dir;
    const std::string input = random_input(27, 300);
    dir.write("tolvar.in", input);
    std::set<std::string> names{"tolvar.in"};
    for (int k = 1; k <= 5; ++k) {
        dir.write(work_name(k), std::string(c.bytes, static_cast<char>('0' + k)));
        dir.write(result_name(k), oldness(k));
        names.insert({work_name(k), result_name(k)});
    }
    Launch launch;
    launch.open_files = c.open_files;
    const Outcome outcome = run_program(dir.path(), launch);
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    expect_model_files(dir, model_of(input));
    EXPECT_EQ(dir.names(), names);
}

INSTANTIATE_TEST_SUITE_P(Cases, OldFileSizes,
                         ::testing::Values(OldSizeCase{"Small", 4096, std::nullopt},
                                           OldSizeCase{"Large", 1 << 20, std::nullopt},
                                           OldSizeCase{"LargeWithFewDescriptors", 1 << 20, rlimit{64, 64}}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- an interrupted run ----------------------------------------------------------

struct SignalCase {
    const char* name;
    int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class Interrupted : public ::testing::TestWithParam<SignalCase> {};

// Stopped at several moments of its work, from the reading of the input to
// the writing of the ten files, the run leaves nothing in the directory but
// the input (the old results were removed at its start), and the next run
// works as usual.
TEST_P(Interrupted, AnywhereLeavesNothingBehind) {
    const SignalCase& c = GetParam();
    const std::string input = random_input(27, 200000);
    const Model model = model_of(input);
    TempDir dir;
    dir.write("tolvar.in", input);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run_program(dir.path()).exit_code, 0);
    const auto whole = std::chrono::steady_clock::now() - start;
    int interrupted = 0;
    for (const double moment : {0.2, 0.4, 0.6, 0.8, 0.9}) {
        SCOPED_TRACE("at " + std::to_string(moment) + " of a run");
        for (int k = 1; k <= 5; ++k) dir.write(result_name(k), oldness(k));
        const Running run = start_program(dir.path());
        std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::microseconds>(whole * moment));
        ::kill(run.pid, c.signal);
        const Outcome outcome = finish_program(run);
        if (outcome.exit_code == 0) {
            expect_model_files(dir, model);  // it ended before the signal
            continue;
        }
        ++interrupted;
        EXPECT_EQ(outcome.signal, c.signal);
        const std::set<std::string> left = dir.names();
        if (c.signal == SIGKILL) {
            // A kill gives no chance to clean up: finished files may stand
            // under their final or their temporary names. Nothing else.
            for (const std::string& name : left) {
                EXPECT_TRUE(all_output_names().count(name) || name.ends_with(".part")) << name;
            }
        } else if (left != all_output_names()) {
            // Before its start the old results are still there; else nothing.
            EXPECT_EQ(left, std::set<std::string>{"tolvar.in"});
        }
        ASSERT_EQ(run_program(dir.path()).exit_code, 0);
        expect_model_files(dir, model);
        EXPECT_EQ(dir.names(), all_output_names());  // the next run removed what was left
    }
    EXPECT_GT(interrupted, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted,
                         ::testing::Values(SignalCase{"Term", SIGTERM}, SignalCase{"Int", SIGINT},
                                           SignalCase{"Hup", SIGHUP}, SignalCase{"Kill", SIGKILL}),
                         [](const auto& p) { return std::string(p.param.name); });

// A killed run can leave a finished file under its temporary name (killed
// between the link and the rename). The next run removes such a name only
// while it still holds the file it was made for; names like it that hold
// anything else stay.
TEST(Interrupted, NextRunRemovesOnlyItsOwnLeftovers) {
    TempDir dir;
    const std::string input = random_input(28, 100);
    dir.write("tolvar.in", input);
    auto inode_of = [&](const std::string& name) {
        struct stat st {};
        ::lstat((dir.path() / name).c_str(), &st);
        return st.st_ino;
    };
    auto hex_of = [](ino_t inode) {
        char text[32];
        std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(inode));
        return std::string(text);
    };
    // Left by a killed run: named after its own inode.
    dir.write("x", "left over");
    const std::string leftover = result_name(2) + "." + hex_of(inode_of("x")) + ".part";
    fs::rename(dir.path() / "x", dir.path() / leftover);
    dir.write("y", "left over too");
    const std::string second_try = work_name(3) + "." + hex_of(inode_of("y")) + ".1.part";
    fs::rename(dir.path() / "y", dir.path() / second_try);
    // A user's files with such names, naming another inode, and a link.
    const std::string users = result_name(3) + "." + hex_of(inode_of("tolvar.in")) + ".part";
    dir.write(users, "user data");
    const std::string link = work_name(1) + ".123.part";
    fs::create_symlink("tolvar.in", dir.path() / link);
    const std::string other_kind = result_name(1) + ".part";
    dir.write(other_kind, "user data");

    const Outcome outcome = run_program(dir.path());
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    std::set<std::string> expected = all_output_names();
    expected.insert({users, link, other_kind});
    EXPECT_EQ(dir.names(), expected);
    EXPECT_EQ(dir.read(users), "user data");
    expect_model_files(dir, model_of(input));
}

// ---- the input ------------------------------------------------------------------

enum class Unreadable { Directory, DanglingLink, LinkLoop, NoPermission };

struct InputCase {
    const char* name;
    Unreadable kind;
    int error;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class UnreadableInput : public ::testing::TestWithParam<InputCase> {};

// A present input that cannot be read is a failure, and the results of an
// earlier run are gone, so that they cannot be taken for this one's.
TEST_P(UnreadableInput, OneLineExitOneNoOldResults) {
    const InputCase& c = GetParam();
    TempDir dir;
    for (int k = 1; k <= 5; ++k) {
        dir.write(result_name(k), oldness(k));
        dir.write(work_name(k), oldness(k));
    }
    Launch launch;
    const fs::path input = dir.path() / "tolvar.in";
    switch (c.kind) {
    case Unreadable::Directory: fs::create_directory(input); break;
    case Unreadable::DanglingLink: fs::create_symlink("nowhere", input); break;
    case Unreadable::LinkLoop: fs::create_symlink("tolvar.in", input); break;
    case Unreadable::NoPermission:
        dir.write("tolvar.in", random_input(29, 10));
        fs::permissions(input, fs::perms::none);
        fs::permissions(dir.path(), fs::perms::all);
        launch.user = kNobody;
        break;
    }
    const Outcome outcome = run_program(dir.path(), launch);
    EXPECT_EQ(outcome.exit_code, 1);
    EXPECT_EQ(outcome.err, std::string("sort: cannot read tolvar.in: ") + std::strerror(c.error) + "\n");
    EXPECT_EQ(dir.names(), std::set<std::string>{"tolvar.in"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableInput,
                         ::testing::Values(InputCase{"Directory", Unreadable::Directory, EISDIR},
                                           InputCase{"DanglingLink", Unreadable::DanglingLink, ENOENT},
                                           InputCase{"LinkLoop", Unreadable::LinkLoop, ELOOP},
                                           InputCase{"NoPermission", Unreadable::NoPermission, EACCES}),
                         [](const auto& p) { return std::string(p.param.name); });

// Only a regular file is read: a FIFO (which would block or read as
// empty), a device (endless: /dev/zero, /dev/urandom) or a socket is
// refused in one line, and nothing is written.
TEST(Input, DevicesFifosAndSocketsAreRefused) {
    for (const char* kind : {"fifo", "/dev/zero", "/dev/urandom", "socket"}) {
        SCOPED_TRACE(kind);
        TempDir dir;
        const std::string input = (dir.path() / "tolvar.in").string();
        if (std::string(kind) == "fifo") {
            ASSERT_EQ(::mkfifo(input.c_str(), 0644), 0);
        } else if (std::string(kind) == "socket") {
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            ASSERT_LT(input.size(), sizeof addr.sun_path);
            std::memcpy(addr.sun_path, input.c_str(), input.size() + 1);
            ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
            ::close(s);
        } else {
            ASSERT_EQ(::symlink(kind, input.c_str()), 0);
        }
        const Outcome outcome = run_program(dir.path());
        EXPECT_EQ(outcome.exit_code, 1);
        EXPECT_EQ(outcome.err, "sort: cannot read tolvar.in: not a regular file\n");
        EXPECT_EQ(dir.names(), std::set<std::string>{"tolvar.in"});
    }
}

}  // namespace
