// FASTECHO.CFG through the reader: the revision check with the group names,
// every command code, the extension tables and node and area records
// (the first ones and the last one the header counts), and the area
// reader with the text and findings built on it.  The group names must be
// what a plain walk over the bytes finds: each table holds only what its
// block holds inside the extension area and the file.  The areas must be
// the records a plain computation over the bytes finds: as many as lie at
// least in part in the file (at most the count), each holding only the
// bytes the file has; the text one line per area, without control bytes.
#include <fcntl.h>

#include <algorithm>

#include "app/area_reach.h"
#include "fastecho/areas.h"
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

// The area records as plain arithmetic over the bytes: the bytes each one
// holds, in order, as far as the file and the count go.
std::vector<uint64_t> model_area_sizes(const uint8_t* data, std::size_t size) {
    std::vector<uint64_t> held;
    const uint64_t count = le(data, size, 8, 2), len = le(data, size, 4630, 2);
    const uint64_t first =
        fe::kHeaderSize + uint64_t{le(data, size, 4640, 4)} + uint64_t{le(data, size, 6, 2)} * le(data, size, 4638, 2);
    if (len == 0) return held;
    for (uint64_t n = 0; n < count && first + n * len < size; ++n)
        held.push_back(std::min(len, size - (first + n * len)));
    return held;
}

bool printable_lines(const std::string& s) {
    for (char c : s)
        if (static_cast<uint8_t>(c) < 0x20 && c != '\n' && c != '\t') return false;
    return true;
}

void check_areas(const std::string& path, const uint8_t* data, std::size_t size) {
    fe::AreaTable table;
    FUZZ_CHECK(fe::read_areas(path, table));
    const std::vector<uint64_t> held = model_area_sizes(data, size);
    FUZZ_CHECK(table.areas.size() == held.size());
    const uint64_t first = table.first_at;
    for (std::size_t i = 0; i < table.areas.size(); ++i) {
        const fe::Area& a = table.areas[i];
        FUZZ_CHECK(a.number == i && a.held == held[i]);
        const uint64_t at = first + uint64_t{i} * table.record_length;
        const std::size_t tag_room = static_cast<std::size_t>(std::min<uint64_t>(52, held[i]));
        const auto* tag = data + at;
        const std::size_t tag_len = static_cast<std::size_t>(std::find(tag, tag + tag_room, 0) - tag);
        FUZZ_CHECK(a.tag == std::string(reinterpret_cast<const char*>(tag), tag_len));
        if (a.group_known()) FUZZ_CHECK(a.group == data[at + 61]);
    }
    const bool whole = held.size() == table.claimed && (held.empty() || held.back() == table.record_length);
    FUZZ_CHECK(table.cut.empty() == (table.claimed == 0 || (whole && table.record_length >= fe::kAreaFieldsEnd)));

    // Every group and the first area's tag in a set; the text and the
    // findings hold one line per area and per set, without control bytes.
    areas::Sets sets;
    areas::GroupSet all{1, "All groups", {}};
    all.groups.fill(true);
    sets.group_sets.push_back(all);
    sets.area_sets.push_back({1, table.areas.empty() ? std::string("FIDO.GER") : table.areas[0].tag + "X"});
    std::array<std::string, 26> names;
    for (std::size_t g = 0; g < names.size(); ++g) names[g] = fe::group_name(g);
    const std::string text = areas::areas_text(table, names, sets);
    FUZZ_CHECK(printable_lines(text));
    FUZZ_CHECK(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == 2 + table.areas.size());
    for (const cfg::Finding& f : areas::reach_findings(table, sets)) FUZZ_CHECK(printable_lines(f.what));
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
    check_areas(path, data, size);
    FUZZ_CHECK(fe::fe_read(path, 3, 0) == fe::FE_BAD_COMMAND);
    FUZZ_CHECK(fe::fe_read(path, fe::FE_CLOSE, 0) == fe::FE_OK);
    for (std::size_t i = 0; i < fe::kGroupCount; ++i)
        FUZZ_CHECK(std::memchr(fe::group_name(i), 0, fe::kGroupNameSize) != nullptr);
    return 0;
}
