// What the sorter's I/O floors share: the record sizes, the ten output
// files, a whole read and a whole write.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <string>

namespace floors {

constexpr std::size_t kRecord = 172;
constexpr std::size_t kWorkSize[5] = {8, 64, 66, 8, 64};

// Creates the sorter's ten files in the current directory, work files 1 to
// 5 then result files 1 to 5, in `out`; false when one cannot be made.
inline bool open_outputs(int (&out)[10]) {
    for (int k = 0; k < 5; ++k) {
        const std::string k1 = std::to_string(k + 1);
        out[k] = ::open(("tolvar." + k1 + "$$").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        out[5 + k] = ::open(("tolvar.$$" + k1).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out[k] < 0 || out[5 + k] < 0) return false;
    }
    return true;
}

// Reads until `size` bytes or the end; -1 after an error.
inline ssize_t read_full(int fd, char* data, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0) return -1;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

inline bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace floors
