#include "fastecho/fastecho.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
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
std::size_t fe_area_record_held = 0;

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

// The open file: read through one window of bytes, so that a scan over
// many small blocks costs few system calls.
struct OpenFile {
    std::FILE* file = nullptr;
    int fd = -1;
    uint64_t size = 0;  // size when opened; nothing past it is read
    std::vector<uint8_t> window;
    uint64_t window_at = 0;
};
OpenFile g_open;
constexpr std::size_t kWindowSize = 64 * 1024;

bool is_open() { return g_open.file != nullptr; }

bool open_file(const std::string& path) {
    g_open.file = hostfs::open(path, "rb");
    if (!g_open.file) return false;
    g_open.fd = ::fileno(g_open.file);
    struct stat st;
    g_open.size = ::fstat(g_open.fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
    g_open.window.clear();
    return true;
}

void close_file() {
    if (g_open.file) std::fclose(g_open.file);
    g_open = OpenFile{};
}

// Reads up to `n` bytes at `pos` with pread (the position is the caller's,
// not the file's); returns how many arrived.
std::size_t pread_at(uint64_t pos, uint8_t* dst, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(g_open.fd, dst + got, n - got, static_cast<off_t>(pos + got));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// Reads `n` bytes at `pos` into `dst`.  Whatever the file does not hold
// there reads as zero; returns the number of bytes actually read.  Positions
// are 64-bit: the sums of the layout never wrap around.
std::size_t read_at(uint64_t pos, uint8_t* dst, std::size_t n) {
    if (n == 0) return 0;
    std::memset(dst, 0, n);
    if (pos >= g_open.size) return 0;
    n = static_cast<std::size_t>(std::min<uint64_t>(n, g_open.size - pos));
    if (n > kWindowSize) return pread_at(pos, dst, n);
    auto& w = g_open.window;
    if (pos < g_open.window_at || pos + n > g_open.window_at + w.size()) {
        w.resize(kWindowSize);
        w.resize(pread_at(pos, w.data(), w.size()));
        g_open.window_at = pos;
    }
    const uint64_t off = pos - g_open.window_at;
    if (off >= w.size()) return 0;  // the file has shrunk since it was opened
    const std::size_t have = static_cast<std::size_t>(std::min<uint64_t>(n, w.size() - off));
    std::memcpy(dst, w.data() + off, have);
    return have;
}

// First byte at or after `pos` (and before `end`) that is not zero; `end`
// when there is none.  Holes of a sparse file are passed over without
// reading them.
uint64_t end_of_zeros(uint64_t pos, uint64_t end) {
    while (pos < end) {
        off_t data = ::lseek(g_open.fd, static_cast<off_t>(pos), SEEK_DATA);
        if (data < 0 && errno == ENXIO) return end;    // only a hole follows
        if (data < 0) data = static_cast<off_t>(pos);  // no hole information: read on
        if (static_cast<uint64_t>(data) >= end) return end;
        pos = static_cast<uint64_t>(data);
        uint8_t chunk[4096];
        const std::size_t n =
            read_at(pos, chunk, static_cast<std::size_t>(std::min<uint64_t>(sizeof chunk, end - pos)));
        if (n == 0) return end;
        for (std::size_t i = 0; i < n; ++i)
            if (chunk[i] != 0) return pos + i;
        pos += n;
    }
    return end;
}

// Every group name stays a string inside its 36 bytes, whatever the file held.
void terminate_group_names() {
    for (std::size_t i = 0; i < kGroupCount; ++i) fe_group_names[i * kGroupNameSize + kGroupNameSize - 1] = 0;
}

// A table holds what its block holds: the block's data as far as it reaches
// inside the extension area, at most the table's size; the entries beyond
// stay empty.  A later block of the same type replaces the table.
template <std::size_t N>
void read_table(std::array<uint8_t, N>& table, uint64_t data, uint32_t length, uint64_t end) {
    table.fill(0);
    const uint64_t room = data < end ? end - data : 0;
    read_at(data, table.data(), static_cast<std::size_t>(std::min<uint64_t>({N, length, room})));
}

// Walks the blocks of the extension area.  The walk ends where the area
// ends or the file does, whichever comes first, so a length far beyond the
// file is never walked; a run of zero bytes (a hole, or empty blocks of
// type 0) is passed in one step.
uint8_t read_extension(uint16_t wanted) {
    uint8_t result = FE_NOT_FOUND;
    uint64_t pos = kHeaderSize;
    const uint64_t end = std::min<uint64_t>(kHeaderSize + static_cast<uint64_t>(extension_length()), g_open.size);
    while (pos + kBlockHeaderSize <= end) {
        uint8_t head[kBlockHeaderSize];
        read_at(pos, head, sizeof head);
        const uint16_t type = static_cast<uint16_t>(head[0] | head[1] << 8);
        const uint32_t length = static_cast<uint32_t>(head[2]) | static_cast<uint32_t>(head[3]) << 8 |
                                static_cast<uint32_t>(head[4]) << 16 | static_cast<uint32_t>(head[5]) << 24;
        if (type == 0 && length == 0) {
            // Empty blocks of type 0 one after another, as far as the zeros go.
            const uint64_t zeros = end_of_zeros(pos, end);
            if (wanted == 0) result = FE_OK;
            pos += std::max<uint64_t>(1, (zeros - pos) / kBlockHeaderSize) * kBlockHeaderSize;
            continue;
        }
        if (type == wanted) {
            result = FE_OK;
            const uint64_t data = pos + kBlockHeaderSize;
            if (type == kAkaType) read_table(fe_aka_table, data, length, end);
            if (type == kOriginType) read_table(fe_origin_table, data, length, end);
            if (type == kGroupType) {
                read_table(fe_group_names, data, length, end);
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
uint16_t area_record_length() { return area_length(); }
uint64_t area_records_at() {
    return kHeaderSize + static_cast<uint64_t>(extension_length()) +
           static_cast<uint64_t>(node_count()) * node_length();
}

char* group_name(std::size_t i) {
    static char empty[1] = {0};
    if (i >= kGroupCount) return empty;
    return reinterpret_cast<char*>(fe_group_names.data() + i * kGroupNameSize);
}

// FASTECHO.CFG is only ever read, so it is opened for reading: a read-only
// file is read like any other.
uint8_t fe_read(const std::string& path, uint8_t command, uint16_t index) {
    if (!is_open()) {
        if (!open_file(path)) return FE_FAILED;
        read_at(0, fe_header.data(), fe_header.size());
    }
    switch (command) {
    case FE_READ_NODE: {
        if (index >= node_count()) return FE_FAILED;
        const uint64_t pos =
            kHeaderSize + static_cast<uint64_t>(extension_length()) + static_cast<uint64_t>(index) * node_length();
        fe_node_record.assign(node_length(), 0);
        read_at(pos, fe_node_record.data(), fe_node_record.size());
        return FE_OK;
    }
    case FE_READ_AREA: {
        if (index >= area_count()) return FE_FAILED;
        const uint64_t pos = area_records_at() + static_cast<uint64_t>(index) * area_length();
        fe_area_record.assign(area_length(), 0);
        fe_area_record_held = read_at(pos, fe_area_record.data(), fe_area_record.size());
        return FE_OK;
    }
    case FE_READ_EXTENSION: return read_extension(index);
    case FE_OPEN: return FE_OK;
    case FE_CLOSE: close_file(); return FE_OK;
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
