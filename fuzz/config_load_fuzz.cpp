// MENDRIX.CFG as the program loads it: sections 1 to 5 in sequence, the
// section 6 array by the header walk, and the special-board list over it,
// driven by list keys.  The list changes the images only, never the file.
// The save of what the list leaves is config_save's job.
#include "editors/mailer.h"
#include "fuzz/fuzz_support.h"

using namespace mx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzz::ConfigInput in;
    fuzz::decode_config_input(data, size, in);
    const std::string path = fuzz::use_scratch_config();
    fuzz::write_file(path, in.file);

    fuzz::Headless h(in.keys);
    FUZZ_CHECK(cfg::load_config() == cfg::Load::Loaded);
    FUZZ_CHECK(cfg::store().section6.size() == cfg::kRecordsPerSection * cfg::kSpecialBoardSize);
    try {
        edit_special_boards();
    } catch (const ScriptExhausted&) {
        fuzz::fail("the special-board list did not end");
    }
    FUZZ_CHECK(fuzz::file_is(path, in.file));
    return 0;
}
