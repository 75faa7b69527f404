// FASTECHO.CFG through the reader: the revision check with the group names,
// every command code, the extension tables and node and area records
// (the first ones and the last one the header counts).  The group names
// must be what a plain walk over the bytes finds: each table holds only
// what its block holds inside the extension area and the file.
#include <fcntl.h>

#include <algorithm>

#include "fastecho/fastecho.h"
#include "fuzz/fuzz_support.h"

using namespace mx;

namespace {

uint32_t le(const uint8_t* data, std::size_t size, uint64_t at, int width) {
    uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = v << 8 | (at + i < size ? data[at + i] : 0u);
    return v;
}

// The group names as one block at a time from the start of the extension area.
std::array<uint8_t, fe::kGroupCount * fe::kGroupNameSize> model_groups(const uint8_t* data, std::size_t size) {
    std::array<uint8_t, fe::kGroupCount * fe::kGroupNameSize> names{};
    const uint64_t end = std::min<uint64_t>(fe::kHeaderSize + uint64_t{le(data, size, 4640, 4)}, size);
    for (uint64_t pos = fe::kHeaderSize; pos + 6 <= end;) {
        const uint32_t type = le(data, size, pos, 2), length = le(data, size, pos + 2, 4);
        if (type == 12) {
            names.fill(0);
            const uint64_t n = std::min<uint64_t>({names.size(), length, end - (pos + 6)});
            std::memcpy(names.data(), data + pos + 6, static_cast<std::size_t>(n));
        }
        pos += 6 + uint64_t{length};
    }
    for (std::size_t i = 0; i < fe::kGroupCount; ++i) names[i * fe::kGroupNameSize + fe::kGroupNameSize - 1] = 0;
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // check_fe_revision tells a wrong revision on standard output.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string path = fuzz::scratch_dir() + "/FASTECHO.CFG";
    fuzz::write_file(path, data, size);
    fe::fastecho_path = path;

    fe::fe_group_names.fill(0);
    fe::check_fe_revision();
    FUZZ_CHECK(fe::fe_group_names == model_groups(data, size));
    for (std::size_t i = 0; i < fe::kGroupCount; ++i)
        FUZZ_CHECK(std::memchr(fe::group_name(i), 0, fe::kGroupNameSize) != nullptr);

    FUZZ_CHECK(fe::fe_read(path, fe::FE_OPEN, 0) == fe::FE_OK);
    static const uint16_t kTypes[] = {7, 8, 12, 0, 65535};
    for (uint16_t type : kTypes) {
        const uint8_t r = fe::fe_read(path, fe::FE_READ_EXTENSION, type);
        FUZZ_CHECK(r == fe::FE_OK || r == fe::FE_NOT_FOUND);
    }
    auto records = [&](uint8_t command, uint16_t count) {
        const uint16_t first = count < 8 ? count : 8;
        for (uint16_t i = 0; i < first; ++i) FUZZ_CHECK(fe::fe_read(path, command, i) == fe::FE_OK);
        if (count > 0) FUZZ_CHECK(fe::fe_read(path, command, static_cast<uint16_t>(count - 1)) == fe::FE_OK);
        FUZZ_CHECK(fe::fe_read(path, command, count) == fe::FE_FAILED);
    };
    records(fe::FE_READ_NODE, fe::node_count());
    records(fe::FE_READ_AREA, fe::area_count());
    FUZZ_CHECK(fe::fe_read(path, 3, 0) == fe::FE_BAD_COMMAND);
    FUZZ_CHECK(fe::fe_read(path, fe::FE_CLOSE, 0) == fe::FE_OK);
    for (std::size_t i = 0; i < fe::kGroupCount; ++i)
        FUZZ_CHECK(std::memchr(fe::group_name(i), 0, fe::kGroupNameSize) != nullptr);
    return 0;
}
