// sort: turns "tolvar.in" in the current directory into five keyed work
// files and five result files of record references. The conversion tool
// starts it without arguments; --help and --version only inform.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "sorter.h"
#include "workdir.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifndef MENDRIX_VERSION
#define MENDRIX_VERSION "unknown"
#endif

namespace {

constexpr char kUsage[] =
    "Usage: sort [--help | --version]\n"
    "\n"
    "Sorts the records of tolvar.in in the current directory. The area-conversion\n"
    "tool starts it without arguments in the directory that holds tolvar.in.\n"
    "\n"
    "Reads:   tolvar.in (172-byte records)\n"
    "Writes:  tolvar.1$$ ... tolvar.5$$ (work files: sorted keys and references)\n"
    "         tolvar.$$1 ... tolvar.$$5 (result files: the references in order)\n"
    "One run at a time works in a directory; a second one waits for the first\n"
    "(SORT_LOCK_WAIT seconds at most, 600 by default).\n"
    "\n"
    "Exit status:\n"
    "  0  the ten files were written, or there is no tolvar.in (nothing changed)\n"
    "  1  failure, told in one line on standard error: tolvar.in present but not\n"
    "     readable, an old file that cannot be removed, a file that cannot be\n"
    "     written, or another run holding the directory for the whole wait\n"
    "  2  unknown option\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";

// SORT_LOCK_WAIT: whole seconds, 0 to 86400.  Anything else keeps the
// default, and the run says so on standard error.
unsigned lock_wait_seconds(unsigned fallback) {
    const char* text = std::getenv("SORT_LOCK_WAIT");
    if (text == nullptr) return fallback;
    // Leading zeros are fine; the value stops growing past the limit, so
    // no number of digits overflows it.
    unsigned value = 0;
    bool ok = *text != '\0';
    for (const char* p = text; ok && *p != '\0'; ++p) {
        ok = *p >= '0' && *p <= '9';
        if (value <= 86400) value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    if (ok && value <= 86400) return value;
    std::fprintf(stderr, "sort: SORT_LOCK_WAIT=%s is not a number of seconds from 0 to 86400; using %u\n",
                 mx::sort::visible(text).c_str(), fallback);
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string option = argv[1];
        if (argc == 2 && (option == "--help" || option == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argc == 2 && option == "--version") {
            std::printf("sort (mendrix) %s\n", MENDRIX_VERSION);
            return 0;
        }
        std::fprintf(stderr, "sort: unknown option %s\n\n%s",
                     mx::sort::visible(argc == 2 ? option : argv[argc - 1]).c_str(), kUsage);
        return 2;
    }
#ifdef __GLIBC__
    // Large buffers always come from and go back to the system, so memory
    // freed between the sort and the merge phase is really given back.
    mallopt(M_MMAP_THRESHOLD, 64 << 10);
#endif
    mx::sort::remove_temporaries_on_signals();
    mx::sort::RunSettings settings;
    settings.lock_wait_seconds = lock_wait_seconds(settings.lock_wait_seconds);
    return mx::sort::run_sort(settings);
}
