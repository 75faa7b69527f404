// The area-list loader (section 7) with its tidy-up, driven by list keys.
#include "editors/area_lists.h"
#include "fuzz/list_common.h"

using namespace mx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzz::ConfigInput in;
    fuzz::decode_config_input(data, size, in);
    fuzz::run_list_on(in, 7, [] { pick_area_list(); });
    return 0;
}
