// sort on a "tolvar.in" made of the fuzz input, checked against a model
// of the five orders written straight from the record layout: the work
// files must hold the distinct work records in ascending byte order and the
// result files their references, a short last record padded with spaces.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "records.h"
#include "sorter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    std::abort();
}
#define CHECK(c)            \
    do {                    \
        if (!(c)) fail(#c); \
    } while (0)

// Plain reads, no stdio: the files are small and a run reads ten of them.
Bytes slurp(const char* name) {
    Bytes out;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    std::uint8_t buf[16384];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + n);
    ::close(fd);
    return out;
}

// Value of a decimal field: low four bits of each character, negative when
// the last character is below '0' or 0xB0 and above.
std::uint32_t field_value(const std::uint8_t* p, std::size_t n) {
    std::int64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = v * 10 + (p[i] & 0x0F);
    if (p[n - 1] < 0x30 || p[n - 1] >= 0xB0) v = -v;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}
void le(Bytes& out, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes model_record(int file, const std::uint8_t* r) {
    Bytes w;
    const std::uint32_t ref = field_value(r + 164, 8);
    switch (file) {
    case 0: le(w, field_value(r + 16, 8), 4); break;
    case 1: w.assign(r + 24, r + 84); break;
    case 2:
        le(w, field_value(r + 84, 4), 2);
        w.insert(w.end(), r + 24, r + 84);
        break;
    case 3: le(w, field_value(r + 88, 8), 4); break;
    default: w.assign(r + 96, r + 156); break;
    }
    le(w, ref, 4);
    return w;
}

std::string& scratch() {
    static std::string dir;
    return dir;
}

// The scratch directory goes when the fuzzer ends.
void remove_scratch() {
    std::error_code ec;
    std::filesystem::remove_all(scratch(), ec);
}

}  // namespace

// The run's directory, inside MENDRIX_FUZZ_SCRATCH when that is set
// (fuzz/run_target.sh removes it after the run).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* named = std::getenv("MENDRIX_FUZZ_SCRATCH");
    const char* base = named && *named ? named : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    scratch() = std::string(base) + "/sort-fuzz-XXXXXX";
    if (!mkdtemp(scratch().data()) || chdir(scratch().c_str()) != 0) fail("no scratch directory");
    std::atexit(remove_scratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 172 * 64) return -1;  // keep runs short; order needs few records
    const int in = ::open("tolvar.in", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || (size && ::write(in, data, size) != static_cast<ssize_t>(size))) fail("cannot write tolvar.in");
    ::close(in);

    // The conversions on their own, on every record.
    std::vector<std::array<std::uint8_t, 172>> records;
    for (std::size_t at = 0; at < size; at += 172) {
        std::array<std::uint8_t, 172> r;
        r.fill(' ');
        std::memcpy(r.data(), data + at, std::min<std::size_t>(172, size - at));
        records.push_back(r);
        for (int k = 0; k < mx::sort::kWorkFileCount; ++k) {
            std::uint8_t out[mx::sort::kMaxWorkRecordSize];
            mx::sort::make_work_record(k, r.data(), out);
            const Bytes want = model_record(k, r.data());
            CHECK(want.size() == mx::sort::kWorkRecordSize[k]);
            CHECK(std::memcmp(out, want.data(), want.size()) == 0);
        }
    }

    CHECK(mx::sort::run_sort() == 0);
    static const char* const work[] = {"tolvar.1$$", "tolvar.2$$", "tolvar.3$$", "tolvar.4$$", "tolvar.5$$"};
    static const char* const result[] = {"tolvar.$$1", "tolvar.$$2", "tolvar.$$3", "tolvar.$$4", "tolvar.$$5"};
    for (int k = 0; k < mx::sort::kWorkFileCount; ++k) {
        std::set<Bytes> model;
        for (const auto& r : records) model.insert(model_record(k, r.data()));
        Bytes want_work, want_result;
        for (const Bytes& w : model) {
            want_work.insert(want_work.end(), w.begin(), w.end());
            want_result.insert(want_result.end(), w.end() - 4, w.end());
        }
        CHECK(slurp(result[k]) == want_result);
        // The work files hold the distinct records in key order, plainly.
        CHECK(slurp(work[k]) == want_work);
    }
    return 0;
}
