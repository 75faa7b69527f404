// MENDRIX.HLP: finding and drawing a template help box.  Byte 0 of the
// input picks the block number (-1 to 6), the rest is the file.
#include "editors/area_lists.h"
#include "fuzz/fuzz_support.h"

using namespace mx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    fuzz::use_scratch_config();
    fuzz::write_file(help_path, data + 1, size - 1);
    const int32_t n = static_cast<int32_t>(data[0] % 8) - 1;
    fuzz::Headless h({}, 4);
    CellScreen& s = screen();
    s.put_text("keep");
    const CellScreen before = s;
    try {
        show_help_block(n);
        show_help_block(1);
        show_help_block(2);
    } catch (const ScriptExhausted&) {
        fuzz::fail("a help box asked for more than one key");
    }
    // Every box is taken down again.
    for (int r = 1; r <= CellScreen::kRows; ++r)
        for (int c = 1; c <= CellScreen::kCols; ++c)
            FUZZ_CHECK(s.ch(r, c) == before.ch(r, c) && s.attr(r, c) == before.attr(r, c));
    return 0;
}
