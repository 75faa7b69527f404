// Parallel I/O floor for the sorter: what the machine's cores can copy. Each
// thread takes one slice of "tolvar.in" in the current directory, reads it
// in parts with pread and writes, with pwrite, as many bytes as the sorter's ten
// output files hold for those records at the offsets they take there (a work
// record and a 4-byte reference per input record and work file). Nothing is
// sorted or converted: the input bytes stand in for the records.
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kRecord = 172;
constexpr std::size_t kWorkSize[5] = {8, 64, 66, 8, 64};
constexpr std::size_t kSliceRecords = 8192;

bool pwrite_all(int fd, const char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

std::size_t pread_full(int fd, char* data, std::size_t size, off_t offset) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, offset + static_cast<off_t>(got));
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

unsigned usable_cores() {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

int main() {
    const int in = ::open("tolvar.in", O_RDONLY);
    if (in < 0) return 0;
    struct stat st {};
    if (::fstat(in, &st) != 0) return 1;
    const std::size_t records = (static_cast<std::size_t>(st.st_size) + kRecord - 1) / kRecord;
    int out[10];
    for (int k = 0; k < 5; ++k) {
        out[k] = ::open(("tolvar." + std::to_string(k + 1) + "$$").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        out[5 + k] = ::open(("tolvar.$$" + std::to_string(k + 1)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out[k] < 0 || out[5 + k] < 0) return 1;
    }
    std::atomic<bool> failed{false};
    const unsigned cores = usable_cores();
    // Thread t copies records [t * records / cores, (t + 1) * records / cores).
    auto work = [&](unsigned t) {
        std::vector<char> buffer(kSliceRecords * kRecord);
        const std::size_t end = (t + 1) * records / cores;
        for (std::size_t first = t * records / cores; first < end; first += kSliceRecords) {
            const std::size_t count = std::min(kSliceRecords, end - first);
            pread_full(in, buffer.data(), count * kRecord, static_cast<off_t>(first * kRecord));
            for (int k = 0; k < 5; ++k) {
                if (!pwrite_all(out[k], buffer.data(), count * kWorkSize[k],
                                static_cast<off_t>(first * kWorkSize[k])) ||
                    !pwrite_all(out[5 + k], buffer.data(), count * 4, static_cast<off_t>(first * 4))) {
                    failed = true;
                    return;
                }
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < cores; ++t) threads.emplace_back(work, t);
    for (std::thread& t : threads) t.join();
    for (int fd : out) ::close(fd);
    ::close(in);
    return failed ? 1 : 0;
}
