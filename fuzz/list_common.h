// Runs a list loader of sections 7 to 9 on a file from the fuzz input and
// checks that whatever it wrote stays inside the section's records (its
// repairs and deletes) or behind the old end of the file (an append).
#pragma once
#include <algorithm>
#include <functional>

#include "fuzz/fuzz_support.h"

namespace mx::fuzz {

inline void run_list_on(const ConfigInput& in, uint8_t section, const std::function<void()>& run) {
    const std::string path = use_scratch_config();
    write_file(path, in.file);
    uint32_t start = 0, append_at = 0;
    const cfg::Walk w = cfg::find_section(section, start, &append_at);

    {
        Headless h(in.keys);
        try {
            run();
        } catch (const ScriptExhausted&) {
            fail("the list did not end on ESC");
        }
    }

    static Bytes after;
    read_file(path, after);
    FUZZ_CHECK(after.size() >= in.file.size());
    std::size_t lo = in.file.size(), hi = in.file.size();
    if (w == cfg::Walk::Found) {
        lo = std::min<std::size_t>(start, in.file.size());
        hi = std::clamp<std::size_t>(start + std::size_t{cfg::kSections[section - 1u].data_size}, lo, in.file.size());
    }
    const auto old = in.file.begin();
    FUZZ_CHECK(std::equal(old, old + static_cast<std::ptrdiff_t>(lo), after.begin()));
    FUZZ_CHECK(std::equal(old + static_cast<std::ptrdiff_t>(hi), in.file.end(),
                          after.begin() + static_cast<std::ptrdiff_t>(hi)));
    if (w == cfg::Walk::Damaged || w == cfg::Walk::NoFile) FUZZ_CHECK(after == in.file);
}

}  // namespace mx::fuzz
