// The header walk to sections 6 to 9, appending a missing section and
// writing one record into a found one.  Checks that an append keeps every
// byte the file held and makes the section findable, and that a record
// write changes the record's bytes and nothing else (a refused one nothing
// at all).  The walk itself only reads: what the file holds is known from
// one section to the next.  The record writes are checked together, by one
// read of the file at the end: each write reads the file and writes it
// back whole, so what an earlier one did wrong stays in the file.
#include <algorithm>

#include "fuzz/fuzz_support.h"

using namespace mx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzz::ConfigInput in;
    static fuzz::Bytes after, rec;
    fuzz::decode_config_input(data, size, in);
    const std::string path = fuzz::use_scratch_config();
    fuzz::write_file(path, in.file);
    fuzz::Bytes& want = in.file;  // what the file must hold from here on

    for (uint8_t n = 6; n <= 9; ++n) {
        uint32_t start = 0, append_at = 0;
        const cfg::Walk w = cfg::find_section(n, start, &append_at);
        if (w == cfg::Walk::Found) {
            FUZZ_CHECK(start >= cfg::kHeaderSize && start <= want.size());
            if (n < 7) continue;
            const uint32_t record = cfg::kSections[n - 1u].record_size;
            const uint32_t slot = (in.flags >> 2) % cfg::kRecordsPerSection;
            const uint32_t pos = start + slot * record;
            rec.assign(record, static_cast<uint8_t>(0xA5 ^ n));
            if (cfg::write_bytes(pos, rec.data(), rec.size())) {
                FUZZ_CHECK(static_cast<std::size_t>(pos) + record <= want.size());
                std::copy(rec.begin(), rec.end(), want.begin() + pos);
            }
        } else if (w == cfg::Walk::Missing) {
            FUZZ_CHECK(append_at == want.size());
            uint32_t added = 0;
            const bool appended = cfg::append_section(n, append_at, added);
            fuzz::read_file(path, after);
            if (appended) {
                FUZZ_CHECK(after.size() > want.size());
                FUZZ_CHECK(std::equal(want.begin(), want.end(), after.begin()));
                uint32_t again = 0;
                FUZZ_CHECK(cfg::find_section(n, again) == cfg::Walk::Found);
                FUZZ_CHECK(again == added);
                std::swap(want, after);
            } else {
                FUZZ_CHECK(after == want);
            }
        } else {
            FUZZ_CHECK(w == cfg::Walk::Damaged);
        }
    }
    FUZZ_CHECK(fuzz::file_is(path, want));
    return 0;
}
