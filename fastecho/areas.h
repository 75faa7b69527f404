// FastEcho's area records, read from FASTECHO.CFG through fe_read
// (FE_READ_AREA): each record where the header puts it, stepped by the
// record length the header stores, and only the bytes the file holds.
//
// Fields of an area record, little-endian:
//
//   0   52  echo tag, NUL-terminated
//   52   2  board: 1 to 200 a message-base board, 0x4000 none; the bit
//           0x8000 marks a deleted area
//   54   2  conference number
//   56   2  read security        58  2  write security
//   60   1  AKA index
//   61   1  group index: 0 = A ... 25 = Z; later versions have more
//   62   2  flags: bits 0-3 storage, bits 4-7 area type
//   82  56  path
//   138 52  description
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mx::fe {

inline constexpr std::size_t kAreaFieldsEnd = 190;  // the last field read ends here
inline constexpr uint16_t kBoardNone = 0x4000;
inline constexpr uint16_t kBoardDeleted = 0x8000;

// Storage (flags bits 0 to 3) and area type (bits 4 to 7).
enum Storage : uint8_t { kHudson = 0, kMsg = 1, kSquish = 2, kJam = 3, kPassthrough = 7 };
enum AreaType : uint8_t { kEchomail = 0, kNetmail = 1, kLocal = 2, kBadmail = 3, kDupes = 4 };

struct Area {
    uint16_t number = 0;  // record number, from 0
    uint32_t held = 0;    // bytes of the record the file holds (at most the record length)
    // Texts in code page 437, up to their terminator and never past the
    // bytes held.  A number that lies (partly) past them reads as 0 and
    // its *_known() is false.
    std::string tag, path, description;
    uint16_t board = 0, conference = 0, read_security = 0, write_security = 0, flags = 0;
    uint8_t aka = 0, group = 0;

    bool holds(std::size_t end) const { return held >= end; }
    bool board_known() const { return holds(54); }
    bool group_known() const { return holds(62); }
    bool flags_known() const { return holds(64); }
    bool deleted() const { return board_known() && (board & kBoardDeleted) != 0; }
    // A group with a letter: known and below 26.
    bool lettered_group() const { return group_known() && group < 26; }
    uint8_t storage() const { return static_cast<uint8_t>(flags & 0x0F); }
    uint8_t type() const { return static_cast<uint8_t>(flags >> 4 & 0x0F); }
};

struct AreaTable {
    uint16_t claimed = 0;        // the header's area count
    uint16_t record_length = 0;  // the header's area record length
    uint64_t first_at = 0;       // where area record 0 starts
    // Every record of which the file holds at least one byte, in file
    // order; a record the file ends inside is the last one.
    std::vector<Area> areas;
    // What could not be read, one sentence each: records past the end of
    // the file, a record cut by it, records shorter than the fields.
    std::vector<std::string> cut;
    std::size_t deleted() const;
};

// Reads the area records within the caller's series of fe_read calls (the
// file is opened on demand; the caller ends the series with FE_CLOSE).
// False when the file cannot be opened.  Never reads past the file: a
// record that starts past its end ends the reading.
bool read_areas(const std::string& path, AreaTable& out);

}  // namespace mx::fe
