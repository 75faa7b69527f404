// Start-up and shut-down: FE expansion, program paths and the headless
// start-up flows up to the menu bar and back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "config/config.h"
#include "editors/help_file.h"
#include "fastecho/fastecho.h"
#include "platform/printable.h"
#include "test_support.h"
#include "ui/menu.h"
#include "watchdog.h"

namespace mx {
namespace {

namespace fs = std::filesystem;
namespace k = test::k;

// Sets or unsets environment variables for one test and restores them.
class EnvScope {
public:
    // A null value unsets the variable, which is not the same as an empty string.
    void set(const std::string& name, const char* value) {
        // Only the first call for a name saves anything. A later one would store a value the test
        // itself has set, and the destructor would then restore the wrong one.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            // The value is copied at once, because the pointer from getenv need not stay valid
            // after the setenv below.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) ::setenv(name.c_str(), value, 1);
        else ::unsetenv(name.c_str());
    }
    // Runs at the end of the scope even when an ASSERT leaves the test early. A variable that did
    // not exist before is removed again and not left empty.
    ~EnvScope() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
    }
private:
    // The value each name had before the first change; nullopt means that it was not set.
    std::map<std::string, std::optional<std::string>> saved_;
};

// ---- expand_env_path -------------------------------------------------------

struct ExpandCase {
    const char* in;
    bool ok;
    // The expected text after the call. It is compared for refused inputs too, since the function
    // works in place and leaves the text as far as it got.
    std::string out;
};

class ExpandEnvPath : public ::testing::TestWithParam<ExpandCase> {
protected:
    // SELF and PSELF refer to themselves and never end. L100 and L21 add up to 121 characters,
    // just within the limit, while two of L100 exceed it.
    void SetUp() override {
        env.set("FEDIR", "D:\\TOOLS\\");
        env.set("X", nullptr);
        env.set("EMPTY", "");
        env.set("DRIVE", "C:");
        env.set("SLASHES", "\\\\");
        env.set("NEST", "$[FEDIR]");
        env.set("SELF", "$[SELF]");
        env.set("PSELF", "%PSELF%");
        env.set("L100", std::string(100, 'a').c_str());
        env.set("L21", std::string(21, 'b').c_str());
    }
    // A member, so the variables are restored after each single case.
    EnvScope env;
};

// On a failure the text stays at the last step that fitted: "$[L100]$[L100]" becomes 100 letters
// and the second reference, 107 characters, and the next step to 200 is not stored.
TEST_P(ExpandEnvPath, Expands) {
    std::string text = GetParam().in;
    EXPECT_EQ(expand_env_path(text), GetParam().ok) << GetParam().in;
    EXPECT_EQ(text, GetParam().out) << GetParam().in;
}

// Traces of some cases: "C:\$[EMPTY]\FE" first gives two backslashes in a row, which become one.
// "%FEDIR%%\" turns into "D:\TOOLS\%\"; the remaining single % ends the work before the trailing
// backslash is dropped. "%%" is a reference with an empty name and vanishes. In "A$B$[DRIVE]" the
// first $ is not followed by a bracket, so the second is not reached.
INSTANTIATE_TEST_SUITE_P(Startup, ExpandEnvPath,
                         ::testing::Values(
                             // The examples of the start-up description.
                             ExpandCase{"C:\\FE\\", true, "C:\\FE"}, ExpandCase{"%FEDIR%\\", true, "D:\\TOOLS"},
                             ExpandCase{"$[X]\\FE", true, "\\FE"},
                             // Trailing backslashes, plain text.
                             ExpandCase{"C:\\FE\\\\", true, "C:\\FE"}, ExpandCase{"\\\\\\", true, ""},
                             ExpandCase{"", true, ""}, ExpandCase{"C:\\FE", true, "C:\\FE"},
                             // $[NAME]
                             ExpandCase{"$[DRIVE]\\FE\\", true, "C:\\FE"},
                             ExpandCase{"$[FEDIR]\\SUB", true, "D:\\TOOLS\\SUB"},
                             ExpandCase{"$[FEDIR]SUB", true, "D:\\TOOLS\\SUB"},
                             ExpandCase{"C:\\$[EMPTY]\\FE", true, "C:\\FE"}, ExpandCase{"$[SLASHES]\\FE", true, "\\FE"},
                             ExpandCase{"$[NEST]", true, "D:\\TOOLS"}, ExpandCase{"$[DRIVE]$[X]\\A", true, "C:\\A"},
                             ExpandCase{"$DRIVE\\", true, "$DRIVE"}, ExpandCase{"$[DRIVE\\", true, "$[DRIVE"},
                             ExpandCase{"A$B$[DRIVE]", true, "A$B$[DRIVE]"},  // only the first '$' is looked at
                             // %NAME%
                             ExpandCase{"%DRIVE%\\FE", true, "C:\\FE"}, ExpandCase{"%X%%DRIVE%", true, "C:"},
                             ExpandCase{"%%\\A\\", true, "\\A"},
                             ExpandCase{"C:\\%FE\\", true, "C:\\%FE\\"},        // no second '%': unchanged
                             ExpandCase{"%FEDIR%%\\", true, "D:\\TOOLS\\%\\"},  // stops at the lone '%'
                             ExpandCase{"$[DRIVE]%FEDIR%\\", true, "C:D:\\TOOLS"},
                             // Length limit and expansions that never end.
                             ExpandCase{"$[L100]$[L21]", true, std::string(100, 'a') + std::string(21, 'b')},
                             ExpandCase{"$[L100]$[L100]", false, std::string(100, 'a') + "$[L100]"},
                             ExpandCase{"%L100%%L100%", false, std::string(100, 'a') + "%L100%"},
                             ExpandCase{"$[SELF]", false, "$[SELF]"}, ExpandCase{"%PSELF%", false, "%PSELF%"}));

// Both kinds of failure return false, so the second argument is what tells them apart. PING and
// PONG swap places for ever without getting longer, so a check of the length alone would never
// stop them.
TEST(StartupPaths, EndlessReferencesAreToldFromGrowth) {
    EnvScope env;
    env.set("SELF", "$[SELF]");
    env.set("PING", "%PONG%");
    env.set("PONG", "%PING%");
    env.set("L100", std::string(100, 'a').c_str());
    const struct {
        const char* in;
        bool endless;
    } cases[] = {
        {"$[SELF]", true},
        {"%PING%", true},
        {"$[L100]$[L100]", false},
        {"C:\\FE", false},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        // Starts with the opposite of the expected value, so the test fails if the function leaves
        // the flag unwritten, also for a path without references.
        bool endless = !c.endless;
        expand_env_path(text, &endless);
        EXPECT_EQ(endless, c.endless) << c.in;
    }
}

// Neither text has a reference, so the limit holds for the input itself: 121 characters pass and
// 122 do not.
TEST(StartupPaths, TooLongInputIsRefused) {
    std::string text(122, 'x');
    EXPECT_FALSE(expand_env_path(text));
    text.assign(121, 'x');
    EXPECT_TRUE(expand_env_path(text));
}

TEST(StartupPaths, ProgramPathsComeFromArgumentZero) {
    EnvScope env;
    env.set("MENDRIX", nullptr);
    const struct {
        const char* argv0;
        const char* cfg;
        const char* hlp;
    } cases[] = {
        {"/opt/fido/tools/mendrix", "/opt/fido/tools/MENDRIX.CFG", "/opt/fido/tools/MENDRIX.HLP"},
        {"./mendrix", "./MENDRIX.CFG", "./MENDRIX.HLP"},
        {"../bin/link-to-mendrix", "../bin/MENDRIX.CFG", "../bin/MENDRIX.HLP"},
        {"/mendrix", "/MENDRIX.CFG", "/MENDRIX.HLP"},
    };
    for (const auto& c : cases) {
        build_program_paths(c.argv0);
        EXPECT_EQ(cfg::store().path, c.cfg) << c.argv0;
        EXPECT_EQ(help_path, c.hlp) << c.argv0;
    }
    // Started through PATH: the directory of the running program.
    build_program_paths("mendrix");
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(cfg::store().path, self.parent_path().string() + "/MENDRIX.CFG");
}

TEST(StartupPaths, MendrixNamesTheDirectoryAndWins) {
    EnvScope env;
    const struct {
        const char* mendrix;
        const char* cfg;
        const char* hlp;
    } cases[] = {
        {"/srv/fido", "/srv/fido/MENDRIX.CFG", "/srv/fido/MENDRIX.HLP"},
        {"/srv/fido/", "/srv/fido/MENDRIX.CFG", "/srv/fido/MENDRIX.HLP"},
        {"C:\\FIDO\\", "C:\\FIDO\\MENDRIX.CFG", "C:\\FIDO\\MENDRIX.HLP"},
        {"cfg", "cfg/MENDRIX.CFG", "cfg/MENDRIX.HLP"},
        {"/", "/MENDRIX.CFG", "/MENDRIX.HLP"},
        {"", "/opt/bin/MENDRIX.CFG", "/opt/bin/MENDRIX.HLP"},  // empty: as if unset
    };
    for (const auto& c : cases) {
        env.set("MENDRIX", c.mendrix);
        build_program_paths("/opt/bin/mendrix");
        EXPECT_EQ(cfg::store().path, c.cfg) << c.mendrix;
        EXPECT_EQ(help_path, c.hlp) << c.mendrix;
    }
}

// ---- Headless start-up flows -----------------------------------------------

// A directory in which this process cannot create a file: without write
// permission, or, for root (whom permissions do not stop), immutable.
class UnwritableDir {
public:
    // Nothing is thrown when locking fails; callers ask ok() and skip the test.
    explicit UnwritableDir(std::string dir) : dir_(std::move(dir)) {
        if (::geteuid() != 0) {
            // Mode 0555 still lets the process enter the directory and read files in it, but not
            // create any.
            ok_ = ::chmod(dir_.c_str(), 0555) == 0;
            return;
        }
        ok_ = set_immutable(true);
    }
    // Objects in a test body are destroyed before TearDown runs. The lock has to be gone by then,
    // or the temporary tree could not be removed.
    ~UnwritableDir() {
        if (::geteuid() != 0) ::chmod(dir_.c_str(), 0755);
        else if (ok_) set_immutable(false);
    }
    // The second half asks the system whether writing is really refused, since a successful call
    // alone does not prove it on every file system.
    bool ok() const { return ok_ && ::access(dir_.c_str(), W_OK) != 0; }
private:
    // Returns false when a step fails, for example on a file system without these flags or without
    // the privilege to set them.
    bool set_immutable(bool on) {
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        // The other flags of the directory are read first and written back unchanged; only the
        // immutable one is switched.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        // Skipped when reading failed, because flags would then be 0 plus this one bit and writing
        // it would clear the rest.
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::string dir_;
    // Whether the lock took hold; as root the destructor undoes it only in that case.
    bool ok_ = false;
};

// Lends a test's scripted terminal to run_mendrix, which owns what it opens.
class BorrowedTerminal : public Terminal {
public:
    // Only this wrapper is destroyed with the program's terminal. The script, its unread keys and
    // its snapshots live on in the fixture, where the test looks at them after the run.
    explicit BorrowedTerminal(ScriptTerminal& t) : t_(t) {}
    Key read_key(const CellScreen& s) override { return t_.read_key(s); }
    void present(const CellScreen& s) override { t_.present(s); }
private:
    // A reference, so the script has to outlive the run.
    ScriptTerminal& t_;
};

// Writes a file of the header's size with only the revision filled in, low byte first: 5 becomes
// 05 00. The temporary stream closes at the end of the statement, so the file is complete when the
// program reads it.
void write_fastecho(const std::string& file, uint16_t revision) {
    std::vector<uint8_t> b(fe::kHeaderSize, 0);
    b[0] = static_cast<uint8_t>(revision);
    b[1] = static_cast<uint8_t>(revision >> 8);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

class StartupFlow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = test::temp_template("mx_start_");
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        fs::create_directory(root_ + "/fe");
        fs::create_directory(root_ + "/prog");
        env_.set("FE", (root_ + "/fe").c_str());
        env_.set("MENDRIX", nullptr);
        // A program directory that cannot take MENDRIX.CFG sends it to the
        // user's configuration directory: here, never the real one.
        env_.set("XDG_CONFIG_HOME", (root_ + "/xdg").c_str());
        screen() = CellScreen{};
        screen().set_cell(5, 5, 'M', 0x1E);  // marks an untouched screen
        term_.keep_snapshots = true;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string argv0() const { return root_ + "/prog/mendrix"; }
    std::string cfg_file() const { return root_ + "/prog/MENDRIX.CFG"; }
    void fastecho(uint16_t revision) { write_fastecho(root_ + "/fe/FASTECHO.CFG", revision); }
    int run(std::string* out = nullptr) {
        ::testing::internal::CaptureStdout();
        const int rc = run_mendrix(
            argv0().c_str(),
            [this] {
                ++opened_;
                return std::make_unique<BorrowedTerminal>(term_);
            },
            store_);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        if (out) *out = printed;
        return rc;
    }
    bool screen_untouched() const { return screen().ch(5, 5) == 'M' && screen().attr(5, 5) == 0x1E; }

    std::string root_;
    EnvScope env_;
    ScriptTerminal term_;
    int opened_ = 0;
    cfg::Store store_;  // the run's store, looked at after the run
};

// The 80 characters of a row of a screen shown.
std::string row_of(const CellScreen& s, int row) {
    std::string text;
    // The cells hold single-byte characters, so the string has exactly 80 bytes and can be
    // compared with box and shade codes such as 0xB0.
    for (int c = 1; c <= 80; ++c) text.push_back(static_cast<char>(s.ch(row, c)));
    return text;
}

std::string missing_text(const std::string& path) {
    // Built from the path in the form the program shows it, with a backslash before the file name.
    return "\n\nUnable to open " + path +
           ", aborting!\n\n"
           "Call Mendrix in the directory FASTECHO.CFG is located,\n"
           "or use SET FE=<pathname>\n\n";
}

TEST_F(StartupFlow, MissingFastechoCfgStopsBeforeTheScreen) {
    std::string out;
    EXPECT_EQ(run(&out), 99);
    // The path is shown with a backslash although the file is found under root_/fe with a slash,
    // as the tests that write it there show.
    EXPECT_EQ(out, missing_text(root_ + "/fe\\FASTECHO.CFG"));
    EXPECT_EQ(opened_, 0);
    EXPECT_TRUE(screen_untouched());
}

TEST_F(StartupFlow, WithoutFeTheCurrentDirectoryIsUsed) {
    env_.set("FE", nullptr);
    const fs::path cwd = fs::current_path();
    // The program directory serves as the current one; it is empty, so FASTECHO.CFG is missing
    // there too.
    fs::current_path(root_ + "/prog");
    std::string out;
    const int rc = run(&out);
    // Restored before the checks, since TearDown deletes the directory and later tests would
    // otherwise run in one that no longer exists.
    fs::current_path(cwd);
    EXPECT_EQ(rc, 99);
    EXPECT_EQ(out, missing_text(".\\FASTECHO.CFG"));
    EXPECT_EQ(fe_dir, ".");
}

TEST_F(StartupFlow, TrailingBackslashesOfFeAreDropped) {
    // The literal is two backslashes. Both are dropped and a single one is put before the file
    // name.
    env_.set("FE", (root_ + "/fe\\\\").c_str());
    std::string out;
    EXPECT_EQ(run(&out), 99);
    EXPECT_EQ(fe::fastecho_path, root_ + "/fe\\FASTECHO.CFG");
    EXPECT_EQ(out, missing_text(fe::fastecho_path));
}

TEST_F(StartupFlow, WrongRevisionStopsBeforeTheScreen) {
    fastecho(5);
    std::string out;
    EXPECT_EQ(run(&out), 99);
    EXPECT_EQ(out, "\n\n\a Wrong revision of FASTECHO.CFG, must be 6, not 5\n\n");
    EXPECT_EQ(opened_, 0);
    EXPECT_TRUE(screen_untouched());
    // The revision is checked before MENDRIX.CFG is created, so a refused start leaves no new file
    // behind.
    EXPECT_FALSE(fs::exists(cfg_file()));
}

TEST_F(StartupFlow, OverlongFeStopsWithAMessage) {
    // The slash and 108 letters make 109 characters, one more than is allowed.
    const std::string long_dir = "/" + std::string(108, 'd');
    const struct {
        const char* what;
        std::string fe;
    } cases[] = {
        {"expands past 108", long_dir},
        {"step past 121", "$[MX_LONG]$[MX_LONG]"},
    };
    // Two references of 70 characters make 140. The first step gives 80 and is within 121; the
    // second is not.
    env_.set("MX_LONG", std::string(70, 'e').c_str());
    for (const auto& c : cases) {
        env_.set("FE", c.fe.c_str());
        std::string out;
        EXPECT_EQ(run(&out), 99) << c.what;
        EXPECT_NE(out.find("FE"), std::string::npos) << c.what;
        // The message has to be about FE itself and not about a missing file, which would send the
        // user looking in the wrong place.
        EXPECT_EQ(out.find("FASTECHO.CFG"), std::string::npos) << c.what;
        EXPECT_EQ(opened_, 0) << c.what;
    }
}

// The directory MENDRIX.CFG would be made in: a read-only program
// directory stops the start before the screen, unless the file is there
// already or MENDRIX names another directory.
TEST_F(StartupFlow, UnwritableDirectoryWithoutTheFileStopsBeforeTheScreen) {
    fastecho(6);
    env_.set("XDG_CONFIG_HOME", nullptr);  // and no user configuration directory
    env_.set("HOME", nullptr);
    UnwritableDir locked(root_ + "/prog");
    if (!locked.ok()) GTEST_SKIP() << "no way to make a directory unwritable here";
    std::string out;
    EXPECT_EQ(run(&out), 99);
    EXPECT_EQ(opened_, 0);
    EXPECT_TRUE(screen_untouched());
    const std::string head = "\n\nUnable to create " + cfg_file() + ": ";
    EXPECT_EQ(out.substr(0, head.size()), head) << out;
    EXPECT_NE(out.find(", aborting!\n\nSet MENDRIX=<directory> to keep MENDRIX.CFG"), std::string::npos) << out;

    // Relative to the current directory, the message still shows the full path.
    const fs::path cwd = fs::current_path();
    fs::current_path(root_);
    const int rc = [&] {
        ::testing::internal::CaptureStdout();
        const int code = run_mendrix("./prog/mendrix", [this] {
            ++opened_;
            return std::make_unique<BorrowedTerminal>(term_);
        });
        out = ::testing::internal::GetCapturedStdout();
        return code;
    }();
    fs::current_path(cwd);
    EXPECT_EQ(rc, 99);
    EXPECT_EQ(out.substr(0, head.size()), head) << out;
    EXPECT_EQ(opened_, 0);
}

// An installed program: its directory holds no MENDRIX.CFG and cannot take
// one, so the file lives in the user's configuration directory, which is
// made on the way ($XDG_CONFIG_HOME/mendrix, else ~/.config/mendrix).
// MENDRIX still wins.
TEST_F(StartupFlow, UnwritableDirectoryWithoutTheFileUsesTheUserConfigDirectory) {
    fastecho(6);
    UnwritableDir locked(root_ + "/prog");
    if (!locked.ok()) GTEST_SKIP() << "no way to make a directory unwritable here";
    const struct {
        const char* xdg;  // XDG_CONFIG_HOME (nullptr: not set; relative: not used)
        std::string home, dir;
    } cases[] = {
        {"xdg", "", root_ + "/xdg/mendrix/"},
        {nullptr, root_ + "/home", root_ + "/home/.config/mendrix/"},
        {"relative/xdg", root_ + "/home", root_ + "/home/.config/mendrix/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        env_.set("XDG_CONFIG_HOME", c.xdg && c.xdg[0] != 'r' ? (root_ + "/" + c.xdg).c_str() : c.xdg);
        env_.set("HOME", c.home.empty() ? nullptr : c.home.c_str());
        term_.snapshots.clear();
        term_.push(k::Space);  // create it
        term_.push(k::Esc);    // and leave
        std::string out;
        EXPECT_EQ(run(&out), 0) << out;
        EXPECT_EQ(store_.path, c.dir + "MENDRIX.CFG");
        EXPECT_EQ(help_path, c.dir + "MENDRIX.HLP");
        EXPECT_TRUE(fs::is_regular_file(c.dir + "MENDRIX.CFG"));
        EXPECT_EQ(fs::status(c.dir).permissions() & fs::perms::all, fs::perms::owner_all);
        // The create question showed the full path on row 24.
        bool shown = false;
        for (const CellScreen& s : term_.snapshots) shown = shown || row_of(s, 24).rfind(c.dir + "MENDRIX.CFG", 0) == 0;
        EXPECT_TRUE(shown);
        fs::remove_all(c.dir);
    }
    // MENDRIX names the directory even then.
    fs::create_directory(root_ + "/mine");
    env_.set("MENDRIX", (root_ + "/mine").c_str());
    term_.snapshots.clear();
    term_.push(k::Space);
    term_.push(k::Esc);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(store_.path, root_ + "/mine/MENDRIX.CFG");
    EXPECT_TRUE(fs::is_regular_file(root_ + "/mine/MENDRIX.CFG"));
}

TEST_F(StartupFlow, UnwritableDirectoryWithTheFileStarts) {
    fastecho(6);
    { std::ofstream(cfg_file(), std::ios::binary); }  // an empty file: loaded as it is
    // Locked only after the file exists. The directory counts only when the file has to be
    // created, so this start reaches the menu bar and one Esc ends it with 0.
    UnwritableDir locked(root_ + "/prog");
    if (!locked.ok()) GTEST_SKIP() << "no way to make a directory unwritable here";
    term_.push(k::Esc);
    std::string out;
    EXPECT_EQ(run(&out), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(opened_, 1);
}

TEST_F(StartupFlow, MendrixVariableWinsOverTheProgramDirectory) {
    fastecho(6);
    fs::create_directory(root_ + "/own");
    UnwritableDir locked(root_ + "/prog");
    const struct {
        std::string value;
        bool made;
    } cases[] = {
        {root_ + "/own", true},  // writable: the file is made there
        {root_ + "/own/", true},
        {root_ + "/none", false},  // missing: stops like an unwritable one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        fs::remove(root_ + "/own/MENDRIX.CFG");
        env_.set("MENDRIX", c.value.c_str());
        opened_ = 0;
        if (c.made) {
            term_.push(k::Space);  // create it
            term_.push(k::Esc);    // and leave
        }
        std::string out;
        const int rc = run(&out);
        EXPECT_EQ(store_.path, (c.made ? root_ + "/own/" : root_ + "/none/") + "MENDRIX.CFG");
        EXPECT_EQ(help_path, (c.made ? root_ + "/own/" : root_ + "/none/") + "MENDRIX.HLP");
        if (c.made) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(opened_, 1);
            EXPECT_EQ(term_.remaining(), 0u);
            EXPECT_EQ(fs::file_size(root_ + "/own/MENDRIX.CFG"), 777052u);
        } else {
            EXPECT_EQ(rc, 99);
            EXPECT_EQ(opened_, 0);
            EXPECT_NE(out.find("Unable to create " + root_ + "/none/MENDRIX.CFG: No such file or directory"),
                      std::string::npos)
                << out;
        }
        EXPECT_FALSE(fs::exists(cfg_file()));
    }
}

// Row 24 of the prompt names the file from the root, normalised; a path
// too long for the row shows its end.  The answer gives the desktop back.
TEST_F(StartupFlow, PromptShowsTheFullPathOfTheFile) {
    fastecho(6);
    const std::string deep = root_ + "/" + std::string(40, 'd') + "/" + std::string(40, 'e');
    fs::create_directories(deep);
    const std::string deep_cfg = deep + "/MENDRIX.CFG";
    const struct {
        std::string mendrix, row24;
    } cases[] = {
        {"prog", cfg_file()},  // relative to the current directory
        {root_ + "/fe/../prog/", cfg_file()},
        {deep, "..." + deep_cfg.substr(deep_cfg.size() - 77)},  // 114 characters
    };
    const fs::path cwd = fs::current_path();
    fs::current_path(root_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mendrix);
        env_.set("MENDRIX", c.mendrix.c_str());
        // Both possible files go, so each case meets the prompt again; removing one that does not
        // exist is no error.
        fs::remove(cfg_file());
        fs::remove(deep_cfg);
        term_.snapshots.clear();
        term_.push(k::Space);
        term_.push(k::Esc);
        EXPECT_EQ(run(), 0);
        ASSERT_GE(term_.snapshots.size(), 2u);
        // The rest of the row must be blank up to column 80, so nothing of the desktop shows
        // beside a short path.
        EXPECT_EQ(row_of(term_.snapshots[0], 24), c.row24 + std::string(80 - c.row24.size(), ' '));
        // The second snapshot is taken at the menu bar, where the row has its shade pattern back.
        EXPECT_EQ(row_of(term_.snapshots[1], 24), std::string(80, '\xB0'));
    }
    fs::current_path(cwd);
}

// The three messages match the three ways to fail: an endless reference, growth to 200 characters
// against a limit of 121, and a result of 109 that expands well but is one too long for a
// directory.
TEST_F(StartupFlow, FeThatGivesNoPathSaysWhy) {
    env_.set("MX_SELF", "$[MX_SELF]");
    env_.set("MX_L", std::string(100, 'a').c_str());
    const struct {
        std::string fe, out;
    } cases[] = {
        {"$[MX_SELF]",
         "\n\nUnable to expand FE: its references never end (a variable refers to itself), "
         "aborting!\n\n"},
        {"$[MX_L]$[MX_L]", "\n\nUnable to expand FE within 121 characters, aborting!\n\n"},
        {std::string(109, 'd'), "\n\nFE names a directory longer than 108 characters, aborting!\n\n"},
    };
    for (const auto& c : cases) {
        env_.set("FE", c.fe.c_str());
        std::string out;
        EXPECT_EQ(run(&out), 99) << c.fe;
        EXPECT_EQ(out, c.out) << c.fe;
        EXPECT_EQ(opened_, 0) << c.fe;
    }
}

// Control bytes of FE reach standard output only as visible escapes.
TEST_F(StartupFlow, ControlBytesOfFeArePrintedAsEscapes) {
    // C2 9B is valid UTF-8 but stands for a control character, so both of its bytes are escaped,
    // as is the lone FF. C3 BC is a printable letter and passes unchanged.
    env_.set("FE", "/x\x1b]2;TITLE\a\x1b[31m\xc2\x9b\xff\x7f/\xc3\xbc");
    std::string out;
    EXPECT_EQ(run(&out), 99);
    EXPECT_EQ(out, missing_text("/x\\x1b]2;TITLE\\x07\\x1b[31m\\xc2\\x9b\\xff\\x7f/\xc3\xbc\\FASTECHO.CFG"));
}

// FASTECHO.CFG or MENDRIX.CFG that is a FIFO, a device or a directory:
// nothing waits on it, FASTECHO.CFG counts as missing, and MENDRIX.CFG
// is neither read nor created over (exit 99 after the message).
TEST_F(StartupFlow, FilesThatAreNotRegularFilesAreNotRead) {
    enum Kind { Fifo, Directory, DevZero };
    for (Kind kind : {Fifo, Directory, DevZero}) {
        for (bool fastecho_cfg : {true, false}) {
            SCOPED_TRACE(std::to_string(kind) + (fastecho_cfg ? " FASTECHO.CFG" : " MENDRIX.CFG"));
            const std::string target = fastecho_cfg ? root_ + "/fe/FASTECHO.CFG" : cfg_file();
            // remove_all also takes away a directory left by the case before. For the link it
            // removes the link itself and not the device it leads to.
            fs::remove_all(root_ + "/fe/FASTECHO.CFG");
            fs::remove_all(cfg_file());
            if (!fastecho_cfg) fastecho(6);
            if (kind == Fifo) {
                // Opening a FIFO for reading waits until somebody writes to it, and nobody does
                // here.
                ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
            }
            if (kind == Directory) fs::create_directory(target);
            // A device that never reaches an end: reading it as a file up to its end would not
            // stop.
            if (kind == DevZero) fs::create_symlink("/dev/zero", target);
            // The run has a time limit, so a start that waits or reads without end fails the test
            // instead of blocking it.
            EXPECT_TRUE(test::finishes_within(std::chrono::seconds(1), [&] {
                term_.push(k::Space);  // closes the message; would create the file at the prompt
                term_.push(k::Esc);
                std::string out;
                const int rc = run(&out);
                if (fastecho_cfg) return rc == 99 && out == missing_text(fe::fastecho_path) && opened_ == 0;
                if (term_.snapshots.empty()) return false;
                // row_text reads the global screen, so the snapshot is copied there first.
                screen() = term_.snapshots.front();
                // One key must be left: Space closes the message and Esc is never read, so neither
                // the prompt nor the menu bar was reached.
                return rc == 99 && term_.remaining() == 1 && out.empty() &&
                       test::row_text(12).find("MENDRIX.CFG cannot be read") != std::string::npos &&
                       !fs::is_regular_file(fs::symlink_status(target));
            }));
            // symlink_status looks at the entry itself, so a link replaced by a real file would be
            // noticed.
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(target)));
        }
    }
}

TEST_F(StartupFlow, EscAtThePromptEndsWith99AndNoFile) {
    fastecho(6);
    term_.push(k::ch('a'));
    term_.push(k::Enter);
    // An extended key with code 27 is not Esc although the number is the same; the prompt has to
    // ignore it like the letter and Enter.
    term_.push(Key::ext(27));
    term_.push(k::Esc);
    EXPECT_EQ(run(), 99);
    EXPECT_EQ(term_.remaining(), 0u);
    EXPECT_FALSE(fs::exists(cfg_file()));

    // At the prompt: desktop on rows 2 to 23, the file's full path on row
    // 24 and the prompt on row 25.
    ASSERT_EQ(term_.snapshots.size(), 4u);
    const CellScreen& at_prompt = term_.snapshots.front();
    for (int r = 2; r <= 23; ++r)
        for (int c = 1; c <= 80; ++c) {
            ASSERT_EQ(at_prompt.ch(r, c), 176) << r << "," << c;
            ASSERT_EQ(at_prompt.attr(r, c), test::attr_of(1, 7)) << r << "," << c;
        }
    EXPECT_EQ(row_of(at_prompt, 24), cfg_file() + std::string(80 - cfg_file().size(), ' '));
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(at_prompt.attr(24, c), test::attr_of(0, 7)) << "24," << c;
    EXPECT_FALSE(at_prompt.cursor_visible);
    std::string row25;
    // The prompt has 63 characters, from column 1 on.
    for (int c = 1; c <= 63; ++c) row25.push_back(static_cast<char>(at_prompt.ch(25, c)));
    EXPECT_EQ(row25, "Unable to open MENDRIX.CFG, press SPACE to create, ESC to abort");
    EXPECT_EQ(at_prompt.attr(25, 1), test::attr_of(0, 7));

    // The screen is given back: colours found at start, cursor shown, cleared.
    EXPECT_EQ(terminal(), nullptr);
    EXPECT_TRUE(screen().cursor_visible);
    // Compared with a new screen, which is what SetUp started from.
    EXPECT_EQ(screen().text_colour, CellScreen{}.text_colour);
    EXPECT_EQ(screen().background, CellScreen{}.background);
    EXPECT_EQ(screen().ch(13, 40), ' ');
}

TEST_F(StartupFlow, SpaceCreatesTheFileAndEscInTheMenuBarEnds) {
    fastecho(6);
    term_.push(k::Space);
    term_.push(k::Esc);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(term_.remaining(), 0u);
    EXPECT_EQ(store_.path, cfg_file());
    ASSERT_TRUE(fs::exists(cfg_file()));
    std::ifstream in(cfg_file(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 777052u);
    EXPECT_EQ(bytes[6], 0);  // leaving does not save: no format marker
    EXPECT_EQ(bytes[7], 0);

    ASSERT_EQ(term_.snapshots.size(), 2u);
    const CellScreen& in_menu = term_.snapshots[1];
    std::string title;
    for (int c = 11; c < 11 + 58; ++c) title.push_back(static_cast<char>(in_menu.ch(13, c)));
    EXPECT_EQ(title, "  Tolvar & Brisko; Setup V1.13; Software made in Germany  ");
    EXPECT_EQ(in_menu.attr(13, 11), test::attr_of(0, 7));
    EXPECT_EQ(in_menu.ch(13, 10), 176);

    EXPECT_EQ(terminal(), nullptr);
    EXPECT_TRUE(screen().cursor_visible);
    EXPECT_TRUE(store_.section6.empty());
}

// A MENDRIX_LOCK_WAIT that is not used is told in a message on the screen
// before the file is read; a key closes it.
TEST_F(StartupFlow, IgnoredLockWaitIsToldOnTheScreen) {
    fastecho(6);
    { std::ofstream(cfg_file(), std::ios::binary); }
    env_.set("MENDRIX_LOCK_WAIT", "9\x1b[2J");
    term_.push(k::Enter);
    term_.push(k::Esc);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(term_.remaining(), 0u);
    ASSERT_GE(term_.snapshots.size(), 2u);
    std::string shown;
    for (int row = 1; row <= 25; ++row) shown += row_of(term_.snapshots[0], row) + "\n";
    EXPECT_NE(shown.find("MENDRIX_LOCK_WAIT=9\\x1b[2J "), std::string::npos) << shown;
    EXPECT_NE(shown.find("is not a number of seconds from 0 to 3600; using 10 "), std::string::npos) << shown;
    EXPECT_EQ(row_of(term_.snapshots[1], 12).find("MENDRIX_LOCK_WAIT"), std::string::npos);
}

TEST_F(StartupFlow, ExitEntryEndsAndStartsInTheFirstMenu) {
    fastecho(6);
    { std::ofstream(cfg_file(), std::ios::binary); }  // an empty file: loaded, not created
    // A position left by an earlier run. The start has to go back to the first entry of the first
    // menu, or three steps down would not end on entry 4.
    ui::current_menu = 3;
    ui::current_item = 2;
    for (int i = 0; i < 3; ++i) term_.push(k::Down);
    term_.push(k::Enter);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(term_.remaining(), 0u);
    EXPECT_EQ(ui::current_menu, 1);
    EXPECT_EQ(ui::current_item, 4);
    // The file is still empty, so neither loading it nor leaving filled it up.
    EXPECT_EQ(fs::file_size(cfg_file()), 0u);
}

// The dispatch of the main loop: About writes nothing, System-Settings
// always writes sections 1 to 6 (even left with ESC and nothing changed),
// and W M E, reached with PgDn, opens its board step.
TEST_F(StartupFlow, MainLoopSavesOnlyAfterEditorsThatAskForIt) {
    fastecho(6);
    // Reads the file anew at each call, so its contents can be compared between runs.
    auto file = [this] {
        std::ifstream in(cfg_file(), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
    };
    // Create the file, open About and close it with an arrow key, leave.
    for (const Key& key : {k::Space, k::Enter, k::Down, k::Esc}) term_.push(key);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(term_.remaining(), 0u);
    const std::vector<uint8_t> created = file();
    ASSERT_EQ(created.size(), 777052u);
    EXPECT_EQ(created[6], 0);

    // System-Settings left at once with ESC: the file is written all the same.
    term_.snapshots.clear();
    // Down and Enter open the editor, the first Esc leaves it and the second leaves the menu bar.
    for (const Key& key : {k::Down, k::Enter, k::Esc, k::Esc}) term_.push(key);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(term_.remaining(), 0u);
    const std::vector<uint8_t> saved = file();
    ASSERT_EQ(saved.size(), 777052u);
    EXPECT_EQ(saved[6], 1);
    EXPECT_EQ(saved[7], 20);
    // Offset 12 within a board is its name. The string is read up to the first NUL, so the test
    // also needs the name to be terminated.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&saved[814 + 12])), "Unused");
    // Sections 1 to 6 end at 14584. Everything from there on must be the same as before, which
    // shows that this save does not touch the sets.
    EXPECT_TRUE(std::equal(saved.begin() + 14584, saved.end(), created.begin() + 14584));

    // BBSystems, PgDn onto W M E, Enter: its board step shows the chooser;
    // ESC there does nothing and the menu bar comes back on the same entry.
    ui::current_menu = 1;
    ui::current_item = 1;
    term_.snapshots.clear();
    for (const Key& key : {k::Right, k::Right, k::PgDn, k::Enter, k::Esc, k::Esc}) term_.push(key);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(term_.remaining(), 0u);
    ASSERT_EQ(term_.snapshots.size(), 6u);
    // Snapshots are taken when a key is read. Number 4 is the screen the first Esc was pressed on,
    // which is the chooser, and number 5 is the menu after it.
    screen() = term_.snapshots[4];
    EXPECT_EQ(test::row_text(12, 27, 16), "General settings");
    screen() = term_.snapshots[5];
    EXPECT_EQ(test::row_text(7, 23, 15), " W M E         ");
    EXPECT_EQ(test::attr_at(7, 23), test::attr_of(15, 1));
    // Opening and leaving the board step does not save.
    EXPECT_EQ(file(), saved);
}

// No key is pushed, so the first read at the menu bar throws. The global terminal pointer has to
// be cleared while the exception passes through, or it would point to a wrapper that is already
// destroyed.
TEST_F(StartupFlow, TerminalIsGivenBackWhenTheScriptRunsOut) {
    fastecho(6);
    EXPECT_THROW(run_mendrix(argv0().c_str(), [this] { return std::make_unique<BorrowedTerminal>(term_); }),
                 ScriptExhausted);
    EXPECT_EQ(terminal(), nullptr);
}

}  // namespace
}  // namespace mx
