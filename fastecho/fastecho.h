// Reader of FastEcho's FASTECHO.CFG: the header, node and area records and
// the extension tables.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mx::fe {

enum Command : uint8_t {
    FE_READ_NODE = 1,
    FE_READ_AREA = 2,
    FE_READ_EXTENSION = 9,
    FE_OPEN = 98,
    FE_CLOSE = 99,
};
enum Result : uint8_t { FE_OK = 0, FE_FAILED = 1, FE_BAD_COMMAND = 2, FE_NOT_FOUND = 3 };

inline constexpr std::size_t kHeaderSize = 4644;
inline constexpr std::size_t kGroupNameSize = 36;
inline constexpr std::size_t kGroupCount = 26;
// Extension block types (the index of FE_READ_EXTENSION): the address
// table, the origin lines, the group names.
inline constexpr uint16_t kAkaType = 7, kOriginType = 8, kGroupType = 12;

// Where FASTECHO.CFG is (DOS style; opened through the host-path mapping),
// set at start-up before the revision check.
extern std::string fastecho_path;

extern std::array<uint8_t, kHeaderSize> fe_header;
extern std::array<uint8_t, 32 * 42> fe_aka_table;
extern std::array<uint8_t, 20 * 62> fe_origin_table;
extern std::array<uint8_t, kGroupCount * kGroupNameSize> fe_group_names;
extern std::vector<uint8_t> fe_node_record;
extern std::vector<uint8_t> fe_area_record;
// How many bytes of fe_area_record the last FE_READ_AREA found in the file;
// the rest of the record reads as zero.
extern std::size_t fe_area_record_held;

uint8_t fe_read(const std::string& path, uint8_t command, uint16_t index);

// Header fields.
uint16_t revision();
uint16_t node_count();
uint16_t area_count();
uint16_t mailer_bits();  // bit 0 FrontDoor, bit 1 InterMail
uint16_t area_record_length();
// Where area record 0 starts: after the header, the extension area and the
// node records (64-bit: the sum never wraps).
uint64_t area_records_at();

// Name of group i (0 = A) as a NUL-terminated string inside fe_group_names
// (always terminated within its 36 bytes).
char* group_name(std::size_t i);

// Runs the start-up check; returns true when the revision is 6.  On another
// revision it prints the message to standard output and the caller ends the
// program with exit code 99.
bool check_fe_revision();

}  // namespace mx::fe
