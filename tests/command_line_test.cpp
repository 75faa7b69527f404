// The command line: the option table, the usage text, and the program
// itself started with options (exit codes, standard output and error).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "temp_dir.h"

namespace mx {
namespace {

namespace fs = std::filesystem;

// Checks the option handling at two levels. The first tests call parse_command_line() through
// parse(), which copies its arguments and puts "mendrix" in front as argv[0], so that a table row
// lists just what a user would type; usage_text() is called directly. The ProgramOptions tests
// start the built binary with run_program(), which forks, sends the child's output to files in a
// temporary directory, waits, and hands back exit code and texts as an Outcome.
CommandLine parse(std::vector<const char*> args, std::span<const Option> options = mendrix_options()) {
    args.insert(args.begin(), "mendrix");
    return parse_command_line(static_cast<int>(args.size()), args.data(), options);
}

TEST(CommandLine, OptionsOfTheTable) {
    const struct {
        std::vector<const char*> args;
        bool help, version;
        const char* error;  // part of the error text, "" for none
    } cases[] = {
        {{}, false, false, ""},
        {{"--help"}, true, false, ""},
        {{"-h"}, true, false, ""},
        {{"--version"}, false, true, ""},
        {{"--help", "--version"}, true, true, ""},
        {{"--bogus"}, false, false, "unknown option '--bogus'"},
        {{"-x"}, false, false, "unknown option '-x'"},
        {{"-hv"}, false, false, "unknown option '-hv'"},
        {{"--"}, false, false, "unknown option '--'"},
        {{"-"}, false, false, "unknown option '-'"},
        {{"--hel"}, false, false, "unknown option '--hel'"},  // no abbreviations
        {{"--HELP"}, false, false, "unknown option"},
        {{"FASTECHO.CFG"}, false, false, "unexpected argument 'FASTECHO.CFG'"},
        {{""}, false, false, "unexpected argument ''"},
        {{"--version=2"}, false, false, "takes no value"},
        {{"--help", "extra"}, true, false, "unexpected argument 'extra'"},
    };
    for (const auto& c : cases) {
        const CommandLine cl = parse(c.args);
        // The row without arguments has no args[0] to read, so it gets a label of its own.
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(cl.help, c.help) << shown;
        EXPECT_EQ(cl.version, c.version) << shown;
        // An expected error is searched as part of the text, so the words around it are free to
        // change; an empty one demands that no error is set at all.
        if (*c.error) {
            EXPECT_NE(cl.error.find(c.error), std::string::npos) << shown << ": " << cl.error;
        } else {
            EXPECT_EQ(cl.error, "") << shown;
        }
    }
}

// Options with a value, as later options will have them: the next
// argument or "--name=VALUE".
TEST(CommandLine, ValueOptionsTakeTheNextArgumentOrTheirOwn) {
    // Static, because a lambda without captures can write to a local variable only if that
    // variable has static storage.
    static std::string loaded;
    const std::array<Option, 2> table = {
        Option{"load", 'l', "FILE", "load FILE", [](CommandLine&, const std::string& v) { loaded = v; }},
        Option{"help", 'h', nullptr, "help", [](CommandLine& cl, const std::string&) { cl.help = true; }},
    };
    const struct {
        std::vector<const char*> args;
        const char* loaded;
        const char* error;
    } cases[] = {
        {{"--load", "a.cfg"}, "a.cfg", ""},
        {{"--load=b.cfg"}, "b.cfg", ""},
        {{"--load="}, "", ""},
        {{"-l", "c.cfg"}, "c.cfg", ""},
        {{"--load", "--help"}, "--help", ""},  // a value may look like an option
        {{"--load"}, "", "needs a value FILE"},
        {{"-l"}, "", "needs a value FILE"},
        {{"--help=1"}, "", "takes no value"},
    };
    for (const auto& c : cases) {
        // The variable outlives each row. Without this, a row whose option is refused would still
        // show the value of the row before, as "--load" alone would after "--help".
        loaded.clear();
        const CommandLine cl = parse(c.args, table);
        EXPECT_EQ(loaded, c.loaded) << c.args[0];
        if (*c.error) {
            EXPECT_NE(cl.error.find(c.error), std::string::npos) << c.args[0] << ": " << cl.error;
        } else {
            EXPECT_EQ(cl.error, "") << c.args[0];
        }
    }
    // The usage lists value options with their value's name.
    const std::string usage = usage_text("/x/MENDRIX.CFG", table);
    EXPECT_NE(usage.find("  -l, --load FILE"), std::string::npos) << usage;
}

TEST(CommandLine, UsageNamesWhatASysopNeeds) {
    const std::string usage = usage_text("/home/sysop/MENDRIX.CFG");
    for (const char* part : {"Usage: mendrix", "-h, --help", "--version", "FE ", "FD, IM", "MENDRIX ", "MENDRIX.HLP",
                             "F10", "Alt-0", "ESC", "MENDRIX.CFG: /home/sysop/MENDRIX.CFG\n"})
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    for (std::size_t at = 0, end; at < usage.size(); at = end + 1) {
        end = usage.find('\n', at);
        // Each line, the last included, must end in a newline. The test has to stop here if one
        // does not: npos + 1 wraps to 0 and the loop would start again from the top.
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end - at, 79u) << usage.substr(at, end - at);  // fits a terminal of 80
    }
    // A path with control bytes (from the environment) shows them as text.
    const std::string hostile = usage_text("/tmp/\x1b]2;owned\x07/MENDRIX.CFG");
    // Neither raw byte may remain: each is shown as four visible characters, 0x1b as a backslash
    // followed by x1b.
    EXPECT_EQ(hostile.find('\x1b'), std::string::npos);
    EXPECT_EQ(hostile.find('\x07'), std::string::npos);
    EXPECT_NE(hostile.find("/tmp/\\x1b]2;owned\\x07/MENDRIX.CFG"), std::string::npos);
}

// ---- The program ---------------------------------------------------------

struct Outcome {
    // Stays -1 if the fork or the wait fails or a signal ends the child, so it matches no exit
    // code a test expects.
    int status = -1;
    std::string out, err;
};

// Returns the whole file as bytes. A file that cannot be opened gives an empty string, the same as
// an empty file.
std::string slurp(const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// Starts `program` with `args` in `dir` with FE, MENDRIX and the terminal
// taken from `env` (nullptr: unset); stdin is /dev/null.
Outcome run_program(const std::string& program, const std::vector<std::string>& args, const std::string& dir,
                    const std::vector<std::pair<const char*, const char*>>& env = {}) {
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The streams are redirected before the chdir, so a relative `dir` names the same files
        // here and in the parent. The program is looked up after it, so a relative `program` is
        // found from `dir`. Codes 120 (setup failed) and 121 (exec failed) differ from the 0 and 2
        // the tests expect, and _exit() leaves the test runner's exit handlers and buffers alone.
        if (!std::freopen("/dev/null", "rb", stdin) || !std::freopen(out.c_str(), "wb", stdout) ||
            !std::freopen(err.c_str(), "wb", stderr) || ::chdir(dir.c_str()) != 0)
            ::_exit(120);
        ::unsetenv("FE");
        ::unsetenv("MENDRIX");
        // Applied after both variables were unset, so the caller's own environment cannot leak in.
        // An empty string sets the variable to empty, which is a different case from nullptr.
        for (const auto& [name, value] : env) {
            if (value) ::setenv(name, value, 1);
            else ::unsetenv(name);
        }
        // argv[0] is the path exactly as given, and execv() needs the closing null pointer.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(121);
    }
    Outcome r;
    int st = 0;
    if (pid > 0 && ::waitpid(pid, &st, 0) == pid && WIFEXITED(st)) r.status = WEXITSTATUS(st);
    r.out = slurp(out);
    r.err = slurp(err);
    // Removed once read, so that `dir` holds only what the program itself left there;
    // HelpVersionAndWrongOptions counts its entries.
    fs::remove(out);
    fs::remove(err);
    return r;
}

class ProgramOptions : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = test::temp_template("mx_cmdline_");
        // mkdtemp() writes the final name into the buffer it is given, so `tmpl` holds the real
        // directory afterwards.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
};

// None of these needs FASTECHO.CFG: the options are handled before the
// start-up checks, and nothing touches the terminal or creates a file.
TEST_F(ProgramOptions, HelpVersionAndWrongOptions) {
    // Made absolute because run_program() changes the directory before it starts the program.
    const std::string program = fs::absolute(MENDRIX_BIN).string();
    const std::string cfg = fs::path(program).parent_path().string() + "/MENDRIX.CFG";
    const struct {
        std::vector<std::string> args;
        int status;
        bool usage_out, usage_err;
        const char* out;  // exact standard output, or nullptr
    } cases[] = {
        {{"--help"}, 0, true, false, nullptr},
        {{"-h"}, 0, true, false, nullptr},
        {{"--version"}, 0, false, false, "mendrix " MENDRIX_VERSION "\n"},
        {{"--bogus"}, 2, false, true, ""},
        {{"-x"}, 2, false, true, ""},
        {{"extra"}, 2, false, true, ""},
        {{"--version", "--bogus"}, 2, false, true, ""},
    };
    // The row "--version --bogus" expects empty output: a wrong option later on the line also
    // keeps the version from being printed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const Outcome r = run_program(program, c.args, dir_);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out.find("Usage: mendrix") != std::string::npos, c.usage_out) << r.out;
        EXPECT_EQ(r.err.find("Usage: mendrix") != std::string::npos, c.usage_err) << r.err;
        if (c.out) {
            EXPECT_EQ(r.out, c.out);
        }
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            // With position 0, rfind() can match only at the very start, so this tests for a
            // prefix.
            EXPECT_EQ(r.err.rfind("mendrix: ", 0), 0u) << r.err;
        }
        if (c.usage_out) {
            EXPECT_NE(r.out.find("MENDRIX.CFG: " + cfg + "\n"), std::string::npos) << r.out;
        }
    }
    // Holds only if no MENDRIX.CFG lay beside the binary before the test.
    EXPECT_FALSE(fs::exists(cfg));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 0);
}

TEST_F(ProgramOptions, HelpShowsTheDirectoryThatWouldBeUsed) {
    const std::string program = fs::absolute(MENDRIX_BIN).string();
    fs::create_directory(dir_ + "/bin");
    // The link and its target lie in different directories, so the path printed below tells which
    // of the two was used.
    fs::create_symlink(program, dir_ + "/bin/mendrix");
    const struct {
        std::string program;
        const char* mendrix;
        std::string cfg;
    } cases[] = {
        {"bin/mendrix", nullptr, dir_ + "/bin/MENDRIX.CFG"},  // next to the link
        {"./bin/mendrix", "", dir_ + "/bin/MENDRIX.CFG"},     // empty: as if unset
        {"bin/mendrix", "/srv/fido/", "/srv/fido/MENDRIX.CFG"}, {"bin/mendrix", "/srv/fido", "/srv/fido/MENDRIX.CFG"},
        {"bin/mendrix", "own", dir_ + "/own/MENDRIX.CFG"},
    };
    // The relative program paths work because the child runs in dir_. "/srv/fido" with and without
    // its final slash must give the same path, and "own" is resolved against the working
    // directory, although no such directory exists.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mendrix ? c.mendrix : "(unset)");
        const Outcome r = run_program(c.program, {"--help"}, dir_, {{"MENDRIX", c.mendrix}});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("MENDRIX.CFG: " + c.cfg + "\n"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace mx
