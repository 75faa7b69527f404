// Reads a MENDRIX.CFG-sized file many times: with hostfs::read_all (one
// buffer sized from the file) or, as the baseline, the loop it replaced
// (64 KB reads appended to a growing vector).
//   read_all_bench FILE COUNT [baseline]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/hostfs.h"

namespace {

bool growing_read(const char* path, std::vector<uint8_t>& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    out.clear();
    uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int count = std::atoi(argv[2]);
    const bool baseline = argc > 3 && std::strcmp(argv[3], "baseline") == 0;
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> bytes;  // a fresh image each time, as the store reads it
        const bool ok = baseline ? growing_read(argv[1], bytes) : mx::hostfs::read_all(argv[1], bytes);
        if (!ok) return 1;
        total += bytes.size();
    }
    std::printf("%zu\n", total);
    return 0;
}
