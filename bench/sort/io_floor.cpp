// I/O floor for the sorter: reads "tolvar.in" in the current directory once
// and writes as many bytes as the sorter's ten output files hold (a work
// record and a 4-byte reference per input record and work file), without
// sorting or converting anything. Single-threaded, large buffers.
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "floor_files.h"

using namespace floors;

int main() {
    const int in = ::open("tolvar.in", O_RDONLY);
    if (in < 0) return 0;
    int out[10];
    if (!open_outputs(out)) return 1;
    std::vector<char> buffer(8192 * kRecord);
    for (;;) {
        const ssize_t n = read_full(in, buffer.data(), buffer.size());
        if (n < 0) return 1;
        const auto got = static_cast<std::size_t>(n);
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
