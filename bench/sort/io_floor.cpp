// I/O floor for the sorter: reads "tolvar.in" in the current directory once
// and writes as many bytes as the sorter's ten output files hold (a work
// record and a 4-byte reference per input record and work file), without
// sorting or converting anything. Single-threaded, large buffers.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRecord = 172;
constexpr std::size_t kWorkSize[5] = {8, 64, 66, 8, 64};

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main() {
    const int in = ::open("tolvar.in", O_RDONLY);
    if (in < 0) return 0;
    int out[10];
    for (int k = 0; k < 5; ++k) {
        const std::string k1 = std::to_string(k + 1);
        out[k] = ::open(std::string("tolvar.").append(k1).append("$$").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        out[5 + k] = ::open(std::string("tolvar.$$").append(k1).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out[k] < 0 || out[5 + k] < 0) return 1;
    }
    std::vector<char> buffer(8192 * kRecord);
    for (;;) {
        std::size_t got = 0;
        while (got < buffer.size()) {
            const ssize_t n = ::read(in, buffer.data() + got, buffer.size() - got);
            if (n < 0) return 1;
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got == 0) break;
        const std::size_t records = (got + kRecord - 1) / kRecord;
        // The input bytes stand in for the records; sizes are what matter.
        for (int k = 0; k < 5; ++k) {
            if (!write_all(out[k], buffer.data(), records * kWorkSize[k])) return 1;
            if (!write_all(out[5 + k], buffer.data(), records * 4)) return 1;
        }
        if (got < buffer.size()) break;
    }
    for (int fd : out) ::close(fd);
    ::close(in);
    return 0;
}
