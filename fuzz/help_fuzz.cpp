// MENDRIX.HLP: finding a template help box in the file's bytes, and drawing
// it.  Byte 0 of the input picks the block number (-1 to 6), the rest is
// the file.
#include <algorithm>

#include "editors/area_lists.h"
#include "editors/help_file.h"
#include "fuzz/fuzz_support.h"

using namespace mx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::vector<uint8_t> file(data + 1, data + size);
    const int32_t n = static_cast<int32_t>(data[0] % 8) - 1;

    // The reader: a found box has lines, each at most 79 characters, and
    // none collected further down than the row below the screen.
    for (const int32_t wanted : {n, 1, 2}) {
        HelpBlock b;
        const bool found = find_help_block(file, wanted, b);
        FUZZ_CHECK(found == !b.lines.empty());
        for (const std::string& line : b.lines) FUZZ_CHECK(line.size() <= 79);
        FUZZ_CHECK(b.lines.size() <= static_cast<std::size_t>(std::max(1, 27 - b.top)));
    }

    // The box on the screen: one key closes it and it is taken down again.
    fuzz::use_scratch_config();
    fuzz::write_file(help_path, file);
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
    for (int r = 1; r <= CellScreen::kRows; ++r)
        for (int c = 1; c <= CellScreen::kCols; ++c)
            FUZZ_CHECK(s.ch(r, c) == before.ch(r, c) && s.attr(r, c) == before.attr(r, c));
    return 0;
}
