// The program's text commands, run as a user runs them: --dump, --load,
// --set and --check on the MENDRIX.CFG next to the program, without a
// terminal, with their exit codes and messages.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/settings_text.h"
#include "fastecho_fixture.h"
#include "temp_dir.h"
#include "text_fixture.h"

namespace mx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Writes the low `width` bytes of v, lowest first: put_le(f, 0, 6, 2) stores 06 00. v has 32 bits,
// so width must stay within 4. at() throws when an offset lies outside b, so a wrong offset stops
// the test instead of spoiling memory.
void put_le(Bytes& b, std::size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b.at(at + static_cast<std::size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

// FASTECHO.CFG, revision 6: groups A to Z named, `addresses` addresses set,
// the mailer bits given, and the areas AREA.1 to AREA.255 (in groups A to
// Z by turns) that the area sets of test::every_record_file name.
Bytes fastecho(int addresses, uint16_t mailer) {
    // The fixed part is 4644 bytes and ends with the four-byte length of the blocks that follow
    // it. The blocks go behind it and the area records behind those, so each append below must
    // keep its place.
    Bytes f(4644, 0);
    put_le(f, 0, 6, 2);
    put_le(f, 3818, mailer, 2);
    Bytes ext;
    // Appends one block: a two-byte type, a four-byte length, then the data. The length leaves out
    // the six bytes of the head itself.
    auto block = [&ext](uint16_t type, const Bytes& data) {
        Bytes head(6, 0);
        put_le(head, 0, type, 2);
        put_le(head, 2, static_cast<uint32_t>(data.size()), 4);
        ext.insert(ext.end(), head.begin(), head.end());
        ext.insert(ext.end(), data.begin(), data.end());
    };
    Bytes akas(32 * 42, 0);
    // An entry takes 42 bytes, and a first byte other than zero makes the address count as set.
    // With 4 addresses the entries 0 to 3 are set, so address 5 is not, which the findings test
    // relies on. `addresses` must not exceed the 32 entries reserved above.
    for (int a = 0; a < addresses; ++a) akas[static_cast<std::size_t>(a) * 42] = 2;
    Bytes groups(26 * 36, 0);
    for (int g = 0; g < 26; ++g) {
        const std::string name = std::string("Group ") + static_cast<char>('A' + g);
        // The name is 7 characters in a 36-byte entry. The zeros already there end the text.
        std::copy(name.begin(), name.end(), groups.begin() + g * 36);
    }
    block(7, akas);
    block(12, groups);
    // Must follow both block() calls, as it stores their total: (6 + 1344) + (6 + 936) = 2292
    // bytes. The first area record therefore starts at 4644 + 2292 = 6936.
    put_le(f, 4640, static_cast<uint32_t>(ext.size()), 4);
    f.insert(f.end(), ext.begin(), ext.end());
    // The area count at offset 8 and the record length at 4630 must agree with the loop below.
    // They are the 255 and the 190 that the message about a cut file quotes.
    put_le(f, 8, 255, 2);
    put_le(f, 4630, 190, 2);
    // The group index is n % 26 counted from A = 0, so AREA.1 is in group B, AREA.25 in Z and
    // AREA.26 in A.
    for (int n = 1; n <= 255; ++n) {
        const Bytes r =
            test::FastEchoFile::area_record({"AREA." + std::to_string(n), static_cast<uint8_t>(n % 26)}, 190);
        f.insert(f.end(), r.begin(), r.end());
    }
    return f;
}

// Gives each test a fresh directory of its own. A test writes its input files there, calls run(),
// and compares the exit code, both outputs and the bytes of MENDRIX.CFG with what it expects.
struct TextCommands : ::testing::Test {
    fs::path dir;
    struct Result {
        int code;
        std::string out, err;
    };

    void SetUp() override {
        // mkdtemp fills in the template in place, so the string must be writable. If it fails, the
        // fatal assertion leaves SetUp and the test body does not run with an empty `dir`.
        std::string tmpl = test::temp_template("mx_text_");
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        // The messages the tests expect name files in this directory, where the link lies, and not
        // in the directory of the binary it points to.
        fs::create_symlink(MENDRIX_BIN, dir / "mendrix");
    }
    // remove_all deletes the link itself and does not follow it, so the built program stays.
    void TearDown() override { fs::remove_all(dir); }

    // A file that cannot be opened gives an empty string, not an error. A test that cares whether
    // a file exists must ask fs::exists as well.
    static std::string slurp_text(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void write(const std::string& name, const std::string& bytes) const {
        fs::create_directories((dir / name).parent_path());
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // program started next sees the whole file.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    void write(const std::string& name, const Bytes& b) const { write(name, std::string(b.begin(), b.end())); }
    Bytes config() const {
        const std::string s = slurp_text(dir / "MENDRIX.CFG");
        return Bytes(s.begin(), s.end());
    }
    // Runs ./mendrix in the directory, with no terminal: standard input
    // from `input`, both outputs into files.
    Result run(const std::string& args, const std::string& env = "", const std::string& input = "") {
        write(".in", input);
        const std::string cmd = "cd '" + dir.string() + "' && env -u FE -u FD -u IM TERM=xterm " + env + " ./mendrix " +
                                args + " <.in >.out 2>.err";
        const int status = std::system(cmd.c_str());
        return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp_text(dir / ".out"), slurp_text(dir / ".err")};
    }
    // A FastEcho directory and a FrontDoor directory with its user file.
    std::string setup(int addresses = 32, bool user_file = true) {
        write("fe/FASTECHO.CFG", fastecho(addresses, 1));
        if (user_file) write("fd/SETUP.FD", Bytes(14699, 0));
        return "FE=" + (dir / "fe").string() + " FD=" + (dir / "fd").string() + "/";
    }
};

// Newline is the one control byte let through; a tab counts as one. The cast matters where char is
// signed: without it bytes from 0x80 up would be negative and taken for control bytes.
bool no_control_bytes(const std::string& s) {
    for (char c : s)
        if (static_cast<uint8_t>(c) < 0x20 && c != '\n') return false;
    return true;
}

// Reading must not create the file, unlike --set in the next test. Exit code 2 stands for a file
// that cannot be read, as against 1 for a refused value.
TEST_F(TextCommands, DumpOfAMissingFileFailsAndCreatesNothing) {
    const Result r = run("--dump");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(
        r.err.find("cannot read " + (dir / "MENDRIX.CFG").string() + " (MENDRIX not set): No such file or directory"),
        std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(dir / "MENDRIX.CFG"));
}

TEST_F(TextCommands, SetOnAMissingFileCreatesTheFileTheProgramCreates) {
    const Result r = run("--set 'system.name=Ann Sysop' --set netmail.aka=3");
    ASSERT_EQ(r.code, 0) << r.err;
    // The expected bytes are built from the library's image of a new file plus the two settings,
    // so a byte changed anywhere else fails the comparison.
    Bytes want = cfg::new_config_image();
    test::poke(want, test::kS1 + 81, "Ann Sysop");
    want[test::kS5 + 6] = 3;
    // As a form's save: the format marker, the free special boards named.
    want[test::kS1] = 1;
    want[test::kS1 + 1] = 20;
    // Records are 54 bytes apart with the text 12 bytes in: for i = 2 it goes to kBoards + 120.
    for (uint32_t i = 0; i < 255; ++i) test::poke(want, test::kBoards + i * 54 + 12, "Unused");
    EXPECT_EQ(config(), want);
    EXPECT_EQ(r.out + r.err, "");
}

TEST_F(TextCommands, AWholeDumpLoadedGivesTheFileBack) {
    write("other.cfg", test::every_record_file());
    const Result d = run("--dump other.cfg");
    ASSERT_EQ(d.code, 0) << d.err;
    // Ties the program's output to the library function, so tests that use cfg::dump_settings
    // directly work with the same text.
    EXPECT_EQ(d.out, cfg::dump_settings(test::every_record_file()));
    write("settings.txt", d.out);
    // MENDRIX.CFG does not exist yet, so this load has to create it, and nothing left over from an
    // earlier file can hide a setting that the text lacks.
    ASSERT_EQ(run("--load settings.txt").code, 0);
    EXPECT_EQ(config(), test::every_record_file());
    // From standard input, onto a file that holds other values.
    ASSERT_EQ(run("--set system.loglevel=4").code, 0);
    ASSERT_EQ(run("--load -", "", d.out).code, 0);
    EXPECT_EQ(config(), test::every_record_file());
}

TEST_F(TextCommands, ARefusedLoadNamesFileLineAndKeyAndChangesNothing) {
    write("MENDRIX.CFG", test::every_record_file());
    write("edit.txt", "# mendrix-config 1\nsystem.loglevel = 9\nra.group[3].comment = \"Unused\"\nsystem.sound = Y\n");
    const Result r = run("--load edit.txt");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("edit.txt:2: system.loglevel: 9 is above 4"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("edit.txt:3: ra.group[3].comment: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("MENDRIX.CFG not changed"), std::string::npos) << r.err;
    EXPECT_EQ(config(), test::every_record_file());

    // A setting from the command line has no file or line, so the option's name takes that place
    // in the message.
    const Result s = run("--set netmail.aka=100");
    EXPECT_EQ(s.code, 1);
    EXPECT_NE(s.err.find("--set: netmail.aka: 100 is above 99"), std::string::npos) << s.err;
    EXPECT_EQ(config(), test::every_record_file());

    // Each refused line is named by the option that gave it.
    const Result mixed = run("--unset ra.zone[2] --set system.nosuch=1 --unset ra.group[300]");
    EXPECT_EQ(mixed.code, 1);
    EXPECT_EQ(mixed.err,
              "mendrix: --unset: ra.zone[2]: unknown key\n"
              "mendrix: --set: system.nosuch: unknown key\n"
              "mendrix: --unset: ra.group[300]: record numbers run from 1 to 255\n"
              "mendrix: MENDRIX.CFG not changed\n");
    EXPECT_EQ(config(), test::every_record_file());
}

// --set takes what the forms take, with their rules for blanks, required
// texts, area lists and tags, and says why it refuses.
TEST_F(TextCommands, SetTakesWhatTheFormsTake) {
    struct Case {
        std::string args;
        int code;
        std::string err;  // part of standard error when refused
        // Applies the expected change to a copy of `start`. It is called just for accepted cases,
        // so refused ones may leave it null; calling a null std::function would throw.
        std::function<void(Bytes&)> want = nullptr;
    };
    // Area list 5 free, as Del in the list leaves it.
    Bytes start = test::every_record_file();
    std::fill_n(start.begin() + test::list_at(5), 1006, 0);
    const Case cases[] = {
        {"--set 'system.name=\"Ann Sysop  \"'", 0, "",
         [](Bytes& f) { test::poke(f, test::kS1 + 81, std::string("Ann Sysop\0\0", 11)); }},
        {"--set 'ra.group[1].comment=\"   \"'", 1,
         "--set: ra.group[1].comment: must not be empty (blanks only count as empty)"},
        {"--set 'arealist[1].comment=\"  \"'", 1, "arealist[1].comment: must not be empty"},
        {"--set 'brisko.days_before_notify=\" \"'", 1, "brisko.days_before_notify: must not be empty"},
        {"--set 'arealist[5].comment=Only a comment'", 1,
         "--set: arealist[5].path_name: must be given as well: the form keeps no record without it"},
        {"--set 'arealist[5].comment=Lists' --set 'arealist[5].path_name=c:\\l.txt'", 1,
         "arealist[5].listformat: must be given as well"},
        {"--set ra.area[1].areatag=fido.ger", 0, "",
         [](Bytes& f) { test::poke(f, test::area_set_at(1), std::string("FIDO.GER\0", 9)); }},
        {"--set sbbs.area[1].group=q", 0, "", [](Bytes& f) { f.at(test::area_set_at(1) + 255) = 'Q'; }},
        {"--set system.loglevel=4294967297", 1, "system.loglevel: 4294967297 is above 4"},
        {"--set system.loglevel=-1", 1, "system.loglevel: -1 is below 0: the form takes 0 to 4"},
        {"--set 'raw[6]=01 02' --set 'raw[7]=03'", 1, "raw[7]: overlaps the bytes of line 1"},
    };
    for (const Case& c : cases) {
        // Every case starts from the same file, so an accepted change does not reach the next one.
        write("MENDRIX.CFG", start);
        const Result r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args << ": " << r.err;
        // A refusal must leave the file as it was, byte for byte. The case ends here because it
        // has no `want` to call.
        if (c.code != 0) {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
            EXPECT_EQ(config(), start) << c.args;
            continue;
        }
        Bytes want = start;
        c.want(want);
        EXPECT_EQ(config(), want) << c.args;
    }
}

TEST_F(TextCommands, CheckReportsBlankOnlyTextsAndAreaListsWithoutWhatTheirFormNeeds) {
    Bytes f = test::every_record_file();
    // The bytes are put into the file directly because --set refuses a text of blanks. The length
    // 4 keeps the closing zero, so the text is three blanks and nothing behind them.
    test::poke(f, test::kS1 + 81, std::string("   \0", 4));
    test::poke(f, test::list_at(2) + 60, std::string("\0", 1));  // no path
    write("MENDRIX.CFG", f);
    // FE is not given, which is a finding of its own, so the lines are searched for in the report
    // and the whole report is not compared.
    const Result r = run("--check");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("system.name: holds only blanks, which the form takes as empty\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("arealist[2].path_name: is empty: the form keeps no record without it\n"), std::string::npos)
        << r.out;
}

TEST_F(TextCommands, ADumpOfAShorterFileCutsOnlyWithExact) {
    const Bytes short_file(test::every_record_file().begin(), test::every_record_file().begin() + 14584);
    write("settings.txt", cfg::dump_settings(short_file));
    write("MENDRIX.CFG", test::every_record_file());
    const Result r = run("--load settings.txt");
    EXPECT_EQ(r.code, 1);
    // The two numbers add up to the length of the full file: 14584 + 762468 = 777052.
    EXPECT_NE(r.err.find("file.size: 14584 would cut the last 762468 bytes of the file (from offset 14584)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(config(), test::every_record_file());
    ASSERT_EQ(run("--load settings.txt --exact").code, 0);
    EXPECT_EQ(config(), short_file);
}

// A configuration kept as text: --exact makes the file what the text says
// (a record the text leaves out is free), --unset frees one record, and
// --file names the file the command works on.
TEST_F(TextCommands, TextGivesTheExactStateOfANamedFile) {
    fs::create_directories(dir / "etc");
    write("etc/MENDRIX.CFG", test::every_record_file());
    const Result d = run("--dump --file etc/MENDRIX.CFG");
    ASSERT_EQ(d.code, 0) << d.err;
    EXPECT_EQ(d.out, cfg::dump_settings(test::every_record_file()));
    EXPECT_FALSE(fs::exists(dir / "MENDRIX.CFG"));

    // The same file without group set 3: its lines taken out of the dump.
    std::string without;
    std::size_t from = 0;
    // Each pass takes one line with its newline, so the lines kept join up again unchanged.
    for (std::size_t nl; (nl = d.out.find('\n', from)) != std::string::npos; from = nl + 1) {
        const std::string line = d.out.substr(from, nl + 1 - from);
        // The leading dot matches the key under any prefix, and the closing bracket keeps the
        // lines of .group[30] in the text.
        if (line.find(".group[3].") == std::string::npos) without += line;
    }
    write("kept.txt", without);
    ASSERT_EQ(run("--load kept.txt --file etc/MENDRIX.CFG").code, 0);
    EXPECT_EQ(slurp_text(dir / "etc/MENDRIX.CFG"),
              std::string(test::every_record_file().begin(), test::every_record_file().end()))
        << "a plain load merges";
    const Result exact = run("--load kept.txt --exact --file etc/MENDRIX.CFG");
    ASSERT_EQ(exact.code, 0) << exact.err;
    Bytes want = test::every_record_file();
    // A record freed by --exact is all zeros over its 1554 bytes. One freed by --unset, further
    // down, carries the name "Unused" instead.
    std::fill_n(want.begin() + test::group_set_at(3), 1554, 0);
    const std::string got = slurp_text(dir / "etc/MENDRIX.CFG");
    EXPECT_TRUE(Bytes(got.begin(), got.end()) == want);

    // --unset frees a record as Del does; an unknown record is refused.
    write("MENDRIX.CFG", test::every_record_file());
    ASSERT_EQ(run("--unset ra.area[2] --unset arealist[4] --set system.loglevel=3").code, 0);
    want = test::every_record_file();
    // The record is cleared before the name is put in; the other way round the fill would wipe the
    // name. The same holds for the list record below.
    std::fill_n(want.begin() + test::area_set_at(2), 430, 0);
    test::poke(want, test::area_set_at(2), "Unused");
    std::fill_n(want.begin() + test::list_at(4), 1006, 0);
    test::poke(want, test::list_at(4), "Unused");
    want[test::kS3 + 1] = 3;
    EXPECT_TRUE(config() == want);
    // A key of a single field is wrong use of the option and gives 2, while a well-formed record
    // that does not exist gives 1.
    const Result bad = run("--unset ra.area[2].areatag");
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--unset needs a record such as ra.group[3]"), std::string::npos) << bad.err;
    EXPECT_EQ(run("--unset ra.zone[2]").code, 1);
}

TEST_F(TextCommands, AFileTheStoreCannotFollowIsNotWritten) {
    Bytes f = test::every_record_file();
    put_le(f, 667396 + 2, 0, 4);  // section 9 points back to the start
    write("MENDRIX.CFG", f);
    // The setting itself is valid, so the refusal comes from the file's structure alone.
    const Result r = run("--set system.loglevel=1");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    EXPECT_EQ(config(), f);
}

// Changes on both sides of a section header are two patches: the header
// between them is neither written nor taken for damage.
TEST_F(TextCommands, RawLinesAroundASectionHeaderAreBothWritten) {
    write("MENDRIX.CFG", test::every_record_file());
    // Between the bytes 361 and 368 lie 362 to 367, the six bytes of the header. One patch
    // spanning both changes would run across it.
    const Result r = run("--set 'raw[361]=01' --set 'raw[368]=01'");
    EXPECT_EQ(r.code, 0) << r.err;
    Bytes want = test::every_record_file();
    want[361] = 1;
    want[368] = 1;
    EXPECT_EQ(config(), want);
}

// --load takes a regular file or standard input, each of a bounded size; a
// device, a FIFO without a writer or endless input is refused at once and
// nothing is written.
TEST_F(TextCommands, LoadReadsOnlyRegularFilesAndBoundedInput) {
    // Opening a FIFO for reading normally waits until a writer comes, so the program has to find
    // out what the file is before it reads.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    const struct {
        std::string args, says;
    } cases[] = {
        {"--load /dev/zero", "not a regular file"},
        {"--load fifo", "not a regular file"},
        {"--load folder", "directory"},
        {"--load - </dev/zero", "more than 16 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // run() cannot be used here: it adds <.in at the end, and that later redirection would
        // replace </dev/zero. timeout ends a program that hangs and then returns 124, so a hang
        // fails the check for 2 below.
        const std::string cmd = "cd '" + dir.string() + "' && timeout 20 ./mendrix " + c.args + " >.out 2>.err";
        const int status = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        const std::string err = slurp_text(dir / ".err");
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(dir / "MENDRIX.CFG"));
    }
}

TEST_F(TextCommands, CheckOfASoundFileSaysNothing) {
    write("MENDRIX.CFG", test::every_record_file());
    // setup() is needed for a silent result, since a missing FastEcho is itself a finding and
    // would give 1.
    const Result r = run("--check", setup());
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out + r.err, "");
}

// MENDRIX_LOCK_WAIT is whole seconds from 0 to 3600; any other value is
// named once on standard error (its control bytes escaped) and the default
// is used.  Empty is as not set.
TEST_F(TextCommands, ALockWaitThatIsNoWholeNumberOfSecondsIsNamed) {
    write("MENDRIX.CFG", test::every_record_file());
    const std::string fe = setup();
    // `value` is shell text, so '' gives an empty variable and ' 5' a leading blank.
    // 18446744073709551621 is 2^64 + 5, which would pass as 5 if it wrapped round in 64 bits. 0005
    // is accepted: leading zeros do no harm.
    const struct {
        std::string value, shown;  // shown empty: taken without a word
    } cases[] = {
        {"0", ""},
        {"3600", ""},
        {"''", ""},
        {"abc", "abc"},
        {"3601", "3601"},
        {"-1", "-1"},
        {"+5", "+5"},
        {"' 5'", " 5"},
        {"'5 '", "5 "},
        {"2.5", "2.5"},
        {"0005", ""},
        {"18446744073709551621", "18446744073709551621"},
        {"\"$(printf '1\033[2J')\"", "1\\x1b[2J"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const Result r = run("--check", fe + " MENDRIX_LOCK_WAIT=" + c.value);
        // A bad lock wait is no finding of the check: the code stays 0 and the message goes to
        // standard error alone. Comparing the whole text also proves that it appears once.
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.shown.empty() ? ""
                                         : "mendrix: MENDRIX_LOCK_WAIT=" + c.shown +
                                               " is not a number of seconds from 0 to 3600; using 10\n");
    }
}

TEST_F(TextCommands, CheckReportsEachFindingOnALine) {
    Bytes f = test::every_record_file();
    test::poke(f, test::group_set_at(7), "*star");
    f[test::kS5 + 6] = 5;  // AKA 5; FastEcho has 4 addresses
    write("MENDRIX.CFG", f);
    const Result r = run("--check", setup(4, false));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("ra.group[7]: the list clears this record: its name starts with \"*\"\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("netmail.aka: FastEcho's address 5 is not set\n"), std::string::npos) << r.out;
    // FD was given with a closing slash, yet the path in the message has a single one before the
    // file name.
    EXPECT_NE(r.out.find("SETUP.FD: Mailer file not found: " + (dir / "fd").string() + "/SETUP.FD (FD)\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(config(), f);  // the check writes nothing
}

TEST_F(TextCommands, CheckWithoutFastEchoSaysSo) {
    write("MENDRIX.CFG", test::every_record_file());
    const Result r = run("--check");
    EXPECT_EQ(r.code, 1);
    // The full host path, and that FE was not set.
    EXPECT_EQ(r.out, "FASTECHO.CFG: not found at " + (dir / "FASTECHO.CFG").string() + " (FE not set)\n");
}

// FE goes through the start-up's expansion and limits; each failure is named.
TEST_F(TextCommands, CheckNamesWhyFeGivesNoFastEcho) {
    write("MENDRIX.CFG", test::every_record_file());
    // One reference of 100 characters fits the limit of 121, but two make 200. The name of 109
    // characters below is one over the limit of 108.
    const std::string a100(100, 'a');
    // The single quotes keep the shell from touching $[...], so the program expands it. In the
    // last case the value becomes fe followed by two backslashes, and the path in the message
    // shows them read as one separator and the relative name placed under the test's directory.
    const struct {
        std::string env, line;
    } cases[] = {
        {"FE='$[MX_SELF]' MX_SELF='$[MX_SELF]'", "FE: its references never end (a variable refers to itself)\n"},
        {"FE='$[MX_L]$[MX_L]' MX_L=" + a100, "FE: does not expand within 121 characters\n"},
        {"FE=" + std::string(109, 'd'), "FE: names a directory longer than 108 characters\n"},
        {"FE='$[MX_L]\\\\' MX_L=fe", "FASTECHO.CFG: not found at " + (dir / "fe/FASTECHO.CFG").string() + " (FE)\n"},
    };
    for (const auto& c : cases) {
        const Result r = run("--check", c.env);
        EXPECT_EQ(r.code, 1) << c.env;
        EXPECT_EQ(r.out, c.line) << c.env;
    }
}

TEST_F(TextCommands, CheckOfAFileThatCannotBeRead) {
    EXPECT_EQ(run("--check", setup()).code, 2);  // missing
    // Now the name exists but is a directory, so the message must give that reason and not that
    // the file is missing. FastEcho is in order in both runs, so the code 2 comes from
    // MENDRIX.CFG.
    fs::create_directory(dir / "MENDRIX.CFG");
    const Result r = run("--check", setup());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("cannot read " + (dir / "MENDRIX.CFG").string() + " (MENDRIX not set): it is a directory"),
              std::string::npos)
        << r.err;
}

// ---- FastEcho's areas ------------------------------------------------------------

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST_F(TextCommands, AreasListsEveryAreaWithTheSetsThatReachIt) {
    write("MENDRIX.CFG", test::every_record_file());
    const Result r = run("--areas", setup());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Two heading lines and one row for each of the 255 areas.
    EXPECT_EQ(lines(r.out), 2 + 255);
    EXPECT_EQ(r.out.rfind("# mendrix-areas 1\n# area\ttag\tgroup\tgroup_name\ttype\tstorage\tboard\tgroup_sets\t"
                          "area_sets\n",
                          0),
              0u);
    // Group B is ticked in the sets 1, 8, 15, ... (i % 7 == 1) and 27, 53, ... (i % 26 == 1).
    const std::string first = "\n1\t\"AREA.1\"\tB\t\"Group B\"\techomail\tjam\tnone\t1 \"Set 1\", 8 \"Set 8\", ";
    const std::size_t at = r.out.find(first);
    ASSERT_NE(at, std::string::npos) << r.out.substr(0, 400);
    // `at` is the newline before the row, so the search from at + 1 finds the row's own end. The
    // 11 characters before it and the newline are the whole last column, which shows that a single
    // area set reaches AREA.1.
    EXPECT_EQ(r.out.substr(r.out.find('\n', at + 1) - 11, 12), "\t1 \"AREA.1\"\n");
    EXPECT_EQ(config(), test::every_record_file());  // nothing written
}

TEST_F(TextCommands, AreasOfACutFastEchoSayWhatWasCut) {
    write("MENDRIX.CFG", test::every_record_file());
    const std::string env = setup();
    Bytes fe = fastecho(32, 1);
    // The last record has 190 bytes, so taking off 100 leaves 90 of it: area 255 is cut while 254
    // stay whole.
    fe.resize(fe.size() - 100);
    write("fe/FASTECHO.CFG", fe);
    const std::string cut =
        "FASTECHO.CFG: the header names 255 areas of 190 bytes from offset " +
        std::to_string(fe.size() + 100 - 255 * 190) +
        "; the file ends inside area 255 (90 of its bytes): 254 areas read whole, that one in part\n";
    const Result r = run("--areas", env);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "mendrix: " + cut);
    // The area read in part still gets its row, so the line count is that of a whole file.
    EXPECT_EQ(lines(r.out), 2 + 255);
    EXPECT_NE(r.out.find("\n255\t\"AREA.255\"\t"), std::string::npos);
    const Result c = run("--check", env);
    EXPECT_EQ(c.code, 1);
    EXPECT_EQ(c.out, cut);
}

TEST_F(TextCommands, AreasOfADamagedSetSectionSaySo) {
    Bytes f = test::every_record_file();
    // The header is the six bytes before kAreas and begins with the section's number, so this
    // changes the number and leaves the data as it was.
    f[test::kAreas - 6] = 7;  // section 9's header names another section
    write("MENDRIX.CFG", f);
    const Result r = run("--areas", setup());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err,
              "mendrix: MENDRIX.CFG: the area sets cannot be read (section 9 is not whole at its place): no area "
              "shows them\n");
    EXPECT_NE(r.out.find("\t1 \"Set 1\", "), std::string::npos);  // the group sets are still there
    // In the tag column "AREA.1" is followed by a tab; followed by a newline it could be just the
    // area set column, which must be empty now.
    EXPECT_EQ(r.out.find("\"AREA.1\"\n"), std::string::npos);
}

TEST_F(TextCommands, AreasNeedBothFiles) {
    // Has to run before MENDRIX.CFG is written, as its absence is what gives the 2.
    EXPECT_EQ(run("--areas", setup()).code, 2);  // no MENDRIX.CFG
    write("MENDRIX.CFG", test::every_record_file());
    Result r = run("--areas");
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "mendrix: FASTECHO.CFG: not found at " + (dir / "FASTECHO.CFG").string() + " (FE not set)\n");
    const std::string env = setup();
    Bytes fe = fastecho(32, 1);
    fe[0] = 5;
    write("fe/FASTECHO.CFG", fe);
    r = run("--areas", env);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("FASTECHO.CFG is revision 5, not 6"), std::string::npos) << r.err;
}

TEST_F(TextCommands, CheckGivesSetsThatReachNoAreaAnExitCodeOfTheirOwn) {
    Bytes f = test::every_record_file();
    // The one added character is enough for the tag to match no area, since the FastEcho file has
    // AREA.9 but no AREA.9X.
    test::poke(f, test::area_set_at(9), "AREA.9X");
    write("MENDRIX.CFG", f);
    const std::string unreached =
        "ra.area[9].areatag: reaches no FastEcho area: none of the 255 areas in FASTECHO.CFG is tagged \"AREA.9X\"; "
        "the closest there: \"AREA.9\", \"AREA.90\", \"AREA.91\"\n";
    Result r = run("--check", setup());
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, unreached);
    // With a finding of another kind the exit code is that one's, and the
    // sets that reach nothing come last.
    test::poke(f, test::group_set_at(7), "*star");
    write("MENDRIX.CFG", f);
    r = run("--check", setup());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "ra.group[7]: the list clears this record: its name starts with \"*\"\n" + unreached);
}

TEST_F(TextCommands, NoByteOfTheFileReachesTheTerminalAsAControlCode) {
    Bytes f = test::every_record_file();
    // The length 19 counts the closing zero. The text holds two escape sequences and a bell, bytes
    // a terminal would act on if they were printed raw.
    test::poke(f, test::group_set_at(2), std::string("Evil\x1b]2;title\x07\x1b[2J\0", 19));
    // The literal is split because c is a hexadecimal digit: written in one piece, \x1bc would be
    // read as a single escape.
    test::poke(f, test::group_set_at(3),
               std::string("\x1b"
                           "c",
                           2));  // a set the list clears
    write("MENDRIX.CFG", f);
    for (const std::string args : {"--dump", "--check", "--areas"}) {
        Result r = run(args, setup());
        if (args == "--areas") std::erase(r.out, '\t');  // its column separator
        EXPECT_TRUE(no_control_bytes(r.out)) << args;
        EXPECT_TRUE(no_control_bytes(r.err)) << args;
        EXPECT_EQ(r.out.find("\x1b"), std::string::npos) << args;
    }
    // Here the control byte is in the key, which the file could not supply, so this covers the
    // error message for a refused line of text.
    write("bad.txt", "sys\x1b[2Jtem.name = x\n");
    const Result r = run("--load bad.txt");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(no_control_bytes(r.err)) << r.err;
}

TEST_F(TextCommands, WrongUseIsRefusedWithExitCodeTwo) {
    // The list covers missing and surplus arguments, a setting without "=", and two commands at
    // once. These print the usage text, unlike a refused value, which gives 1.
    for (const char* args :
         {"--load", "--load a b", "--set", "--set nokey", "--dump a b", "--check x", "--areas x", "--areas --check"}) {
        const Result r = run(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_NE(r.err.find("Usage: mendrix"), std::string::npos) << args;
    }
    EXPECT_FALSE(fs::exists(dir / "MENDRIX.CFG"));
}

}  // namespace
}  // namespace mx
