// I/O floor of a sort with bounded memory: what the single-threaded floor
// does, plus parking every work record once in a temporary file and reading
// it back, as a sort must when the records do not fit in its memory.
//
// Reads "tolvar.in" in the current directory once. Each record's five work
// records are parked in their most compact plain form: the 8-byte ones as
// they are, the text ones as a length byte, the text without its trailing
// spaces and the 4-byte reference. They go to an anonymous file in the
// current directory in 16 KiB writes; then that file is read back in
// 64 KiB reads (each MiB's pages dropped once read), and the bytes of the
// ten output files are written alongside, as many as the sorter's files
// hold. Nothing is sorted, and the numbers are not converted.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "floor_files.h"

namespace {

using namespace floors;

constexpr std::size_t kPark = 16 << 10;
constexpr std::size_t kRead = 64 << 10;
constexpr std::size_t kDrop = 1 << 20;

// Eight bytes at a time from the end, as a sort would find them.
std::size_t text_length(const char* text) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020;
    std::size_t n = 60;
    while (n >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text + n - 8, 8);
        word ^= kSpaces;  // little-endian: the last byte is the top one
        if (word != 0) return n - static_cast<std::size_t>(__builtin_clzll(word) / 8);
        n -= 8;
    }
    while (n > 0 && text[n - 1] == ' ') --n;
    return n;
}

// Appends a text work record's parked form: length, text, reference.
char* park_text(char* out, const char* text, const char* reference) {
    const std::size_t n = text_length(text);
    *out++ = static_cast<char>(n);
    std::memcpy(out, text, n);
    std::memcpy(out + n, reference, 4);
    return out + n + 4;
}

int temporary_file() {
    const int fd = ::open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    char name[] = "./parked.XXXXXX";
    const int named = ::mkstemp(name);
    if (named >= 0) ::unlink(name);
    return named;
}

}  // namespace

int main() {
    const int in = ::open("tolvar.in", O_RDONLY);
    if (in < 0) return 0;
    int out[10];
    if (!open_outputs(out)) return 1;
    const int parked = temporary_file();
    if (parked < 0) return 1;

    // Parking: every work record once.
    std::vector<char> buffer(8192 * kRecord);
    std::vector<char> park(kPark + 5 * (kRecord + 8));
    std::size_t used = 0;
    std::uint64_t parked_bytes = 0;
    std::uint64_t records = 0;
    for (;;) {
        const ssize_t n = read_full(in, buffer.data(), buffer.size());
        if (n < 0) return 1;
        const auto got = static_cast<std::size_t>(n);
        if (got == 0) break;
        const std::size_t count = (got + kRecord - 1) / kRecord;
        if (count * kRecord > got) std::memset(buffer.data() + got, ' ', count * kRecord - got);
        for (std::size_t i = 0; i < count; ++i) {
            const char* r = buffer.data() + i * kRecord;
            char* p = park.data() + used;
            std::memcpy(p, r + 16, 4);  // field A's place, then the reference
            std::memcpy(p + 4, r + 168, 4);
            p = park_text(p + 8, r + 24, r + 168);
            *p++ = r[84];
            *p++ = r[85];
            p = park_text(p, r + 24, r + 168);
            std::memcpy(p, r + 88, 4);
            std::memcpy(p + 4, r + 168, 4);
            p = park_text(p + 8, r + 96, r + 168);
            used = static_cast<std::size_t>(p - park.data());
            if (used >= kPark) {
                if (!write_all(parked, park.data(), used)) return 1;
                parked_bytes += used;
                used = 0;
            }
        }
        records += count;
        if (got < buffer.size()) break;
    }
    if (used > 0 && !write_all(parked, park.data(), used)) return 1;
    parked_bytes += used;
    ::close(in);

    // Reading back, and the ten files' bytes written in step with it.
    std::uint64_t left[10];
    for (int k = 0; k < 5; ++k) {
        left[k] = records * kWorkSize[k];
        left[5 + k] = records * 4;
    }
    std::vector<char> piece(kRead);
    std::vector<char> filler(256 << 10, 'x');
    std::uint64_t read_bytes = 0;
    std::uint64_t dropped = 0;
    while (read_bytes < parked_bytes) {
        const ssize_t n = ::pread(parked, piece.data(), piece.size(), static_cast<off_t>(read_bytes));
        if (n <= 0) return 1;
        read_bytes += static_cast<std::uint64_t>(n);
        if (read_bytes - dropped >= kDrop || read_bytes == parked_bytes) {
            ::fallocate(parked, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(dropped),
                        static_cast<off_t>(read_bytes - dropped));
            dropped = read_bytes;
        }
        // Each file's share of what has been read so far, in whole fillers.
        for (int f = 0; f < 10; ++f) {
            const std::uint64_t total = f < 5 ? records * kWorkSize[f] : records * 4;
            const std::uint64_t due = read_bytes == parked_bytes ? total : total * read_bytes / parked_bytes;
            while (total - left[f] + filler.size() <= due || (read_bytes == parked_bytes && left[f] > 0)) {
                const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(filler.size(), left[f]));
                if (!write_all(out[f], filler.data(), size)) return 1;
                left[f] -= size;
            }
        }
    }
    for (int fd : out) ::close(fd);
    ::close(parked);
    return 0;
}
