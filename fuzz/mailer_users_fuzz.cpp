// The mailer's configuration file (SETUP.FD or FD.SYS) as read for the ten
// user names.  Byte 0 of the input picks the mailer bits of FASTECHO.CFG.
#include <unistd.h>

#include <cstdlib>

#include "editors/mailer_users.h"
#include "fastecho/fastecho.h"
#include "fuzz/fuzz_support.h"

using namespace mx;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string dir = fuzz::scratch_dir() + "/";
    setenv("FD", dir.c_str(), 1);
    setenv("IM", dir.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t bits = data[0] & 3;
    fe::fe_header.fill(0);
    fe::fe_header[3818] = bits;  // the mailer word of the header
    FUZZ_CHECK(fe::mailer_bits() == bits);
    // Only the file of the mailer named is there.
    static const std::string setup = fuzz::scratch_dir() + "/SETUP.FD", sys = fuzz::scratch_dir() + "/FD.SYS";
    ::unlink(((bits & 2) ? setup : sys).c_str());
    fuzz::write_file((bits & 2) ? sys : setup, data + 1, size - 1);

    mailer_setup_image.fill(0xEE);
    const uint8_t r = read_mailer_users();
    FUZZ_CHECK(r == (bits == 0 ? 1 : 0));
    for (std::size_t i = 0; i < kMailerUsers; ++i) {
        const std::string name = mailer_user_name(i);
        FUZZ_CHECK(name.find('\0') == std::string::npos);
        FUZZ_CHECK(name.size() < 64);
    }
    return 0;
}
