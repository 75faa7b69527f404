// The set list (sections 8 and 9) with its repairs, driven by list keys.
#include "boards/boards.h"
#include "boards/set_framework.h"
#include "fuzz/list_common.h"

using namespace mx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzz::ConfigInput in;
    fuzz::decode_config_input(data, size, in);
    set_kind = (in.flags >> 1) & 1;
    cfg::store().set_list.top = 1;
    cfg::store().set_list.row = 0;
    fuzz::run_list_on(in, set_kind == 0 ? 8 : 9, [] { sets::run_set_list(); });
    return 0;
}
