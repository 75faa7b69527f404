// The text form of MENDRIX.CFG.  Any file -> dump -> load onto a new file
// gives the file back byte for byte (damaged records, odd sizes and headers
// included, carried by the raw lines).  The dump holds no control bytes
// but its line ends, and the checks of the file say only printable ASCII.
// With bit 2 of the first byte the rest of the input is a text to load onto
// a new file instead: the load either refuses it and leaves the image
// alone, or what it made survives a round trip as well.
#include <algorithm>

#include "config/settings_text.h"
#include "fuzz/fuzz_support.h"

using namespace mx;

namespace {

// A new file, made once; every execution copies it into a kept buffer.
const fuzz::Bytes& fresh() {
    static const fuzz::Bytes f = cfg::new_config_image();
    return f;
}

void round_trip(const fuzz::Bytes& file) {
    const std::string text = cfg::dump_settings(file);
    for (char c : text) {
        const auto b = static_cast<uint8_t>(c);
        FUZZ_CHECK(b == '\n' || (b >= 0x20 && b != 0x7F));
    }
    static fuzz::Bytes image;
    cfg::copy_into(image, fresh());
    std::vector<cfg::TextError> errors;
    // Onto a new file, as --load --exact does: a shorter file.size is taken.
    FUZZ_CHECK(cfg::load_settings(text, image, errors, {.may_cut = true}));
    FUZZ_CHECK(image == file);

    cfg::FastEchoFacts fe;
    for (std::size_t g = 0; g < 13; ++g) fe.group_named[g] = true;
    fe.address_table = true;
    for (std::size_t a = 0; a < 4; ++a) fe.address_used[a] = true;
    for (const cfg::Finding& f : cfg::check_settings(file, &fe))
        for (char c : f.where + f.what) FUZZ_CHECK(c >= 0x20 && c < 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static fuzz::ConfigInput in;
    fuzz::decode_config_input(data, size, in);
    if ((in.flags & 5) == 4) {
        const std::string text(in.file.begin(), in.file.end());
        static fuzz::Bytes image;
        cfg::copy_into(image, fresh());
        std::vector<cfg::TextError> errors;
        if (!cfg::load_settings(text, image, errors)) {
            FUZZ_CHECK(image == fresh());
            FUZZ_CHECK(!errors.empty());
            for (const cfg::TextError& e : errors)
                for (char c : e.key) FUZZ_CHECK(static_cast<uint8_t>(c) >= 0x20 && c != 0x7F);
            return 0;
        }
        round_trip(image);
        return 0;
    }
    round_trip(in.file);
    return 0;
}
