// MENDRIX.CFG as text: any file survives a dump and a load onto a new file
// byte for byte; a dump edited by hand loads, or is refused as a whole with
// the line and the key named; the checks find each kind of fault.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/settings_text.h"
#include "text_fixture.h"

namespace mx {
namespace {

using namespace cfg;
using namespace test;
using Bytes = std::vector<uint8_t>;

// A newline is wanted on both sides, so "system.loglevel = 2" can't match inside a longer line.
// The first line of a text has none before it and is therefore not found.
bool has_line(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

// The erase starts behind the newline in front and takes the line with its own newline, so the
// neighbours stay whole. A line that isn't there fails the test, as the edit would otherwise
// silently do nothing.
std::string without_line(std::string text, const std::string& line) {
    const std::size_t at = text.find("\n" + line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) text.erase(at + 1, line.size() + 1);
    return text;
}

// Only the line's characters are exchanged and both newlines stay, so the number of lines, and
// with it the line numbers in errors, is kept unless `to` has newlines itself.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find("\n" + from + "\n");
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at + 1, from.size(), to);
    return text;
}

// ---- Round trip --------------------------------------------------------------

struct RoundTripCase {
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores.
    const char* name;
    // A function and not the bytes, so that a case builds its file when its test runs and not
    // while the tests are being registered.
    std::function<Bytes()> make;
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The dump must carry the whole file, since the load starts from a new image and has nothing else
// to take the bytes from. Whatever no key can express has to be in the text in another way, such
// as raw lines.
TEST_P(RoundTrip, DumpLoadedOntoANewFileGivesTheSameBytes) {
    const Bytes f = GetParam().make();
    const std::string text = dump_settings(f);
    // The format line must come first and end right there, so the newline is compared with it.
    ASSERT_EQ(text.substr(0, kTextFormatLine.size() + 1), std::string(kTextFormatLine) + "\n");
    Bytes image = new_config_image();
    std::vector<TextError> errors;
    // Several cases are shorter than a new file, and loading them cuts the image, which may_cut
    // permits. The message reads errors.at(0) only when the assertion fails.
    ASSERT_TRUE(load_settings(text, image, errors, {.may_cut = true}))
        << errors.at(0).line << " " << errors.at(0).key << ": " << errors.at(0).message;
    // The sizes must agree first: the loop indexes image by the length of f.
    ASSERT_EQ(image.size(), f.size());
    // Stops at the first byte that differs and prints its offset, where a comparison of whole
    // vectors would print both files.
    for (std::size_t i = 0; i < f.size(); ++i) ASSERT_EQ(image[i], f[i]) << "byte " << i;
}

// Takes the file by value, so a case can change one place in a temporary within a single
// expression.
Bytes with(Bytes f, uint32_t at, const std::string& bytes) {
    poke(f, at, bytes);
    return f;
}
// Cuts the file or fills it up with zeros, depending on its present length.
Bytes sized(Bytes f, std::size_t n) {
    f.resize(n, 0);
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Text, RoundTrip,
    ::testing::Values(
        RoundTripCase{"new", [] { return new_config_image(); }},
        RoundTripCase{"every_record", [] { return every_record_file(); }},
        RoundTripCase{"damaged_records",
                      [] {
                          // Each record here breaks in one way that keeps it from being written
                          // under its keys, so its bytes have to survive without them.
                          Bytes f = every_record_file();
                          // The length is given because a plain literal would end at the first
                          // NUL, and the terminator must overwrite the old text too. The name is
                          // in capitals, so the exact spelling has to come back and not just a
                          // free record.
                          poke(f, group_set_at(1), std::string("UNUSED\0", 7));
                          poke(f, group_set_at(2), "-dash");
                          poke(f, group_set_at(3) + 114, "\x03");
                          poke(f, area_set_at(4) + 57, "\x04");
                          poke(f, list_at(5), std::string("Unused\0", 7));
                          poke(f, list_at(6) + 450, "\x06");
                          poke(f, group_set_at(7), std::string(61, 'x'));  // longer than its field
                          return f;
                      }},
        RoundTripCase{"values_out_of_range",
                      [] {
                          // The values stay in otherwise usable records, so the damage must not
                          // cost the neighbouring values. The numbers are stored low byte first:
                          // 10 27 is 0x2710, or 10000.
                          Bytes f = every_record_file();
                          poke(f, kS3 + 1, "\x09");                   // loglevel 9
                          poke(f, kS3 + 0, "\x05");                   // sound 5 (yes)
                          poke(f, group_set_at(1) + 86, "\x10\x27");  // WME goto level 10000
                          poke(f, group_set_at(2) + 269, "\x09");     // status code 9
                          poke(f, group_set_at(3) + 68, "\x01");      // read flag A1 ...
                          poke(f, group_set_at(3) + 72, "\x01");      // ... required and refused
                          poke(f, group_set_at(4) + 276, "\x02");     // group byte 2
                          poke(f, area_set_at(5) + 255, "c");         // SuperBBS group not a capital
                          poke(f, kS5 + 7, "lower");                  // netmail area in lower case
                          poke(f, kS1 + 81, std::string(34, 'a'));    // name longer than the forms take
                          poke(f, kS1 + 0, "\x01\x15");               // odd format marker
                          return f;
                      }},
        // What the text commands would refuse or write differently goes raw:
        // an area list without its path, texts with blanks at their end, a
        // lower-case area tag; a load that does what a save does (the format
        // marker, the free boards' names) gives such a file back too, also
        // when the marker is odd and section 6's header damaged.
        RoundTripCase{"form_rules",
                      [] {
                          // The first byte of the path alone becomes NUL: the path then reads as
                          // empty although its old characters still follow, and those must return
                          // as well.
                          Bytes f = every_record_file();
                          poke(f, list_at(3) + 60, std::string("\0", 1));  // no path
                          poke(f, list_at(4), "List   ");                  // blanks at the end
                          poke(f, kS1 + 81, std::string("   \0", 4));      // name of blanks only
                          poke(f, area_set_at(5), "area.lower");
                          return f;
                      }},
        RoundTripCase{"odd_marker_and_damaged_board_header",
                      [] {
                          // Section 6 ends at 14584 and section 7 at 271120, so a file of 65347
                          // bytes also breaks off in the middle of section 7.
                          Bytes f = sized(new_config_image(), 65347);
                          poke(f, kS1 + 1, "\x14");      // marker 0, 20
                          poke(f, 812, "\xff\xff\x04");  // section 6's next header
                          return f;
                      }},
        RoundTripCase{"bytes_after_terminators_and_reserved",
                      [] {
                          // None of these bytes shows up in a value's text. The log name, for
                          // example, has 12 characters in a field of 31, so "junk" at 20 to 23
                          // lies behind its terminator and is lost if only the text is written.
                          Bytes f = every_record_file();
                          poke(f, kS3 + 3 + 20, "junk");           // after the log name
                          poke(f, group_set_at(9) + 40, "tail");   // after a comment
                          poke(f, kS3 + 246, "\x0a\x00\x01");      // reserved
                          poke(f, kS4 + 10, "\x80");               // carried bits of the word at 9
                          poke(f, group_set_at(9) + 64, "\xff");   // option bit 0x80
                          poke(f, group_set_at(9) + 300, "\x01");  // carried group bytes
                          poke(f, board_at(3) + 9, "\xf0");        // users 13 to 16
                          poke(f, board_at(3) + 0, "12345678");    // unused bytes of a board
                          poke(f, 362 + 1, "\x07");                // reserved header byte
                          return f;
                      }},
        RoundTripCase{"free_boards_mixed",
                      [] {
                          // Two kinds of free board in one file: one named "Unused" that still has
                          // users, and one whose 42-byte name is all zeros. A load that gave every
                          // free board the same name would change one of them.
                          Bytes f = every_record_file();
                          poke(f, board_at(1) + 12, std::string("Unused\0\0\0", 9));
                          poke(f, board_at(1) + 8, "\x03");  // free, with users left
                          poke(f, board_at(2) + 12, std::string(42, '\0'));
                          return f;
                      }},
        RoundTripCase{"control_bytes_and_quotes_in_texts",
                      [] {
                          // The lengths count the NUL at the end, 16 and 5 bytes. Between them the
                          // texts hold quotes, a backslash, an escape sequence, a tab and bytes
                          // above 0x7f, which all have to pass through the quoted form unchanged.
                          Bytes f = every_record_file();
                          poke(f, list_at(1), std::string("A \"q\" \\ \x1b[2J\x7f\xff\xe1\0", 16));
                          poke(f, group_set_at(1), std::string("B\t\x01\x84\0", 5));
                          return f;
                      }},
        RoundTripCase{"ends_after_section_6", [] { return sized(every_record_file(), 14584); }},
        RoundTripCase{"ends_after_section_8", [] { return sized(every_record_file(), 667396); }},
        RoundTripCase{"ends_inside_section_3", [] { return sized(every_record_file(), 500); }},
        RoundTripCase{"empty_file", [] { return Bytes(); }},
        RoundTripCase{"longer_than_complete", [] { return with(sized(new_config_image(), 777100), 777060, "extra"); }},
        RoundTripCase{"header_renumbered", [] { return with(every_record_file(), 667396, "\x08"); }},
        RoundTripCase{"header_pointing_elsewhere", [] { return with(every_record_file(), 14584 + 2, "\xff\xff"); }},
        RoundTripCase{"random_bytes",
                      [] {
                          // The seed is fixed, and the standard fixes the sequence of mt19937, so
                          // a failure comes back with the same bytes on each run.
                          std::mt19937 rng(7);
                          Bytes f(kFileSize);
                          for (uint8_t& b : f) b = static_cast<uint8_t>(rng());
                          return f;
                      }}),
    [](const ::testing::TestParamInfo<RoundTripCase>& i) { return std::string(i.param.name); });

// Plain text order would put arealist[10] before arealist[2]; record numbers have to be compared
// as numbers.
TEST(Text, DumpIsSortedWithRecordNumbersInOrder) {
    const std::string text = dump_settings(every_record_file());
    std::vector<std::string> keys;
    // Starts behind the format line, which has no key. A key is what stands before " =", and the
    // next line begins one past the newline.
    for (std::size_t pos = text.find('\n') + 1; pos < text.size();) {
        const std::size_t end = text.find('\n', pos);
        keys.push_back(text.substr(pos, text.find(" =", pos) - pos));
        pos = end + 1;
    }
    // stoi stops at the closing bracket, so "arealist[12].path" gives 12. A key with another
    // prefix gives -1.
    auto number_at = [](const std::string& k, const std::string& prefix) {
        return k.rfind(prefix, 0) == 0 ? std::stoi(k.substr(prefix.size())) : -1;
    };
    int last = 0;
    for (const std::string& k : keys) {
        const int n = number_at(k, "arealist[");
        if (n < 0) continue;
        // Equal numbers are fine, because a record has several lines; only a step back is a fault.
        EXPECT_GE(n, last) << k;
        last = n;
    }
    // Reaching 255 shows that the loop really saw the list's records, as without any of them it
    // would pass with last still 0.
    EXPECT_EQ(last, 255);
    EXPECT_TRUE(has_line(text, "arealist[2].comment = \"List 2\""));
    EXPECT_LT(text.find("arealist[2].comment"), text.find("arealist[10].comment"));
    // The name before the bracket counts first and the number only within the same name, so area
    // 255 comes before group 1.
    EXPECT_LT(text.find("ra.area[255]."), text.find("ra.group[1]."));
}

// Three looks of a free record: the word in small letters, a field of zeros, and the word in a
// board's name, which starts 12 bytes into its record.
TEST(Text, FreeAndDamagedRecordsAreLeftOut) {
    Bytes f = every_record_file();
    poke(f, group_set_at(1), std::string("unused\0", 7));
    poke(f, list_at(2), std::string(60, '\0'));
    poke(f, board_at(3) + 12, std::string("Unused\0\0", 8));
    const std::string text = dump_settings(f);
    EXPECT_EQ(text.find("ra.group[1]."), std::string::npos);
    EXPECT_EQ(text.find("arealist[2]."), std::string::npos);
    EXPECT_EQ(text.find("mailer.board[3]."), std::string::npos);
    EXPECT_TRUE(has_line(text, "ra.group[2].comment = \"Set 2\""));
    // A raw key is the decimal offset of its first byte and the values are hex. The line holds
    // just the six letters, without the NUL that was poked behind them.
    EXPECT_TRUE(has_line(text, "raw[" + std::to_string(group_set_at(1)) + "] = 75 6e 75 73 65 64"));
    // The one free board carries "Unused", as a file the program saved has it.
    EXPECT_TRUE(has_line(text, "mailer.free_board_name = \"Unused\""));
}

// The expected lines are escaped twice. Four backslashes in the C++ literal are two in the dump,
// and those two stand for one in the file.
TEST(Text, ValuesAreWrittenInTheirForms) {
    const std::string text = dump_settings(every_record_file());
    for (const char* line :
         {"system.name = \"Ann Sysop\"", "system.logname = \"C:\\\\LOG\\\\T.LOG\"", "system.sound = N",
          "system.loglevel = 2", "brisko.exclude = \"CZ\"", "mailer.sort_by = \"Group\"",
          "mailer.board[1].users = \"X-X-------\"", "arealist[3].listformat = \"%t %d \\\"3\\\"\"",
          "arealist[3].sort_by = \"Boardnumber\"", "ra.group[1].status = \"Private\"",
          "ra.group[1].read_flags = \"XO------ -------- -------- -------X\"",
          "wme.group[1].flags_goto = \"A-C-----------------------1----6\"", "file.format_marker = Y"})
        EXPECT_TRUE(has_line(text, line)) << line;
    EXPECT_TRUE(has_line(text, "ra.group[3].users = 3"));  // SuperBBS's code 3: no text in this list
    EXPECT_EQ(text.find("file.size"), std::string::npos);  // a complete file
    EXPECT_EQ(text.find("raw["), std::string::npos);       // every byte is a value
    Bytes f = every_record_file();
    poke(f, list_at(1), std::string("A\x1b\x84\x7f\xff\"\\\0", 8));
    // 0x84 is a lower-case a with two dots in the DOS character set and is written as its UTF-8
    // bytes C3 A4. The bytes 1b, 7f and ff become \x escapes, while the quote and the backslash
    // each get a backslash in front.
    EXPECT_TRUE(has_line(dump_settings(f), "arealist[1].comment = \"A\\x1b\xC3\xA4\\x7f\\xff\\\"\\\\\""));
}

// ---- Loading a dump edited by hand ------------------------------------------------

struct Edited : ::testing::Test {
    // Members are set up in the order they are declared: text and image are both made from base,
    // so base has to stay above them.
    const Bytes base = every_record_file();
    const std::string text = dump_settings(base);
    // The file a load works on. It starts equal to base, and a test that needs another starting
    // point assigns it first.
    Bytes image = base;
    std::vector<TextError> errors;
    bool load(const std::string& t, LoadOptions o = {}) { return load_settings(t, image, errors, o); }
    // The changed bytes as (offset, new value).
    std::vector<std::pair<std::size_t, uint8_t>> changes() const {
        std::vector<std::pair<std::size_t, uint8_t>> c;
        for (std::size_t i = 0; i < image.size() && i < base.size(); ++i)
            if (image[i] != base[i]) c.emplace_back(i, image[i]);
        return c;
    }
};

// The rest of the dump is loaded along with the edited line, so this also shows that writing
// unchanged values touches nothing.
TEST_F(Edited, AChangedValueChangesItsBytesAlone) {
    ASSERT_TRUE(load(replaced(text, "ra.group[3].read_security = 750", "ra.group[3].read_security = 1234")));
    const std::size_t at = group_set_at(3) + 66;
    // 1234 is 0x04D2, stored as D2 04. The old 750 is 0x02EE, so both bytes differ; a byte that
    // happened to stay the same would be missing from the list.
    EXPECT_EQ(changes(), (std::vector<std::pair<std::size_t, uint8_t>>{{at, 0xD2}, {at + 1, 0x04}}));
}

// The old name has 12 characters and the new one 5, so without clearing, the end of the old one
// would remain behind the terminator. Offsets 5 to 30 of the field must be zero.
TEST_F(Edited, AShorterTextLeavesZerosBehindIt) {
    // A single line without the format line is enough for a load.
    ASSERT_TRUE(load("system.logname = X.LOG\n"));
    EXPECT_EQ(get_text(image, kS3 + 3, 31), "X.LOG");
    for (std::size_t i = kS3 + 3 + 5; i < kS3 + 3 + 31; ++i) EXPECT_EQ(image[i], 0) << i;
}

TEST_F(Edited, ARemovedLineLeavesItsValueAsTheFileHasIt) {
    Bytes other = base;
    // The new name is shorter than the old, whose end stays behind the NUL. The comparison below
    // therefore also shows that a load leaves such bytes alone when the text doesn't name the
    // value.
    poke(other, kS1 + 81, std::string("Bob\0", 4));
    image = other;
    ASSERT_TRUE(load(without_line(text, "system.name = \"Ann Sysop\"")));
    EXPECT_EQ(image, other);
    // Onto a new file the value stays as a new file has it.
    image = new_config_image();
    ASSERT_TRUE(load(without_line(text, "system.name = \"Ann Sysop\"")));
    EXPECT_EQ(get_text(image, kS1 + 81, 35), "");
    // Another value has arrived, so the empty name comes from the missing line and not from a load
    // that did nothing.
    EXPECT_EQ(get_text(image, kS3 + 3, 31), "C:\\LOG\\T.LOG");
}

// One or more lines that must be refused, with the error expected for them.
struct RefusedCase {
    const char* lines;
    int line;  // the line an error names
    // Written as the error reports it: control bytes are escaped, a line without an equals sign is
    // its own key, and a wrong format line has an empty one.
    const char* key;
    const char* why;  // part of its message
    // True unless a case says otherwise, so that a smaller file.size is not itself the reason for
    // the refusal.
    bool may_cut = true;
};

// TestWithParam would bring in a second ::testing::Test beside the one of Edited, so only the
// parameter interface is added.
class Refused : public Edited, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(Refused, NothingChangesAndTheLineAndKeyAreNamed) {
    const RefusedCase& c = GetParam();
    EXPECT_FALSE(load(std::string("# mendrix-config 1\nsystem.loglevel = 3\n") + c.lines, {.may_cut = c.may_cut}));
    EXPECT_EQ(image, base);
    // Must hold before the end of the test, where the failure message reads errors[0].
    ASSERT_FALSE(errors.empty());
    bool found = false;
    // One error has to match in line, key and part of its message together; other errors beside it
    // are allowed.
    for (const TextError& e : errors)
        found = found || (e.line == c.line && e.key == c.key && e.message.find(c.why) != std::string::npos);
    EXPECT_TRUE(found) << errors[0].line << " " << errors[0].key << ": " << errors[0].message;
}

INSTANTIATE_TEST_SUITE_P(
    Text, Refused,
    ::testing::Values(
        RefusedCase{"system.loglevel = 9\n", 3, "system.loglevel", "given twice"},
        RefusedCase{"system.nmae = \"Ann\"\n", 3, "system.nmae", "unknown key"},
        RefusedCase{"ra.group[0].comment = \"x\"\n", 3, "ra.group[0].comment", "1 to 255"},
        RefusedCase{"ra.group[256].comment = \"x\"\n", 3, "ra.group[256].comment", "1 to 255"},
        RefusedCase{"ra.area[1].comment = \"x\"\n", 3, "ra.area[1].comment", "unknown key"},  // group sets only
        RefusedCase{"wme.area[1].alias_file = \"x\"\n", 3, "wme.area[1].alias_file", "unknown key"},
        RefusedCase{"system.name[1] = \"x\"\n", 3, "system.name[1]", "unknown key"},
        RefusedCase{"ra.group[2].read_security = 70000\n", 3, "ra.group[2].read_security", "above 65535"},
        RefusedCase{"system.name = \"Ann 2\"\n", 3, "system.name", "\"2\""},
        RefusedCase{"\nnetmail.aka = x\n", 4, "netmail.aka", "number"},
        RefusedCase{"ra.group[2].comment = \"Unused\"\n", 3, "ra.group[2].comment", "would clear"},
        RefusedCase{"ra.group[2].comment = \"-dash\"\n", 3, "ra.group[2].comment", "starts with \"-\""},
        RefusedCase{"arealist[2].comment = \"Unused\"\n", 3, "arealist[2].comment", "would clear"},
        RefusedCase{"ra.group[2].comment = \"\"\n", 3, "ra.group[2].comment", "empty"},
        RefusedCase{"mailer.board[2].name = \"\"\nmailer.board[2].users = \"X---------\"\n", 3, "mailer.board[2].name",
                    "free"},
        RefusedCase{"system.name = \"Ann\" and more\n", 3, "system.name", "after the closing quote"},
        RefusedCase{"system.name = \"Ann\n", 3, "system.name", "closing quote"},
        RefusedCase{"system.name = \"A\\qB\"\n", 3, "system.name", "escape"},
        RefusedCase{"system.name = \"\xE2\x82\xAC\"\n", 3, "system.name", "U+20AC"},
        RefusedCase{"system.name = \"\xC3\"\n", 3, "system.name", "UTF-8"},
        RefusedCase{"system.name = \"\\x00\"\n", 3, "system.name", "NUL"},
        RefusedCase{"just words\n", 3, "just words", "key = value"},
        RefusedCase{"raw[777050] = 01 02 03\n", 3, "raw[777050]", "past the end"},
        RefusedCase{"raw[5] = 1 2\n", 3, "raw[5]", "hex"},
        RefusedCase{"file.size = 14584\narealist[1].comment = \"x\"\n", 4, "arealist[1].comment", "past the end"},
        RefusedCase{"file.size = 99999999999\n", 3, "file.size", "file length"},
        RefusedCase{"file.size = 14584\n", 3, "file.size", "would cut the last 762468 bytes of the file", false},
        RefusedCase{"mailer.free_board_name = \"Free\"\n", 3, "mailer.free_board_name", "Unused"},
        RefusedCase{"# mendrix-config 2\n", 3, "", "another format"},
        RefusedCase{"sys\x1b[2Jtem.name = x\n", 3, "sys\\x1b[2Jtem.name", "unknown key"}));

TEST_F(Edited, AValueForAFreeRecordIsRefusedUnlessItIsNamed) {
    image = new_config_image();
    // A new file has no named sets, and a value stored in a free record would belong to nothing.
    EXPECT_FALSE(load("ra.group[4].read_security = 10\n"));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("free"), std::string::npos);
    // The comment that names the set comes after the value that needs it, so the order of the
    // lines doesn't matter: what counts is the record after the whole text.
    EXPECT_TRUE(load("ra.group[4].read_security = 10\nra.group[4].comment = \"Four\"\n"));
    EXPECT_EQ(get_u16(image, group_set_at(4) + 66), 10);
}

// The empty name is not stored as such; the board gets the word "Unused" in its 42-byte name
// field.
TEST_F(Edited, AClearedBoardNameFreesTheBoardAsTheListDoes) {
    ASSERT_TRUE(load("mailer.board[5].name = \"\"\n"));
    EXPECT_EQ(get_text(image, board_at(5) + 12, 42), "Unused");
    EXPECT_EQ(get_u32(image, board_at(5) + 8), get_u32(base, board_at(5) + 8));  // users as they were
}

TEST_F(Edited, OptionsByTextOrCodeYesNoInEitherCaseBareValues) {
    // The lines end in CR LF, one has blanks at its end and the comment has blanks before it; none
    // of this may reach a value. The bare path has single backslashes in the text, which are taken
    // as they are, without the escapes of quoted values.
    ASSERT_TRUE(
        load("mailer.sort_by = conference-NUMBER\r\nra.group[1].status = 3\r\nmailer.backup = y\r\n"
             "system.logname = C:\\FIDO\\LOG\\TOLVAR.LOG  \r\n   # a comment\r\n\r\n"));
    // Section 2's data begins at 368, behind the six-byte header at 362. The option's text, given
    // in mixed case, is stored as its code, 3.
    EXPECT_EQ(image[368 + 0], 3);
    // The same kind of field accepts the code itself in place of the text.
    EXPECT_EQ(image[group_set_at(1) + 269], 3);
    EXPECT_EQ(image[368 + 4], 1);
    EXPECT_EQ(get_text(image, kS3 + 3, 31), "C:\\FIDO\\LOG\\TOLVAR.LOG");
}

// Each line has a fault of its own kind: a number above its limit, an address number that is too
// high, and a word that is neither yes nor no. The errors come in the order of the lines, so a
// user can mend them in one go.
TEST_F(Edited, AllErrorsAreReportedAtOnce) {
    EXPECT_FALSE(load("system.loglevel = 7\nnetmail.aka = 100\nsystem.sound = maybe\n"));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].line, 1);
    EXPECT_EQ(errors[2].line, 3);
    EXPECT_EQ(errors[2].key, "system.sound");
}

TEST_F(Edited, AMissingSectionIsAddedAtItsPlace) {
    image = new_config_image();
    image.resize(14584);  // an older file: sections 1 to 6
    ASSERT_TRUE(load("ra.group[2].comment = \"Two\"\n"));
    // The value lies in section 8, so section 7 before it has to be added too. The file grows to
    // the end of section 8 at 667396 and no further, as nothing asks for section 9.
    ASSERT_EQ(image.size(), 667396u);
    const std::string t = dump_settings(image);
    EXPECT_TRUE(has_line(t, "ra.group[2].comment = \"Two\""));
    // The size is written here because the file is still not a complete one; the dump of a
    // complete file leaves it out.
    EXPECT_TRUE(has_line(t, "file.size = 667396"));
    EXPECT_EQ(t.find("raw["), std::string::npos);  // headers as a complete file has them
    // A file whose headers a complete file does not have gets nothing.
    image = base;
    // Section 8's header now names section 9. The file is long enough for the value, yet its place
    // can't be relied on, so the load is refused.
    poke(image, 271120, "\x09");
    EXPECT_FALSE(load("ra.group[2].comment = \"Two\"\n"));
    EXPECT_NE(errors.at(0).message.find("header"), std::string::npos);
}

// The dump of the short file states its length, and the load takes over that length as well as the
// values. Since both files start with the same 14584 bytes, the result must equal the short one
// exactly.
TEST_F(Edited, ADumpWithAnotherSizeResizesTheFile) {
    const Bytes short_file = Bytes(base.begin(), base.begin() + 14584);
    image = base;
    ASSERT_TRUE(load(dump_settings(short_file), {.may_cut = true}));
    EXPECT_EQ(image, short_file);
}

// ---- Checks ----------------------------------------------------------------------

FastEchoFacts all_known() {
    FastEchoFacts fe;
    fe.group_named.fill(true);
    fe.address_table = true;
    fe.address_used.fill(true);
    return fe;
}

// The facts are handed over rather than a null pointer, so the FastEcho checks run as well and
// must also find nothing.
TEST(Check, ASoundFileHasNoFindings) {
    const FastEchoFacts fe = all_known();
    EXPECT_TRUE(check_settings(every_record_file(), &fe).empty());
    EXPECT_TRUE(check_settings(new_config_image(), &fe).empty());
    // An older file that ends after section 6, 7 or 8 is sound too.
    for (std::size_t n : {14584u, 271120u, 667396u})
        EXPECT_TRUE(
            check_settings(Bytes(every_record_file().begin(), every_record_file().begin() + static_cast<long>(n)), &fe)
                .empty())
            << n;
}

struct FindingCase {
    const char* name;
    // Gets both the file and the facts, since a fault can lie in either; most cases change just
    // one of them.
    std::function<void(Bytes&, FastEchoFacts&)> spoil;
    // Compared in full: a key, a record, a section or the file's name.
    const char* where;
    const char* what;  // part of the finding
};

class Finds : public ::testing::TestWithParam<FindingCase> {};

TEST_P(Finds, EachKindOfFault) {
    Bytes f = every_record_file();
    // File and facts start without a finding, as the test above shows, so whatever is found comes
    // from spoil.
    FastEchoFacts fe = all_known();
    GetParam().spoil(f, fe);
    const std::vector<Finding> found = check_settings(f, &fe);
    bool hit = false;
    std::string all;
    // Gathers the findings as text too, so that a failure shows what was reported in place of the
    // expected one.
    for (const Finding& x : found) {
        all += x.where + ": " + x.what + "\n";
        hit = hit || (x.where == GetParam().where && x.what.find(GetParam().what) != std::string::npos);
    }
    EXPECT_TRUE(hit) << all;
    // Nothing else is found (an unnamed group is named once for each set of it).
    for (const Finding& x : found) EXPECT_NE(x.what.find(GetParam().what), std::string::npos) << all;
}

// How some numbers arise: zeroing the low byte of section 2's next header leaves 0x0100, or 256. A
// complete file has 777052 bytes, so 777060 is 8 too many. The sort order is read as signed, which
// makes 0xff -1. In the flags, bit 0x80 of the fourth byte is D8. Groups count from A at index 0,
// so index 2 is group C. The address 0x28 is 40, above the limit of 32.
INSTANTIATE_TEST_SUITE_P(
    Text, Finds,
    ::testing::Values(
        FindingCase{"header", [](Bytes& f, FastEchoFacts&) { poke(f, 271120, "\x09"); }, "section 8",
                    "names section 9"},
        FindingCase{"next_header", [](Bytes& f, FastEchoFacts&) { poke(f, 362 + 2, std::string(1, '\0')); },
                    "section 2", "next header at 256"},
        FindingCase{"cut_short", [](Bytes& f, FastEchoFacts&) { f.resize(300000); }, "MENDRIX.CFG",
                    "ends inside section 8"},
        FindingCase{"too_long", [](Bytes& f, FastEchoFacts&) { f.resize(777060); }, "MENDRIX.CFG", "8 bytes more"},
        FindingCase{"group_set_cleared", [](Bytes& f, FastEchoFacts&) { poke(f, group_set_at(7), "*star"); },
                    "ra.group[7]", "starts with \"*\""},
        FindingCase{"area_set_cleared", [](Bytes& f, FastEchoFacts&) { poke(f, area_set_at(8) + 105, "\x03"); },
                    "ra.area[8]", "description source is code 3"},
        FindingCase{"area_list_cleared", [](Bytes& f, FastEchoFacts&) { poke(f, list_at(9) + 450, "\xff"); },
                    "arealist[9]", "sort order is code -1"},
        FindingCase{"number_range", [](Bytes& f, FastEchoFacts&) { poke(f, kS3 + 1, "\x07"); }, "system.loglevel",
                    "7 is above 4"},
        FindingCase{"set_number_range", [](Bytes& f, FastEchoFacts&) { poke(f, group_set_at(2) + 86, "\x10\x27"); },
                    "wme.group[2].sec_goto", "10000 is above 9999"},
        FindingCase{"code_beyond_list", [](Bytes& f, FastEchoFacts&) { poke(f, group_set_at(2) + 275, "\x04"); },
                    "ra.group[2].users", "code 4 is beyond the list"},
        FindingCase{"text_too_long", [](Bytes& f, FastEchoFacts&) { poke(f, kS1 + 81, std::string(34, 'a')); },
                    "system.name", "34 characters"},
        FindingCase{"character_refused", [](Bytes& f, FastEchoFacts&) { poke(f, kS1 + 10, "A1"); },
                    "brisko.exclude_file", "\"1\""},
        FindingCase{"flag_both_ways", [](Bytes& f, FastEchoFacts&) { poke(f, area_set_at(3) + 64 + 3, "\x80"); },
                    "ra.area[3].read_flags", "D8 is both"},
        FindingCase{"unnamed_group", [](Bytes&, FastEchoFacts& fe) { fe.group_named[2] = false; },
                    "ra.group[2].valid_for_fe_groups", "group C has no name"},
        FindingCase{"aka_beyond_32", [](Bytes& f, FastEchoFacts&) { poke(f, kS5 + 6, "\x28"); }, "netmail.aka",
                    "beyond FastEcho's 32"},
        FindingCase{"aka_not_set", [](Bytes&, FastEchoFacts& fe) { fe.address_used[1] = false; }, "netmail.aka",
                    "address 1 is not set"},
        FindingCase{"no_address_table", [](Bytes&, FastEchoFacts& fe) { fe.address_table = false; }, "netmail.aka",
                    "no address table"}),
    [](const ::testing::TestParamInfo<FindingCase>& i) { return std::string(i.param.name); });

// With a null pointer in place of the facts, address 40 passes, although the aka_beyond_32 case
// reports the same byte. The file's own checks still run and find nothing.
TEST(Check, WithoutFastEchoItsChecksAreLeftOut) {
    Bytes f = every_record_file();
    poke(f, kS5 + 6, "\x28");
    EXPECT_TRUE(check_settings(f, nullptr).empty());
}

}  // namespace
}  // namespace mx
