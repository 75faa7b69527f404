// Host file mapping: DOS-style path resolution and whole-file replacement.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/hostfs.h"
#include "temp_dir.h"
#include "watchdog.h"

namespace fs = std::filesystem;

namespace mx {
namespace {

class HostFsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = test::temp_template("mx_hostfs_");
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        old_cwd = fs::current_path();
        fs::current_path(root);
    }
    void TearDown() override {
        fs::current_path(old_cwd);
        fs::permissions(root, fs::perms::all);
        fs::remove_all(root);
    }
    static void put(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string get(const std::string& path) {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // DOS spelling of an absolute host path: drive letter, '\' separators.
    std::string dos(const std::string& rel) const {
        std::string p = "C:" + root + "/" + rel;
        for (char& c : p)
            if (c == '/') c = '\\';
        return p;
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> v;
        for (auto& e : fs::directory_iterator(root)) v.push_back(e.path().filename());
        return v;
    }
    std::string root;
    fs::path old_cwd;
};

// Messages name a file from the root, as the host spells it, without "."
// and ".." steps.
TEST_F(HostFsTest, FullPathIsTheResolvedHostPathFromTheRoot) {
    put("Fe/FASTECHO.CFG", "x");
    const struct {
        std::string in, out;
    } t[] = {
        {"fe\\fastecho.cfg", root + "/Fe/FASTECHO.CFG"},
        {".\\MENDRIX.CFG", root + "/MENDRIX.CFG"},
        {"fe/../Fe/./NEW.CFG", root + "/Fe/NEW.CFG"},
        {dos("FE\\FASTECHO.CFG"), root + "/Fe/FASTECHO.CFG"},
        {"/", "/"},
    };
    for (const auto& c : t) EXPECT_EQ(hostfs::full_path(c.in), c.out) << c.in;
}

TEST_F(HostFsTest, ResolvesComponentsWithoutRegardToCase) {
    put("Fe/Sub/FASTECHO.CFG", "x");
    put("exact/setup.fd", "y");
    put("mixed.Cfg", "z");
    fs::create_directories("noon/MIXED");
    struct {
        const char* in;
        const char* out;
    } t[] = {
        {"Fe\\Sub\\FASTECHO.CFG", "Fe/Sub/FASTECHO.CFG"},  // exact, with '\'
        {"FE\\SUB\\fastecho.cfg", "Fe/Sub/FASTECHO.CFG"},
        {"fe/sub/FastEcho.Cfg", "Fe/Sub/FASTECHO.CFG"},
        {".\\fe\\SUB\\\\FASTECHO.CFG", "./Fe/Sub/FASTECHO.CFG"},  // doubled separator
        {"EXACT\\SETUP.FD", "exact/setup.fd"},
        {"MIXED.CFG", "mixed.Cfg"},
        {"fe\\NEW.CFG", "Fe/NEW.CFG"},                  // missing file keeps its spelling
        {"fe\\Gone\\Sub\\X.CFG", "Fe/Gone/Sub/X.CFG"},  // rest after a miss kept as built
        {"C:fe\\sub", "Fe/Sub"},                        // drive-relative
        {"Noon\\mixed\\", "noon/MIXED"},                // trailing separator
        {"..\\", ".."},
    };
    for (auto& c : t) EXPECT_EQ(hostfs::resolve(c.in), c.out) << c.in;
}

TEST_F(HostFsTest, DriveLetterWithBackslashIsFromTheRoot) {
    put("Fe/FASTECHO.CFG", "x");
    EXPECT_EQ(hostfs::resolve(dos("fe\\fastecho.cfg")), root + "/Fe/FASTECHO.CFG");
    EXPECT_EQ(hostfs::resolve("C:\\"), "/");
    EXPECT_TRUE(hostfs::exists(dos("FE\\FASTECHO.CFG")));
    EXPECT_FALSE(hostfs::exists(dos("FE\\FD.SYS")));
}

TEST_F(HostFsTest, CodePageNamesMatchUtf8Names) {
    put("Grüße.txt", "u");
    EXPECT_EQ(hostfs::resolve("GR\x81\xe1"
                              "E.TXT"),
              "Grüße.txt");  // ü and ß in code page 437
}

// Directories named by the host (FE, the program's own path) arrive in the
// host's UTF-8; they are found as they stand, and new files are made in them.
TEST_F(HostFsTest, HostUtf8NamesAreFoundAsTheyStand) {
    put("Prüfung/fe/FASTECHO.CFG", "x");
    put("Grüße.txt", "u");
    struct {
        const char* in;
        const char* out;
    } t[] = {
        {"Prüfung\\fe\\FASTECHO.CFG", "Prüfung/fe/FASTECHO.CFG"},
        {"PRüFUNG\\FE\\fastecho.cfg", "Prüfung/fe/FASTECHO.CFG"},
        {"Prüfung\\MENDRIX.CFG", "Prüfung/MENDRIX.CFG"},  // new file in that directory
        {"Gr\x81\xe1"
         "e.txt",
         "Grüße.txt"},                       // code page 437 spelling still found
        {"Neu\x81.txt", "Neu\xc3\xbc.txt"},  // a new code page name is made as UTF-8
    };
    for (auto& c : t) EXPECT_EQ(hostfs::resolve(c.in), c.out) << c.in;
    EXPECT_TRUE(hostfs::exists(dos("Prüfung/fe/FASTECHO.CFG")));
    ASSERT_TRUE(hostfs::replace_file("Prüfung\\MENDRIX.CFG", {1, 2, 3}));
    EXPECT_EQ(get("Prüfung/MENDRIX.CFG"), "\1\2\3");
}

TEST_F(HostFsTest, OpenAndReadAllGoThroughTheMapping) {
    put("Dir/Data.Bin", std::string("\0\1\2", 3));
    std::vector<uint8_t> got;
    ASSERT_TRUE(hostfs::read_all("DIR\\DATA.BIN", got));
    EXPECT_EQ(got, (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_FALSE(hostfs::read_all("DIR\\NONE.BIN", got));
    std::FILE* f = hostfs::open("dir\\data.bin", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

// A FIFO would block the open until a writer comes, /dev/zero never ends,
// a directory reads as an error: none of them is read, and nothing waits.
TEST_F(HostFsTest, OnlyRegularFilesAreRead) {
    put("real.bin", "abc");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    fs::create_directory("dir");
    fs::create_symlink("/dev/zero", "zero");
    fs::create_symlink("fifo", "link-to-fifo");
    fs::create_symlink("real.bin", "link-to-real");
    fs::create_symlink("gone.bin", "dangling");
    struct {
        const char* name;
        bool exists, regular;
    } t[] = {
        {"FIFO", true, false},         {"DIR", true, false},       {"ZERO", true, false},
        {"LINK-TO-FIFO", true, false}, {"DANGLING", false, false}, {"LINK-TO-REAL", true, true},
        {"REAL.BIN", true, true},
    };
    for (const auto& c : t) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hostfs::exists(c.name), c.exists);
        EXPECT_EQ(hostfs::is_file(c.name), c.regular);
        EXPECT_TRUE(test::finishes_within(std::chrono::seconds(1), [&] {
            std::vector<uint8_t> got{9};
            const bool read = hostfs::read_all(c.name, got);
            std::FILE* f = hostfs::open(c.name, "rb");
            if (f) std::fclose(f);
            if (c.regular) return read && got == std::vector<uint8_t>{'a', 'b', 'c'} && f;
            return !read && got == std::vector<uint8_t>{9} && !f;
        }));
    }
}

TEST_F(HostFsTest, ReadAllTakesTheWholeFileUpToTheLimit) {
    std::vector<uint8_t> got;
    put("empty", "");
    ASSERT_TRUE(hostfs::read_all("EMPTY", got));
    EXPECT_TRUE(got.empty());
    const std::string big(777052, 'm');
    put("cfg", big);
    ASSERT_TRUE(hostfs::read_all("CFG", got));
    EXPECT_EQ(std::string(got.begin(), got.end()), big);
    // Past the limit (a sparse file, so nothing is written to disk).
    int fd = ::open("huge", O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(hostfs::kReadAllLimit) + 1), 0);
    ::close(fd);
    EXPECT_FALSE(hostfs::read_all("HUGE", got));
    EXPECT_EQ(got.size(), big.size());
}

TEST_F(HostFsTest, ReplaceCreatesAndReplacesKeepingModeAndLeavingNoTemp) {
    std::string err;
    ASSERT_TRUE(hostfs::replace_file("NEW.CFG", {'a', 'b'}, &err)) << err;
    EXPECT_EQ(get("NEW.CFG"), "ab");

    put("Keep.Cfg", "old contents");
    ::chmod("Keep.Cfg", 0640);
    ASSERT_TRUE(hostfs::replace_file("KEEP.CFG", {'n', 'e', 'w'}, &err)) << err;
    EXPECT_EQ(get("Keep.Cfg"), "new");
    struct stat st;
    ASSERT_EQ(::stat("Keep.Cfg", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(leftovers().size(), 2u);  // NEW.CFG and Keep.Cfg, no temporary file
}

TEST_F(HostFsTest, ReplaceFailingMidWriteLeavesOldFileAndNoTemp) {
    put("CFG.BIN", "the old file");
    // A size limit makes the write of the new file fail part way through.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        std::string err;
        bool ok = hostfs::replace_file("cfg.bin", std::vector<uint8_t>(100000, 'x'), &err);
        ::_exit(ok ? 1 : (err.empty() ? 2 : 0));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported success, 2: no reason given";
    EXPECT_EQ(get("CFG.BIN"), "the old file");
    EXPECT_EQ(leftovers(), std::vector<std::string>{"CFG.BIN"});
}

TEST_F(HostFsTest, ReplaceInMissingDirectoryFailsWithReason) {
    std::string err;
    EXPECT_FALSE(hostfs::replace_file("NODIR\\X.CFG", {'x'}, &err));
    EXPECT_FALSE(err.empty());
}

TEST_F(HostFsTest, ReplaceRefusesWhereNoJournalCanBeMade) {
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    put("ro/CFG.BIN", "old old old old");
    ::chmod("ro/CFG.BIN", 0666);
    ::chmod("ro", 0555);
    struct stat before;
    ASSERT_EQ(::stat("ro/CFG.BIN", &before), 0);
    // Root ignores directory permissions, so the writer runs as an
    // unprivileged user where possible.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        // A rename is not allowed here and the journal an in-place update
        // needs cannot be made: nothing is written, and the reason is given.
        std::string err;
        bool ok = hostfs::replace_file("RO\\cfg.bin", {'n', 'e', 'w'}, &err);
        ::_exit(!ok && err.find("no journal can be made") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(get("ro/CFG.BIN"), "old old old old");
    struct stat after;
    ASSERT_EQ(::stat("ro/CFG.BIN", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

}  // namespace
}  // namespace mx
