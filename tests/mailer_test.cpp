// The mailer folder form, the special-board list with its user window, and
// the lookup of the mailer's user names.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/config.h"
#include "editors/editors.h"
#include "editors/mailer.h"
#include "editors/mailer_users.h"
#include "fastecho/fastecho.h"
#include "test_support.h"
#include "ui/draw.h"
#include "ui/state.h"
#include "watchdog.h"

namespace fs = std::filesystem;

namespace mx {
namespace {

using namespace test;

// Builds configuration images and files with bytes at fixed offsets, plays scripted keys to the
// editors, and checks the bytes and screen rows they leave. The first tests read user names from a
// file located through an environment variable, the next edit the board list and its user window,
// and the last run the folder form, which reloads the boards from disk and can open that list. The
// editors work on global state, so the fixtures set it up before a test, and tests with several
// cases call SetUp again between them. This helper clears the header before storing the area
// count, low byte first, and the mailer bits.
void set_fe(uint16_t areas, uint16_t mailer) {
    fe::fe_header.fill(0);
    fe::fe_header[8] = static_cast<uint8_t>(areas);
    fe::fe_header[9] = static_cast<uint8_t>(areas >> 8);
    fe::fe_header[3818] = static_cast<uint8_t>(mailer);
}

// Records are 54 bytes long and counted from 0, while the board names in these tests count from 1:
// record(2) starts at byte 108 and holds B3. The pointer goes stale when section6 is reallocated,
// so it is fetched anew for each use.
uint8_t* record(std::size_t i) { return cfg::section6.data() + i * 54; }
// The name starts at byte 12 and is read up to its zero byte, so the record must hold one.
std::string board_name(std::size_t i) { return reinterpret_cast<const char*>(record(i) + 12); }
// The user bits are stored low byte first in bytes 8 to 11, and bit n belongs to user n. The bytes
// 04 00 0F F0 give 0xF00F0004, where user 2 is on. Each byte is widened to 32 unsigned bits before
// the shift, as a shift by 24 could otherwise reach the sign bit of an int.
uint32_t mask(std::size_t i) {
    const uint8_t* p = record(i) + 8;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A mailer configuration file with the ten user names at their places.
std::vector<uint8_t> mailer_file(const std::string& prefix, std::size_t size = 14699) {
    // The filler is not zero, so a name ends only at the zero written with it, and a read from a
    // wrong offset does not pass for an empty name.
    std::vector<uint8_t> f(size, 0xEE);
    for (std::size_t i = 0; i < 10; ++i) {
        const std::string name = prefix + std::to_string(i);
        // The names lie 45 bytes apart, the last one at 10069 + 405 = 10474.
        std::size_t at = 10069 + 45 * i;
        // A name that does not fit together with its zero is left out. With a size of 10069 + 90,
        // name 2 would start just at the end, so only names 0 and 1 are written.
        if (at + name.size() + 1 > size) continue;
        std::memcpy(&f[at], name.c_str(), name.size() + 1);
    }
    return f;
}

// Owns a new directory and removes it with its contents when it goes out of scope. A copy would
// remove the same directory, so tests keep one object and pass its path on.
struct TempDir {
    std::string path;
    TempDir() {
        // mkdtemp writes the final name into the template itself, so it needs a string that can be
        // changed.
        std::string tmpl = temp_template("mx_mailer_");
        path = ::mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the code under test opens it.
        std::ofstream(path + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// ---- read_mailer_users ----------------------------------------------------

struct MailerUsers : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        ::unsetenv("FD");
        ::unsetenv("IM");
        mailer_setup_image.fill(0);
        // The four bytes include the zero. A failed read must leave this old name in place, which
        // tells it apart from one that cleared or overwrote the names.
        std::memcpy(&mailer_setup_image[10069], "OLD", 4);
    }
    void TearDown() override {
        ::unsetenv("FD");
        ::unsetenv("IM");
    }
};

TEST_F(MailerUsers, FileChosenByMailerBitsAndDirectory) {
    dir.write("FD.SYS", mailer_file("Intermail "));
    dir.write("setup.fd", mailer_file("Frontdoor "));  // names match without regard to case
    fs::create_directories(dir.path + "/sub/FD.SYS");
    struct Case {
        const char* what;
        uint16_t bits;
        const char* var;
        std::string value;
        uint8_t result;
        const char* user0;
        std::string problem;  // what row 25 of the user window tells
    };
    dir.write("preFD.SYS", mailer_file("Glued "));
    // The problem names the file as the host has it and the variable.
    const std::string none = dir.path + "/none/FD.SYS (IM)", sub = dir.path + "/sub/FD.SYS (IM)";
    const std::string here = fs::current_path().string() + "/SETUP.FD (FD not set)";
    const std::vector<Case> cases = {
        {"InterMail, IM ends in a backslash", 2, "IM", dir.path + "\\", 0, "Intermail 0", ""},
        // A directory named without the separator is looked in all the same.
        {"InterMail, IM without the backslash", 2, "IM", dir.path, 0, "Intermail 0", ""},
        {"FrontDoor, FD=/fido/fd", 1, "FD", dir.path, 0, "Frontdoor 0", ""},
        // A value that is no directory stays a prefix of the file name.
        {"prefix glued to the name", 2, "IM", dir.path + "/pre", 0, "Glued 0", ""},
        {"both bits: InterMail wins", 3, "IM", dir.path + "\\", 0, "Intermail 0", ""},
        {"FrontDoor", 1, "FD", dir.path + "\\", 0, "Frontdoor 0", ""},
        {"FrontDoor reads FD, not IM", 1, "IM", dir.path + "\\", 1, "OLD", "Mailer file not found: " + here},
        {"no mailer named: nothing read", 0, "FD", dir.path + "\\", 1, "OLD",
         "FASTECHO.CFG names no mailer (FrontDoor or InterMail): no user names"},
        {"directory without the file", 2, "IM", dir.path + "\\none\\", 1, "OLD", "Mailer file not found: " + none},
        {"a directory in place of the file", 2, "IM", dir.path + "\\sub\\", 1, "OLD",
         "Mailer file cannot be read: " + sub},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        set_fe(10, c.bits);
        ::setenv(c.var, c.value.c_str(), 1);
        EXPECT_EQ(read_mailer_users(), c.result);
        EXPECT_EQ(mailer_users_problem(), c.problem);
        EXPECT_EQ(mailer_user_name(0), c.user0);
        if (c.result == 0) {
            std::string user9 = c.user0;
            user9.back() = '9';
            EXPECT_EQ(mailer_user_name(9), user9);
        }
    }
}

TEST_F(MailerUsers, UnsetVariableMeansTheCurrentDirectory) {
    dir.write("SETUP.FD", mailer_file("Here "));
    const fs::path old = fs::current_path();
    fs::current_path(dir.path);
    set_fe(10, 1);
    const uint8_t r = read_mailer_users();
    // The current directory belongs to the whole process, so it is put back before any check and
    // before the temporary directory is removed.
    fs::current_path(old);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(mailer_user_name(3), "Here 3");
}

TEST_F(MailerUsers, FifoInPlaceOfTheFileIsNotWaitedOn) {
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and here
    // nobody does.
    ASSERT_EQ(::mkfifo((dir.path + "/SETUP.FD").c_str(), 0600), 0);
    set_fe(10, 1);
    ::setenv("FD", dir.path.c_str(), 1);
    // The read runs under a time limit, so a blocking open shows as a failed test and not as a
    // hung one. The result, the kept old name and the start of the message are tested inside the
    // function, since they count only if the read returned.
    EXPECT_TRUE(test::finishes_within(std::chrono::seconds(1), [] {
        return read_mailer_users() == 1 && mailer_user_name(0) == "OLD" &&
               mailer_users_problem().rfind("Mailer file cannot be read: ", 0) == 0;
    }));
}

TEST_F(MailerUsers, ShortFileLeavesNoOlderNamesBehind) {
    // Plants a name in the last slot, which the short file does not reach. It must read as empty
    // afterwards: a short file counts as a success, and keeping the rest would mix the users of
    // two files.
    std::memcpy(&mailer_setup_image[10069 + 45 * 9], "OLD9", 5);
    dir.write("FD.SYS", mailer_file("New ", 10069 + 45 * 2));  // names 0 and 1 only
    set_fe(10, 2);
    ::setenv("IM", (dir.path + "/").c_str(), 1);
    EXPECT_EQ(read_mailer_users(), 0);
    EXPECT_EQ(mailer_user_name(1), "New 1");
    EXPECT_EQ(mailer_user_name(9), "");
}

// ---- edit_special_boards --------------------------------------------------

struct SpecialBoards : ::testing::Test {
    Headless h;
    void SetUp() override {
        // 255 records of 54 bytes, named B1 to B255, so a name on the screen tells which record is
        // drawn there.
        cfg::section6.assign(255 * 54, 0);
        for (std::size_t i = 0; i < 255; ++i) {
            const std::string n = std::string("B").append(std::to_string(i + 1));
            std::memcpy(record(i) + 12, n.c_str(), n.size() + 1);
            record(i)[0] = static_cast<uint8_t>(i);  // carried bytes
        }
        mailer_setup_image.fill(0);
        for (std::size_t i = 0; i < 10; ++i) {
            // These names are longer than the 15 characters the user window shows, so its cutting
            // can be checked.
            const std::string n = "User number " + std::to_string(i) + " long name";
            std::memcpy(&mailer_setup_image[10069 + 45 * i], n.c_str(), n.size() + 1);
        }
        // With 300 areas the list may scroll down to the last of the 255 records. Tests of a list
        // that does not scroll set a smaller count.
        set_fe(300, 1);
        board_list_top = 1;
        board_list_row = 0;
        ui::modified_flag = 0;
    }
};

TEST_F(SpecialBoards, ScrollingStopsAtTheLastAllowedRecord) {
    h.term.keep_snapshots = true;
    // Twenty pages are more than the list has, so the later ones must leave it where it stopped.
    for (int i = 0; i < 20; ++i) h.keys({k::PgDn});
    h.keys({k::Tab});
    edit_special_boards();
    // The editor has returned by now, so the last snapshot, taken when Tab was read, is put back
    // as the screen for the checks below.
    screen() = h.term.snapshots.back();
    // The list shows 15 records in rows 8 to 22. With B255 at the bottom the top one is 255 - 14 =
    // 241.
    EXPECT_EQ(row_text(8, 11, 5), "B241 ");
    EXPECT_EQ(row_text(22, 11, 5), "B255 ");
    // The current row is bright white on black, the others are light cyan on blue.
    EXPECT_EQ(attr_at(22, 11), attr_of(15, 0));
    EXPECT_EQ(attr_at(21, 11), attr_of(11, 1));
    EXPECT_EQ(row_text(7, 8, 1), "\xDA");
    EXPECT_EQ(row_text(23, 52, 1), "\xD9");
    EXPECT_EQ(board_list_top, 1);  // every visit starts at the top
    EXPECT_EQ(board_list_row, 0);
}

TEST_F(SpecialBoards, FewAreasDoNotScrollButAllRowsEdit) {
    set_fe(10, 1);
    // Twenty steps are more than the 15 rows, so the cursor has to stop on the last row, record
    // index 14.
    for (int i = 0; i < 20; ++i) h.keys({k::Down});
    // The first Enter edits the name and the second accepts it, which opens the user window. F10
    // closes that window and Tab leaves the list. The typed text replaces the old name and is
    // stored in capitals.
    h.keys({k::Enter}).type("new.echo").keys({k::Enter, k::F10, k::Tab});
    edit_special_boards();
    EXPECT_EQ(board_name(14), "NEW.ECHO");  // row 15 is record 15: no scrolling
    EXPECT_EQ(board_name(15), "B16");
    EXPECT_EQ(record(14)[0], 14);
}

TEST_F(SpecialBoards, PageUpAndLettersWithTheCodesOfCursorKeys) {
    // PgDn and PgUp back to the top; typed H, P, I, Q do nothing.
    h.keys({k::PgDn, k::PgDn, k::PgUp, k::PgUp}).type("HPIQ").keys({k::Down, k::Up});
    h.keys({k::Enter}).type("first").keys({k::Enter, k::F10, k::Esc});
    edit_special_boards();
    EXPECT_EQ(board_name(0), "FIRST");
    EXPECT_EQ(board_name(1), "B2");
}

TEST_F(SpecialBoards, ClearedNameBecomesUnusedWithoutTheUserWindow) {
    // Users 0 and 2 are on. Clearing the name must not clear these bits, so the mask is still 5
    // afterwards.
    std::memcpy(record(0) + 8, "\x05\x00\x00\x00", 4);
    // Tab right after the edit leaves the list: no user window was opened.
    h.keys({k::Enter, k::Bksp, k::Bksp, k::Enter, k::Tab});
    edit_special_boards();
    EXPECT_EQ(board_name(0), "Unused");
    EXPECT_EQ(mask(0), 5u);
}

TEST_F(SpecialBoards, UserWindowTogglesBitsAndOnlyF10ClosesIt) {
    // Sets the mask to 0xF00F0004. The window has only users 0 to 9, so the bits above them must
    // come through the edit unchanged.
    std::memcpy(record(2) + 8, "\x04\x00\x0F\xF0", 4);  // user 2 and high bits set
    h.term.keep_snapshots = true;
    h.keys({k::Down, k::Down, k::Enter, k::Enter});  // keep the name, open the window
    // Turns user 0 on, goes down to user 2 and turns it off. Esc, Tab, Enter and the letters P and
    // H must then do nothing; the space at the end of the typed text is a toggle again.
    h.keys({k::Space, k::Down, k::Down, k::Space, k::Esc, k::Tab, k::Enter}).type("PH ");
    // The last SPACE above toggled user 2 back on; Down to user 9 and past it.
    for (int i = 0; i < 9; ++i) h.keys({k::Down});
    // Nine steps down from user 2 stop at user 9, which is turned on. The first F10 closes the
    // window and the second leaves the list.
    h.keys({k::Space, k::F10, k::F10});
    edit_special_boards();
    // user 0 on, user 2 off then on again, user 9 on; bits 10-31 untouched.
    EXPECT_EQ(mask(2), 0xF00F0000u | 1u | 4u | 0x200u);
    EXPECT_EQ(board_name(2), "B3");

    // The window before the first key in it: names cut to 15, marks at 73.
    screen() = h.term.snapshots.at(4);
    EXPECT_EQ(row_text(11, 55, 1), "\xDA");
    EXPECT_EQ(row_text(12, 57, 17), "User number 0 l  ");
    EXPECT_EQ(attr_at(12, 57), attr_of(15, 0));
    // User n stands in row 12 + n, so row 14 is user 2, whose mark comes from the bit set at the
    // start.
    EXPECT_EQ(row_text(14, 73, 1), "\xFE");
    EXPECT_EQ(attr_at(13, 57), attr_of(11, 1));
}

// Without names from the mailer's file, row 25 says which file was tried
// while the user window is open; closing it brings the list's row back.
TEST_F(SpecialBoards, UserWindowTellsWhyThereAreNoNames) {
    TempDir dir;
    ::setenv("FD", (dir.path + "/fd").c_str(), 1);
    set_fe(300, 1);
    EXPECT_EQ(read_mailer_users(), 1);
    ::unsetenv("FD");
    ui::show_help_line("Allow only single Users access to special boards, use F10 to save ");
    h.term.keep_snapshots = true;
    h.keys({k::Enter, k::Enter, k::F10, k::Tab});
    edit_special_boards();
    screen() = h.term.snapshots.at(2);  // in the user window
    // Which key closes the window, and why there are no names.
    const std::string told = "F10 closes. Mailer file not found: " + dir.path + "/fdSETUP.FD (FD)";
    EXPECT_EQ(row_text(25, 1, 80), told.size() <= 80
                                       ? told + std::string(80 - told.size(), ' ')
                                       : "F10 closes. Mailer file not found: ..." + told.substr(told.size() - 42));
    screen() = h.term.snapshots.at(3);  // back in the list
    EXPECT_EQ(row_text(25, 1, 66), "Allow only single Users access to special boards, use F10 to save ");
}

// F10 is the one way out of the user window: row 25 says so, and a key that
// does not leave it (ESC, Enter, a letter) says so until the next key.
TEST_F(SpecialBoards, UserWindowSaysWhichKeyClosesIt) {
    TempDir dir;
    dir.write("SETUP.FD", mailer_file("Ann "));
    ::setenv("FD", dir.path.c_str(), 1);
    set_fe(300, 1);
    ASSERT_EQ(read_mailer_users(), 0);
    ::unsetenv("FD");
    h.term.keep_snapshots = true;
    h.keys({k::Enter, k::Enter, k::Esc, k::ch('q'), k::Down, k::F10, k::Tab});
    edit_special_boards();
    const std::string hint = "SPACE marks or clears a user; F10 keeps the marks and closes the window";
    const std::string leave = "Only F10 leaves this window: it keeps the marks";
    const auto row25 = [&](std::size_t i) {
        screen() = h.term.snapshots.at(i);
        return row_text(25, 1, 80);
    };
    EXPECT_EQ(row25(2), hint + std::string(80 - hint.size(), ' '));    // at ESC
    EXPECT_EQ(row25(3), leave + std::string(80 - leave.size(), ' '));  // ESC refused
    EXPECT_EQ(row25(4), leave + std::string(80 - leave.size(), ' '));  // "q" as well
    EXPECT_EQ(row25(5), hint + std::string(80 - hint.size(), ' '));    // Down moved: the hint again
    EXPECT_EQ(h.term.remaining(), 0u);
}

// ---- edit_mailer_settings -------------------------------------------------

// A MENDRIX.CFG holding sections 1 to 6 with one named special board.
void write_config_file(const std::string& path) {
    // The size follows from the last section: it starts at 808, has a 6-byte head and holds 255
    // records of 54 bytes, and 808 + 6 + 13770 = 14584.
    std::vector<uint8_t> f(14584, 0);
    // Start and end of each section. An end is also the start of the next section, so a change of
    // one length moves what follows.
    const uint32_t heads[6][2] = {{0, 362}, {362, 404}, {404, 690}, {690, 735}, {735, 808}, {808, 14584}};
    for (uint8_t n = 0; n < 6; ++n) {
        // A section head holds its number in byte 0 and its end offset in bytes 2 to 5, low byte
        // first.
        f[heads[n][0]] = static_cast<uint8_t>(n + 1);
        for (int b = 0; b < 4; ++b) f[heads[n][0] + 2 + b] = static_cast<uint8_t>(heads[n][1] >> (8 * b));
    }
    // The first record begins behind the head, at 808 + 6 = 814, with its name 12 bytes in. The
    // other names stay empty and are expected to turn into "Unused" on loading.
    std::memcpy(&f[814 + 12], "FROMFILE", 9);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

struct MailerForm : ::testing::Test {
    Headless h;
    TempDir dir;
    std::array<uint8_t, 36> before{};
    std::string saved_config_path;
    void SetUp() override {
        saved_config_path = cfg::config_path;
        cfg::config_path = dir.path + "/MENDRIX.CFG";
        write_config_file(cfg::config_path);
        cfg::section6.assign(255 * 54, 0xAB);  // replaced by the reload
        cfg::section2.fill(0);
        cfg::section2[0] = 4;  // Boardnumber
        cfg::section2[1] = 0;  // Areacomment
        cfg::section2[2] = 3;  // Delete
        // No key in these tests changes this byte, so it must be written back as it was.
        cfg::section2[3] = 0x77;
        cfg::section2[4] = 1;
        cfg::section2[5] = 0;
        // The bytes from 6 on hold their own index, so a loop can check that the form kept them.
        // The file has zeros there, and loading this section along with the boards would show.
        for (std::size_t i = 6; i < 36; ++i) cfg::section2[i] = static_cast<uint8_t>(i);
        set_fe(10, 0);
        ui::modified_flag = 0;
        before = cfg::section2;
    }
    void TearDown() override { cfg::config_path = saved_config_path; }
    uint8_t run() { return edit_mailer_settings(); }
};

TEST_F(MailerForm, DrawsPaddedOptionTexts) {
    h.term.keep_snapshots = true;
    h.keys({k::Esc});
    EXPECT_EQ(run(), 2);
    screen() = h.term.snapshots.at(0);
    EXPECT_EQ(row_text(10, 20, 40), "\xDA" + std::string(38, '\xC4') + "\xBF");
    EXPECT_EQ(row_text(12, 23, 28), "Description    : Areacomment");
    EXPECT_EQ(attr_at(12, 40), attr_of(15, 1));  // the option being edited
    EXPECT_EQ(row_text(13, 23, 23), "*.MSG-Handling : Delete");
    // Boardnumber is padded with spaces, so a longer option text shown before it leaves no
    // remains.
    EXPECT_EQ(row_text(14, 23, 34), "Sort by        : Boardnumber      ");
    // The two Y/N fields are stored inverted and in the opposite order: byte 5 is Aka-Matching and
    // byte 4 is Backup, with 0 for Y. The bytes 1, 0 therefore show Backup Y here and Aka-Matching
    // N would need 1, so read the pair by the script cases below.
    EXPECT_EQ(row_text(15, 23, 18), "Aka-Matching   : N");
    EXPECT_EQ(row_text(15, 45, 9), "Backup: Y");
    EXPECT_EQ(row_text(16, 23, 11), "User-Access");
    EXPECT_EQ(row_text(25, 1, 66), "What to use as Area-Name in the Folder-File, use SPACE to toggle  ");
}

TEST_F(MailerForm, ScriptsAndTheBytesTheyWrite) {
    struct Case {
        const char* what;
        std::vector<Step> keys;
        std::array<uint8_t, 6> bytes;  // section 2 bytes 0..5
    };
    // These steps look for the exact label, inner spaces included, so a change of wording in the
    // form must be made here too. In return the cases do not depend on how many fields lie in
    // between.
    const Step to_handling = to_field("*.MSG-Handling :"), to_sort = to_field("Sort by        :"),
               to_aka = to_field("Aka-Matching   :"), to_backup = to_field("Backup:");
    // SPACE moves an option on and wraps after the last: sort goes from 4 to 0 and handling from 3
    // to 0. The letters D and P carry the code numbers of F10 and Down; if D were taken for F10,
    // the form would close early and leave keys unread.
    const std::vector<Case> cases = {
        {"f10 at once", {k::F10}, {4, 0, 3, 0x77, 1, 0}},
        {"sort wraps to Group", {to_sort, k::Space, k::F10}, {0, 0, 3, 0x77, 1, 0}},
        {"handling wraps to First", {to_handling, k::Space, k::F10}, {4, 0, 0, 0x77, 1, 0}},
        {"description steps", {k::Space, k::Space, k::Down, k::F10}, {4, 2, 3, 0x77, 1, 0}},
        {"letter D on sort does nothing", {to_sort, k::ch('D'), k::ch('P'), k::F10}, {4, 0, 3, 0x77, 1, 0}},
        {"y/n fields", {to_aka, k::ch('y'), to_backup, k::ch('n'), k::F10}, {4, 0, 3, 0x77, 0, 1}},
        // Up on Description opens the list; leaving it comes back to Description.
        {"list returns to first field", {k::Up, k::Tab, k::Space, k::F10}, {4, 1, 3, 0x77, 1, 0}},
        // Backup -> list -> Description.
        {"forward through the list", {to_backup, k::Tab, k::F10, k::Space, k::F10}, {4, 1, 3, 0x77, 1, 0}},
        // An emptied Y/N field holds against Down and F10.
        {"empty y/n holds", {to_aka, k::Del, k::Down, k::F10, k::ch('y'), k::F10}, {4, 0, 3, 0x77, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts section 2 and the file back to their starting bytes, as the case before has saved
        // its changes into them.
        SetUp();
        for (const Step& step : c.keys) h.term.push(step);
        EXPECT_EQ(run(), 1);
        // The cases share one script and each appends its keys. A key left over would be read by
        // the next case, so this has to hold after each run.
        EXPECT_EQ(h.term.remaining(), 0u);
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(cfg::section2[i], c.bytes[i]) << "byte " << i;
        for (std::size_t i = 6; i < 36; ++i) EXPECT_EQ(cfg::section2[i], i);
    }
}

TEST_F(MailerForm, TabVisitsTheFieldsInOrderThenTheList) {
    h.term.keep_snapshots = true;
    // The first five Tabs are read on the five fields, the sixth in the list, and Esc back on the
    // form, as reads 0 to 6.
    h.keys({k::Tab, k::Tab, k::Tab, k::Tab, k::Tab, k::Tab, k::Esc});
    EXPECT_EQ(run(), 2);
    // The check of a wrap is switched off because the read after Backup belongs to the list and
    // not to the first field.
    EXPECT_EQ(order_error(
                  h.term, 0,
                  {{"Description    :"}, {"*.MSG-Handling :"}, {"Sort by        :"}, {"Aka-Matching   :"}, {"Backup:"}},
                  false),
              "");
    // The sixth Tab was read by the special-board list, which Tab leaves.
    screen() = h.term.snapshots.at(5);
    EXPECT_EQ(row_text(25, 1, 30), "Allow only single Users access");
    EXPECT_EQ(row_text(8, 11, 9), "FROMFILE ");
}

TEST_F(MailerForm, SpecialBoardsAreReloadedFromTheFile) {
    h.term.keep_snapshots = true;
    // Up on the first field opens the list, Tab leaves it and Esc leaves the form. The boards stay
    // reloaded although the form itself was abandoned.
    h.keys({k::Up, k::Tab, k::Esc});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(board_name(0), "FROMFILE");
    EXPECT_EQ(board_name(1), "Unused");
    screen() = h.term.snapshots.at(1);  // in the list
    EXPECT_EQ(row_text(8, 11, 9), "FROMFILE ");
    EXPECT_EQ(row_text(25, 1, 66), "Allow only single Users access to special boards, use F10 to save ");
}

TEST_F(MailerForm, EscAnswers) {
    h.keys({k::Esc});
    EXPECT_EQ(run(), 2);
    // No key was given for a question, so an unchanged form must close on Esc without asking one.
    EXPECT_EQ(h.term.remaining(), 0u);

    // Three SPACEs step once round to the old option: still a change.
    SetUp();
    // Description has three options, so three steps lead from 0 back to 0. Esc still asks, because
    // the form goes by whether something was changed and not by comparing values; an unread 'n'
    // would show that no question came.
    h.keys({k::Space, k::Space, k::Space, k::Esc, k::ch('n')});
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(h.term.remaining(), 0u);
    // Compares the full 36 bytes with the copy from SetUp, so that a refused save may not alter
    // even the bytes the form does not show.
    EXPECT_EQ(cfg::section2, before);

    SetUp();
    // Answering Y saves and returns 1, the same result as F10, and Description has moved from 0 to
    // 1.
    h.keys({k::Space, k::Esc, k::ch('Y')});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(cfg::section2[1], 1);
}

}  // namespace
}  // namespace mx
