// MENDRIX.CFG as the program loads it: sections 1 to 5 in sequence, the
// section 6 array by the header walk, the special-board list over it, and
// a save of sections 1 to 6.  Checks that a save leaves every byte from
// offset 14584 on as it was and that a saved file loads back to the same
// images.
#include <array>

#include "editors/mailer.h"
#include "fuzz/fuzz_support.h"

using namespace mx;

namespace {
bool g_refused = false;
void note_refusal(const std::string&) { g_refused = true; }

struct Images {
    std::array<uint8_t, 356> s1;
    std::array<uint8_t, 36> s2;
    std::array<uint8_t, 280> s3;
    std::array<uint8_t, 39> s4;
    std::array<uint8_t, 67> s5;
    bool operator==(const Images&) const = default;
};
Images images() { return {cfg::section1, cfg::section2, cfg::section3, cfg::section4, cfg::section5}; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzz::ConfigInput in;
    fuzz::decode_config_input(data, size, in);
    const std::string path = fuzz::use_scratch_config();
    fuzz::write_file(path, in.file);

    fuzz::Headless h(in.keys);
    FUZZ_CHECK(cfg::load_config() == cfg::Load::Loaded);
    FUZZ_CHECK(cfg::section6.size() == cfg::kRecordsPerSection * cfg::kSpecialBoardSize);
    try {
        edit_special_boards();
    } catch (const ScriptExhausted&) {
        fuzz::fail("the special-board list did not end");
    }

    // The list may have changed names in memory; keep them and save.
    g_refused = false;
    cfg::report_error = note_refusal;
    const Images kept = images();
    cfg::save_config();
    static fuzz::Bytes after;
    fuzz::read_file(path, after);
    if (g_refused) {
        FUZZ_CHECK(after == in.file);  // a refused save writes nothing
        return 0;
    }
    const std::size_t fixed_end = cfg::kSections[6].header_at;
    if (in.file.size() > fixed_end) {
        FUZZ_CHECK(after.size() == in.file.size());
        FUZZ_CHECK(std::equal(after.begin() + fixed_end, after.end(), in.file.begin() + fixed_end));
    } else {
        FUZZ_CHECK(after.size() == fixed_end);
    }
    Images expected = kept;
    expected.s1[0] = 1;
    expected.s1[1] = 20;
    FUZZ_CHECK(cfg::load_config() == cfg::Load::Loaded);
    FUZZ_CHECK(images() == expected);
    return 0;
}
