// The array sections 7 to 9 (area lists, group sets, area sets) as their
// lists use them: finding the section (or adding it to an older file) and
// loading the records' names with the damaged ones zeroed.  No screen: what to tell the operator is returned.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "config/catalogue.h"

namespace mx::cfg {

struct ListSection {
    enum Status : uint8_t {
        Found,     // the section is there
        Appended,  // the file ended before it: the section has been added, all zero
        Refused,   // the file cannot be used
    };
    Status status = Refused;
    uint32_t records_start = 0;  // Found, Appended: the first record
    std::string why;             // Refused: the message for the operator, its last
                                 // line the full path of MENDRIX.CFG; empty when
                                 // the store has shown its own
};
// Section `number` (7, 8 or 9) for its list.  A missing section is appended
// at the end of the file (with any missing array section before it, so that
// every one lands at its fixed place).
ListSection open_list_section(uint8_t number);

// Reads the 255 records of `kind` from `records_start` in one read, zeroes
// in the file every one that the kind's record rule finds damaged
// (cfg::record_damaged, one write for all of them), and returns each
// record's name, "Unused" for an empty one.
std::vector<std::string> load_list_names(uint32_t records_start, const RecordKind& kind);

}  // namespace mx::cfg
