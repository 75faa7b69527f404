#include "fastecho/fastecho.h"

#include <sys/types.h>

#include <cstdio>
#include <cstring>

#include "platform/hostfs.h"

namespace mx::fe {

std::string fastecho_path;
std::array<uint8_t, kHeaderSize> fe_header{};
std::array<uint8_t, 32 * 42> fe_aka_table{};
std::array<uint8_t, 20 * 62> fe_origin_table{};
std::array<uint8_t, kGroupCount * kGroupNameSize> fe_group_names{};
std::vector<uint8_t> fe_node_record;
std::vector<uint8_t> fe_area_record;

namespace {

// Header fields (offsets into fe_header).
constexpr std::size_t kRevisionAt = 0;
constexpr std::size_t kNodeCountAt = 6;
constexpr std::size_t kAreaCountAt = 8;
constexpr std::size_t kMailerAt = 3818;
constexpr std::size_t kAreaLengthAt = 4630;
constexpr std::size_t kNodeLengthAt = 4638;
constexpr std::size_t kExtensionLengthAt = 4640;

constexpr std::size_t kBlockHeaderSize = 6;
constexpr uint16_t kAkaType = 7, kOriginType = 8, kGroupType = 12;

std::FILE* g_file = nullptr;

uint16_t header_u16(std::size_t at) {
    static_assert(kExtensionLengthAt + 4 <= kHeaderSize);
    return static_cast<uint16_t>(fe_header[at] | fe_header[at + 1] << 8);
}
uint32_t header_u32(std::size_t at) {
    return static_cast<uint32_t>(header_u16(at)) | static_cast<uint32_t>(header_u16(at + 2)) << 16;
}
uint16_t area_length() { return header_u16(kAreaLengthAt); }
uint16_t node_length() { return header_u16(kNodeLengthAt); }
uint32_t extension_length() { return header_u32(kExtensionLengthAt); }

// Reads `n` bytes at `pos` into `dst`.  Whatever the file does not hold
// there reads as zero; returns the number of bytes actually read.  Positions
// are 64-bit: the sums of the layout never wrap around.
std::size_t read_at(uint64_t pos, uint8_t* dst, std::size_t n) {
    if (n == 0) return 0;
    std::memset(dst, 0, n);
    if (pos > static_cast<uint64_t>(INT64_MAX)) return 0;
    if (fseeko(g_file, static_cast<off_t>(pos), SEEK_SET) != 0) return 0;
    return std::fread(dst, 1, n, g_file);
}

// Every group name stays a string inside its 36 bytes, whatever the file held.
void terminate_group_names() {
    for (std::size_t i = 0; i < kGroupCount; ++i) fe_group_names[i * kGroupNameSize + kGroupNameSize - 1] = 0;
}

uint8_t read_extension(uint16_t wanted) {
    uint8_t result = FE_NOT_FOUND;
    uint64_t pos = kHeaderSize;
    const uint64_t end = kHeaderSize + static_cast<uint64_t>(extension_length());
    while (pos < end) {
        uint8_t head[kBlockHeaderSize];
        // A file shorter than its header claims ends the scan.
        if (read_at(pos, head, sizeof head) != sizeof head) break;
        const uint16_t type = static_cast<uint16_t>(head[0] | head[1] << 8);
        const uint32_t length = static_cast<uint32_t>(head[2]) | static_cast<uint32_t>(head[3]) << 8 |
                                static_cast<uint32_t>(head[4]) << 16 | static_cast<uint32_t>(head[5]) << 24;
        if (type == wanted) {
            result = FE_OK;
            const uint64_t data = pos + kBlockHeaderSize;
            if (type == kAkaType) read_at(data, fe_aka_table.data(), fe_aka_table.size());
            if (type == kOriginType) read_at(data, fe_origin_table.data(), fe_origin_table.size());
            if (type == kGroupType) {
                read_at(data, fe_group_names.data(), fe_group_names.size());
                terminate_group_names();
            }
        }
        pos += kBlockHeaderSize + static_cast<uint64_t>(length);
    }
    return result;
}

}  // namespace

uint16_t revision() { return header_u16(kRevisionAt); }
uint16_t node_count() { return header_u16(kNodeCountAt); }
uint16_t area_count() { return header_u16(kAreaCountAt); }
uint16_t mailer_bits() { return header_u16(kMailerAt); }

char* group_name(std::size_t i) {
    static char empty[1] = {0};
    if (i >= kGroupCount) return empty;
    return reinterpret_cast<char*>(fe_group_names.data() + i * kGroupNameSize);
}

// FASTECHO.CFG is only ever read, so it is opened for reading: a read-only
// file is read like any other.
uint8_t fe_read(const std::string& path, uint8_t command, uint16_t index) {
    if (!g_file) {
        g_file = hostfs::open(path, "rb");
        if (!g_file) return FE_FAILED;
        read_at(0, fe_header.data(), fe_header.size());
    }
    switch (command) {
    case FE_READ_NODE: {
        if (index >= node_count()) return FE_FAILED;
        const uint64_t pos = kHeaderSize + static_cast<uint64_t>(extension_length()) +
                             static_cast<uint64_t>(index) * node_length();
        fe_node_record.assign(node_length(), 0);
        read_at(pos, fe_node_record.data(), fe_node_record.size());
        return FE_OK;
    }
    case FE_READ_AREA: {
        if (index >= area_count()) return FE_FAILED;
        const uint64_t pos = kHeaderSize + static_cast<uint64_t>(extension_length()) +
                             static_cast<uint64_t>(node_count()) * node_length() +
                             static_cast<uint64_t>(index) * area_length();
        fe_area_record.assign(area_length(), 0);
        read_at(pos, fe_area_record.data(), fe_area_record.size());
        return FE_OK;
    }
    case FE_READ_EXTENSION: return read_extension(index);
    case FE_OPEN: return FE_OK;
    case FE_CLOSE:
        std::fclose(g_file);
        g_file = nullptr;
        return FE_OK;
    default: return FE_BAD_COMMAND;
    }
}

bool check_fe_revision() {
    fe_read(fastecho_path, FE_OPEN, 0);
    fe_read(fastecho_path, FE_READ_EXTENSION, kGroupType);
    fe_read(fastecho_path, FE_CLOSE, 0);
    if (revision() == 6) return true;
    std::printf("\n\n\a Wrong revision of FASTECHO.CFG, must be 6, not %d\n\n",
                static_cast<int>(static_cast<int16_t>(revision())));
    std::fflush(stdout);
    return false;
}

}  // namespace mx::fe
