// The save of sections 1 to 6 over a MENDRIX.CFG from the fuzz input, with
// the images changed as the editors leave them: each list key byte of the
// input names a special board and gives it a name or frees it (what the
// special-board list does to the image; config_load drives the list itself)
// and changes one byte of sections 1 to 5.  Checks that a save leaves every
// byte from offset 14584 on as it was, that a refused save writes nothing,
// and that a saved file loads back to the same images.
#include <array>
#include <string>

#include "config/catalogue.h"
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
Images images() {
    return {cfg::store().section1, cfg::store().section2, cfg::store().section3, cfg::store().section4,
            cfg::store().section5};
}

// One edit per key byte: bits 0 to 7 pick the board (and the byte of
// sections 1 to 5 that changes), bit 7 frees the board instead of naming it.
void edit_images(const fuzz::Bytes& key_bytes) {
    uint8_t* const parts[5] = {cfg::store().section1.data(), cfg::store().section2.data(), cfg::store().section3.data(),
                               cfg::store().section4.data(), cfg::store().section5.data()};
    const std::size_t sizes[5] = {cfg::store().section1.size(), cfg::store().section2.size(),
                                  cfg::store().section3.size(), cfg::store().section4.size(),
                                  cfg::store().section5.size()};
    static const cfg::Place& name = cfg::entry("mailer.board.name").place;
    for (std::size_t j = 0; j < key_bytes.size(); ++j) {
        const uint8_t b = key_bytes[j];
        const cfg::MutBytes rec =
            cfg::field(cfg::MutBytes(cfg::store().section6),
                       std::size_t{b % cfg::kRecordsPerSection} * cfg::kSpecialBoardSize, cfg::kSpecialBoardSize);
        cfg::put_text(rec, static_cast<std::size_t>(name.at), name.size,
                      b & 0x80 ? std::string("Unused") : "Board " + std::to_string(j));
        const std::size_t part = b % 5;
        parts[part][(b * 7u + j) % sizes[part]] ^= static_cast<uint8_t>(b | 1);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzz::ConfigInput in;
    fuzz::decode_config_input(data, size, in);
    const std::string path = fuzz::use_scratch_config();
    fuzz::write_file(path, in.file);

    FUZZ_CHECK(cfg::load_config() == cfg::Load::Loaded);
    FUZZ_CHECK(cfg::store().section6.size() == cfg::kRecordsPerSection * cfg::kSpecialBoardSize);
    edit_images(in.key_bytes);

    g_refused = false;
    cfg::store().report_error = note_refusal;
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
