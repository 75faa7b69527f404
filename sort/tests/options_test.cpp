// The program's options, its messages and its open-file limit.
#include <sys/resource.h>

#include <cstring>

#include "harness.h"
#include "workdir.h"

namespace {

using namespace sort_test;

// ---- open files -------------------------------------------------------------------

// The run raises its soft limit of open files to the hard one; below what
// it needs it fails cleanly.
TEST(OpenFiles, SoftLimitIsRaisedAndTooFewFailCleanly) {
    // 60000 records of 172 bytes make about 10 MB, large enough that the sort puts sorted runs in
    // temporary files, which need descriptors too. Both blocks share this input, so only the
    // limits differ.
    const std::string input = random_input(30, 60000);
    {
        TempDir dir;
        dir.write("tolvar.in", input);
        Launch launch;
        // Soft limit first, then hard: 8 is below what the run needs, 4096 leaves room to raise
        // it.
        launch.open_files = rlimit{8, 4096};
        const Outcome outcome = run_program(dir.path(), launch);
        EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
        expect_model_files(dir, model_of(input));
    }
    {
        TempDir dir;
        dir.write("tolvar.in", input);
        Launch launch;
        // With soft equal to hard, raising one to the other gains nothing and the run meets the
        // limit.
        launch.open_files = rlimit{12, 12};
        const Outcome outcome = run_program(dir.path(), launch);
        EXPECT_EQ(outcome.exit_code, 1);
        // The name between prefix and reason is left open, so the test does not depend on which
        // file meets the limit first.
        EXPECT_TRUE(outcome.err.starts_with("sort: cannot create ")) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with(std::string(": ") + std::strerror(EMFILE) + "\n")) << outcome.err;
        EXPECT_EQ(dir.names(), std::set<std::string>{"tolvar.in"});
    }
}

// ---- options ------------------------------------------------------------------------

struct OptionCase {
    // Also the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::vector<std::string> args;
    // 0 for information, 2 for a wrong command line; a failed sort gives 1.
    int exit_code;
    const char* out_starts;  // "" when nothing on stdout
    const char* err_starts;  // "" when nothing on stderr
};

// googletest finds this by argument type; without it a failing case would be shown as raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class Options : public ::testing::TestWithParam<OptionCase> {};

// Options only inform: they never read or write a file of the directory.
TEST_P(Options, InformAndTouchNothing) {
    const OptionCase& c = GetParam();
    TempDir dir;
    dir.write("tolvar.in", random_input(31, 20));
    Launch launch;
    launch.args = c.args;
    const Outcome outcome = run_program(dir.path(), launch);
    EXPECT_EQ(outcome.exit_code, c.exit_code);
    EXPECT_TRUE(outcome.out.starts_with(c.out_starts)) << outcome.out;
    EXPECT_TRUE(outcome.err.starts_with(c.err_starts)) << outcome.err;
    // Every text starts with "", so an empty prefix proves nothing and silence needs its own
    // check.
    if (*c.out_starts == '\0') {
        EXPECT_EQ(outcome.out, "");
    }
    if (*c.err_starts == '\0') {
        EXPECT_EQ(outcome.err, "");
    }
    // The input is there to be sorted, so a run that ignored its options would show here by its
    // output files.
    EXPECT_EQ(dir.names(), std::set<std::string>{"tolvar.in"});
    // Whatever was given, no control byte reaches the terminal.
    for (const std::string* text : {&outcome.out, &outcome.err}) {
        for (const char ch : *text) {
            // Bytes from 0x80 fail whether char is signed (negative, below 0x20) or unsigned
            // (above 0x7E).
            EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << static_cast<int>(ch);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Options,
    ::testing::Values(OptionCase{"Help", {"--help"}, 0, "Usage: sort [--help | --version]\n", ""},
                      OptionCase{"ShortHelp", {"-h"}, 0, "Usage: sort [--help | --version]\n", ""},
                      OptionCase{"Version", {"--version"}, 0, "sort (mendrix) " MENDRIX_VERSION "\n", ""},
                      OptionCase{"Unknown", {"--fast"}, 2, "", "sort: unknown option --fast\n\nUsage: sort"},
                      OptionCase{"TwoOptions", {"--help", "--version"}, 2, "", "sort: unknown option --version"},
                      OptionCase{
                          "ControlBytes", {"\x1b]2;owned\x07"}, 2, "", "sort: unknown option \\x1b]2;owned\\x07\n"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Messages, ControlBytesShownAsEscapes) {
    EXPECT_EQ(mx::sort::visible("tolvar.$$1"), "tolvar.$$1");
    // The length 11 keeps the text whole: without it the string would end at the NUL and lose "z".
    // Newline is escaped here too.
    EXPECT_EQ(mx::sort::visible(std::string("a\x1b[2J\n\x7f\x9b\xff\0z", 11)), "a\\x1b[2J\\x0a\\x7f\\x9b\\xff\\x00z");
}

}  // namespace
