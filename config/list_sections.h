// The array sections 7 to 9 (area lists, group sets, area sets) as their
// lists use them: finding the section (or adding it to an older file), the
// rule that tells a damaged record, and loading the records' names with the
// damaged ones zeroed.  No screen: what to tell the operator is returned.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mx::cfg {

struct ListSection {
    enum Status : uint8_t {
        Found,      // the section is there
        Appended,   // the file ended before it: the section has been added, all zero
        Refused,    // the file cannot be used
    };
    Status status = Refused;
    uint32_t records_start = 0;   // Found, Appended: the first record
    std::string why;              // Refused: the message for the operator, its last
                                  // line the full path of MENDRIX.CFG; empty when
                                  // the store has shown its own
};
// Section `number` (7, 8 or 9) for its list.  A missing section is appended
// at the end of the file (with any missing array section before it, so that
// every one lands at its fixed place).
ListSection open_list_section(uint8_t number);

// What makes a stored record one that its list repairs by zeroing: a state
// that no entry of the list has (left by another program or a crash).  The
// record kinds differ only in these data.
struct DamageRule {
    uint16_t name_at = 0, name_size = 0;   // the name: NUL-terminated text
    bool overlong_name = false;            // damaged: a name longer than its field
    bool unused_any_case = false;          // damaged: "Unused" in any mix of case (else exactly)
    const char* first_chars = "";          // a name may start with these, ASCII letters,
                                           // digits and a blank (or be empty)
    struct Limit {
        uint16_t at;   // a code byte of the record
        uint8_t max;   // its largest value
    };
    std::array<Limit, 2> limits{};
    std::size_t limit_count = 0;
};
bool is_damaged(const uint8_t* record, std::size_t size, const DamageRule& rule);

// Reads the 255 records of `record_size` bytes from `records_start` in one
// read, zeroes in the file every one that `rule` finds damaged (one write for
// all of them), and returns each record's name, "Unused" for an empty one.
std::vector<std::string> load_list_names(uint32_t records_start, uint32_t record_size,
                                         const DamageRule& rule);

}  // namespace mx::cfg
