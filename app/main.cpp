// Entry point of mendrix on a terminal.
#include <langinfo.h>

#include <clocale>
#include <csignal>
#include <cstring>

#include "app/command_line.h"
#include "app/startup.h"
#include "platform/curses_terminal.h"

int main(int argc, char** argv) {
    // Screen glyphs go out and typed characters come in as UTF-8; where the
    // locale names another character set (often plain "C" in containers and
    // over ssh), the UTF-8 variant of the C locale is used instead.
    std::setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    // Past a file-size limit a write fails with an error that the store
    // reports (the old file stays), instead of the signal ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // --help, --version and the text commands (--dump, --load, --set,
    // --check) end here, without a terminal.
    if (const auto done = mx::handle_command_line(argc, argv, stdout, stderr)) return *done;
    return mx::run_mendrix(argv[0], [] { return mx::make_curses_terminal(); });
}
