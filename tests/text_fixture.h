// MENDRIX.CFG images for the tests of its text form: a file with every
// record in use, made by a load of settings, and byte pokes for the rest.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/settings_text.h"

namespace mx::test {

// Settings for every record of sections 6 to 9, each with values of its
// own (names, numbers, options, flags, groups).
inline std::string every_record_text() {
    // The four backslashes in the source are two in the text, where a backslash within quotes is
    // itself escaped.
    std::string t =
        "system.name = \"Ann Sysop\"\nsystem.logname = \"C:\\\\LOG\\\\T.LOG\"\nsystem.loglevel = 2\n"
        "brisko.days_before_notify = \"30\"\nbrisko.days_before_areafix = \"60\"\n"
        "brisko.exclude = \"CZ\"\nnetmail.area = \"REPORTS\"\nnetmail.aka = 1\n"
        "file.format_marker = Y\nmailer.free_board_name = \"Unused\"\n";
    // Adds the value as it stands, so text values must arrive already quoted.
    auto line = [&t](const std::string& key, const std::string& value) { t += key + " = " + value + "\n"; };
    // Only puts quotes around the text; it escapes nothing, so callers pass plain letters and
    // digits.
    auto quoted = [](const std::string& s) {
        std::string q(1, '"');
        q += s;
        q += '"';
        return q;
    };
    for (int i = 1; i <= 255; ++i) {
        const std::string n = std::to_string(i);
        // Two letters with different cycles, so neighbouring records differ: 30 gives "EC" (30 %
        // 26 = 4, 30 % 7 = 2). They can coincide, as in "BB" for 1.
        const std::string letters = std::string(1, static_cast<char>('A' + i % 26)) + static_cast<char>('A' + i % 7);
        line("mailer.board[" + n + "].name", "\"BOARD." + n + "\"");
        line("mailer.board[" + n + "].users", i % 2 ? "\"X-X-------\"" : "\"---------X\"");
        const std::string l = "arealist[" + n + "].";
        line(l + "comment", "\"List " + n + "\"");
        line(l + "path_name", "\"C:\\\\LISTS\\\\L" + n + ".TXT\"");
        line(l + "listformat", "\"%t %d \\\"" + n + "\\\"\"");
        line(l + "sort_by", std::to_string(i % 6));
        line(l + "include_groups", quoted(letters));
        // 257 puts the record number in both bytes of a 16-bit value; 255 * 257 = 65535 is the
        // largest it can hold.
        line(l + "max_rsec", std::to_string(i * 257));
        line(l + "jam", i % 3 ? "Y" : "N");
        // Group and area sets share most settings, so one pass writes both; only the name key
        // differs, and the groups get extra lines below.
        for (const char* kind : {"group", "area"}) {
            const std::string s = std::string("ra.") + kind + "[" + n + "].";
            const bool group = kind[0] == 'g';
            std::string name = group ? "\"Set " : "\"AREA.";
            // The opening quote is already in `name`; this adds the number and the closing one.
            name.append(n).push_back('"');
            line(s + (group ? "comment" : "areatag"), name);
            line(s + "read_security", std::to_string(i * 250));
            line(s + "read_flags",
                 i % 2 ? "\"XO------ -------- -------- -------X\"" : "\"-------- X------- -------- --------\"");
            line(s + "status", std::to_string(i % 5));
            line(s + "users", std::to_string(i % 4));
            line(s + "days_old", std::to_string(i));
            line(s + "echoinfo", i % 2 ? "Y" : "N");
            line(std::string("sbbs.") + kind + "[" + n + "].allow_taglines", i % 3 ? "Y" : "N");
            line(std::string("sbbs.") + kind + "[" + n + "].group", quoted(letters.substr(0, 1)));
            line(std::string("pb.") + kind + "[" + n + "].sysop", quoted("Sysop " + n));
            if (group) {
                line(s + "valid_for_fe_groups", quoted(letters));
                line("wme.group[" + n + "].flags_goto", "\"A-C-----------------------1----6\"");
                line("wme.group[" + n + "].alias_file", "\"ALIAS" + n + ".TXT\"");
            }
        }
    }
    return t;
}

// Failure is reported with EXPECT because a fatal assertion cannot be used in a function that
// returns a value. The image is then returned anyway, so a test may fail again later on its
// contents.
inline std::vector<uint8_t> load_onto_new(const std::string& text) {
    std::vector<uint8_t> f = cfg::new_config_image();
    std::vector<cfg::TextError> errors;
    EXPECT_TRUE(cfg::load_settings(text, f, errors))
        << (errors.empty() ? "" : errors[0].key + ": " + errors[0].message);
    return f;
}

// Built once per test process and shared as const; a test that wants to change bytes takes a copy
// first.
inline const std::vector<uint8_t>& every_record_file() {
    static const std::vector<uint8_t> f = load_onto_new(every_record_text());
    return f;
}

// Places of a complete file.
inline constexpr uint32_t kS1 = 6, kS3 = 410, kS4 = 696, kS5 = 741, kBoards = 814, kLists = 14590, kGroups = 271126,
                          kAreas = 667402;
// Record numbers start at 1, as in the text keys, and are not range-checked. The last board ends
// at 814 + 255 * 54 = 14584, and the 6 bytes up to kLists are the next section's header.
inline uint32_t board_at(int i) { return kBoards + static_cast<uint32_t>(i - 1) * 54; }
inline uint32_t list_at(int i) { return kLists + static_cast<uint32_t>(i - 1) * 1006; }
// For example, set 7 starts at 271126 + 6 * 1554 = 280450.
inline uint32_t group_set_at(int i) { return kGroups + static_cast<uint32_t>(i - 1) * 1554; }
inline uint32_t area_set_at(int i) { return kAreas + static_cast<uint32_t>(i - 1) * 430; }

// Overwrites in place and adds no terminator, so a shorter text leaves the tail of the old one. A
// write past the end throws instead of growing the file.
inline void poke(std::vector<uint8_t>& f, uint32_t at, const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) f.at(at + i) = static_cast<uint8_t>(bytes[i]);
}

}  // namespace mx::test
