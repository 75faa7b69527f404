#include "app/startup.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/config_home.h"
#include "app/main_loop.h"
#include "config/config.h"
#include "editors/help_file.h"
#include "fastecho/fastecho.h"
#include "platform/hostfs.h"
#include "platform/printable.h"
#include "platform/screen.h"
#include "ui/dialogs.h"
#include "ui/draw.h"
#include "ui/menu.h"

namespace mx {

std::string fe_dir;
ConfigHome config_home;

namespace {

// A value that refers to itself ($[X] with X set to "$[X]") would expand
// for ever without growing; no sensible setting needs this many steps.
constexpr int kStepLimit = 256;

// One expansion step: PREFIX + VALUE, trailing '\' of that part removed when
// REST starts with '\', then REST.  False when the result would not fit.
bool replace_reference(std::string& text, std::size_t start, std::size_t name_at, std::size_t name_end,
                       std::size_t rest_at) {
    const std::string name = text.substr(name_at, name_end - name_at);
    const char* value = std::getenv(name.c_str());
    // An unset variable counts as empty, so its reference just disappears.
    std::string built = text.substr(0, start) + (value ? value : "");
    const std::string rest = text.substr(rest_at);
    // Keeps separators from doubling: with X set to "C:\", "$[X]\FE" becomes "C:\FE". The trim can
    // reach into the prefix: with X unset, "A\%X%\B" becomes "A\B".
    if (!rest.empty() && rest.front() == '\\')
        while (!built.empty() && built.back() == '\\') built.pop_back();
    built += rest;
    // The length is tested before `text` is assigned, so a failed step leaves it unchanged.
    if (built.size() > kPathLimit) return false;
    text = built;
    return true;
}

std::string directory_of(const std::string& path) {
    // The slash is kept: "/opt/mx/mendrix" gives "/opt/mx/". A bare name gives an empty string,
    // which makes mendrix_directory ask for the running executable.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string own_executable_dir() {
    char buf[4096];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    return directory_of(std::string(buf, static_cast<std::size_t>(n)));
}

// Gives the installed terminal up on every way out of run_mendrix.
struct TerminalScope {
    std::unique_ptr<Terminal> term;
    void (*previous_report)(const std::string&) = cfg::store().report_error;
    bool (*previous_ask)(const std::string&) = cfg::store().ask_overwrite;
    void (*previous_wait)(const std::string&) = cfg::store().report_wait;
    ~TerminalScope() {
        cfg::close_config();
        cfg::store().report_error = previous_report;
        cfg::store().ask_overwrite = previous_ask;
        cfg::store().report_wait = previous_wait;
        set_terminal(nullptr);
    }
};

// Shut-down of the screen: the colours found at start, cursor shown, screen
// cleared and shown once more before the terminal is given back.
void give_screen_back(Terminal& t, uint8_t text, uint8_t back) {
    CellScreen& s = screen();
    s.set_colours(text, back);
    ui::show_cursor();
    s.clear();
    t.present(s);
}

// Waits for SPACE (true) or ESC (false) after the prompt on row 25, with
// the full path of the file above it on row 24; the screen is as before
// the prompt afterwards.
bool ask_create() {
    ui::save_screen(ui::SaveArea::Question);
    ui::put_path_row(24, ui::colour::NormalText, ui::colour::NormalBack, "", hostfs::full_path(cfg::store().path));
    ui::put_label(25, 1, ui::colour::NormalText, ui::colour::NormalBack,
                  "Unable to open MENDRIX.CFG, press SPACE to create, ESC to abort");
    bool create = false;
    for (;;) {
        const Key k = read_key();
        if (k.is(keys::Space)) create = true;
        if (k.is(keys::Space) || k.is(keys::Esc)) break;
    }
    ui::restore_screen(ui::SaveArea::Question);
    return create;
}

// A write that waits for another program says so on row 25 while it waits;
// the row is as before afterwards.
void show_wait(const std::string& text) {
    static std::array<uint8_t, 160> kept{};
    static bool showing = false;
    CellScreen& s = screen();
    if (!text.empty() && !showing) {
        for (int c = 0; c < 80; ++c) {
            kept[static_cast<std::size_t>(2 * c)] = s.ch(25, c + 1);
            kept[static_cast<std::size_t>(2 * c + 1)] = s.attr(25, c + 1);
        }
        showing = true;
        const int row = s.cur_row, col = s.cur_col;
        std::string line = text.substr(0, 80);
        line.resize(80, ' ');
        ui::put_text_at(25, 1, ui::colour::NormalText, ui::colour::NormalBack, line);
        s.goto_rc(row, col);
    } else if (text.empty() && showing) {
        for (int c = 0; c < 80; ++c)
            s.set_cell(25, c + 1, kept[static_cast<std::size_t>(2 * c)], kept[static_cast<std::size_t>(2 * c + 1)]);
        showing = false;
    }
    if (Terminal* t = terminal()) t->present(s);
}

}  // namespace

uint8_t load_or_create_config() {
    // Only a missing file leads to the prompt. An unreadable one returns 2 at once, so that
    // create_config is not called for a file that is there.
    switch (cfg::load_config()) {
    case cfg::Load::Loaded: return 0;
    case cfg::Load::Unreadable: return 2;
    case cfg::Load::Missing: break;
    }
    if (!ask_create()) return 2;
    cfg::create_config();
    return 0;
}

bool expand_env_path(std::string& text, bool* endless) {
    if (endless) *endless = false;
    if (text.size() > kPathLimit) return false;
    // Both loops draw on this one count: 256 steps pass in all, and the 257th sets `*endless`.
    int steps = 0;
    const auto next_step = [&steps, endless] {
        if (++steps <= kStepLimit) return true;
        if (endless) *endless = true;
        return false;
    };
    // $[NAME]
    for (;;) {
        // The search begins anew after each step, which is how references inside a value are
        // expanded in turn. A first '$' without '[' after it, or a missing ']', ends this loop and
        // the % references follow.
        const std::size_t dollar = text.find('$');
        if (dollar == std::string::npos || dollar + 1 >= text.size() || text[dollar + 1] != '[') break;
        const std::size_t close = text.find(']', dollar + 2);
        if (close == std::string::npos) break;
        if (!next_step() || !replace_reference(text, dollar, dollar + 2, close, close + 1)) return false;
    }
    // %NAME%
    for (;;) {
        // A $[NAME] that a value brings in here stays as text, since the first loop is over.
        const std::size_t first = text.find('%');
        if (first == std::string::npos) break;
        const std::size_t second = text.find('%', first + 1);
        if (second == std::string::npos) return true;  // used as it stands
        if (!next_step() || !replace_reference(text, first, first + 1, second, second + 1)) return false;
    }
    while (!text.empty() && text.back() == '\\') text.pop_back();
    return true;
}

FePath build_fastecho_path() {
    const char* fe = std::getenv("FE");
    if (!fe) {
        fe_dir.assign(1, '.');
    } else {
        fe_dir = fe;
        bool endless = false;
        // On failure fe_dir holds the text as far as it was expanded and fe::fastecho_path keeps
        // its former value, so callers must look at the result before using either.
        if (!expand_env_path(fe_dir, &endless)) return endless ? FePath::Endless : FePath::TooLong;
        // "\FASTECHO.CFG" has 13 characters, and 108 + 13 is just the 121 of kPathLimit.
        if (fe_dir.size() > kFeDirLimit) return FePath::DirTooLong;
    }
    fe::fastecho_path = fe_dir + "\\FASTECHO.CFG";
    return FePath::Built;
}

// A link placed elsewhere keeps its own directory: argument 0 is taken as
// given, not followed to the executable.
ConfigHome mendrix_home(const char* argv0) {
    if (const char* named = std::getenv("MENDRIX"); named && *named) {
        std::string dir = named;
        if (dir.back() != '/' && dir.back() != '\\') dir += '/';
        return {dir, "MENDRIX"};
    }
    std::string dir = argv0 ? directory_of(argv0) : std::string();
    if (dir.empty()) dir = own_executable_dir();
    return choose_config_home(dir);
}

int lock_wait_ms(std::string& ignored, char gap) {
    ignored.clear();
    const char* v = std::getenv("MENDRIX_LOCK_WAIT");
    if (!v || !*v) return cfg::kDefaultLockWaitMs;
    // Digits only: no sign, no space.  The count stops growing once past
    // the range, so that no number of digits overflows it.
    int secs = 0;
    bool ok = true;
    for (const char* p = v; ok && *p; ++p) {
        ok = *p >= '0' && *p <= '9';
        if (ok && secs <= 3600) secs = secs * 10 + (*p - '0');
    }
    if (ok && secs <= 3600) return secs * 1000;
    ignored = "MENDRIX_LOCK_WAIT=" + printable(v) + gap + "is not a number of seconds from 0 to 3600; using " +
              std::to_string(cfg::kDefaultLockWaitMs / 1000);
    return cfg::kDefaultLockWaitMs;
}

std::string mendrix_directory(const char* argv0) { return mendrix_home(argv0).dir; }

void build_program_paths(const char* argv0) {
    config_home = mendrix_home(argv0);
    cfg::store().path = config_home.dir + "MENDRIX.CFG";
    help_path = config_home.dir + "MENDRIX.HLP";
}

bool check_config_directory() {
    if (hostfs::exists(cfg::store().path)) return true;
    if (!make_config_home(config_home)) {
        const int err = errno;
        std::printf("\n\nUnable to create %s%s: %s, aborting!\n\n", printable(config_home.dir).c_str(),
                    chosen_by(config_home).c_str(), std::strerror(err));
        std::printf("Set MENDRIX=<directory> to keep MENDRIX.CFG and MENDRIX.HLP\n");
        std::printf("in a directory of your own.\n\n");
        std::fflush(stdout);
        return false;
    }
    const std::filesystem::path file = hostfs::resolve(cfg::store().path);
    std::filesystem::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    if (::access(dir.c_str(), W_OK | X_OK) == 0) return true;
    const int err = errno;
    std::printf("\n\nUnable to create %s: %s, aborting!\n\n", printable(hostfs::full_path(cfg::store().path)).c_str(),
                std::strerror(err));
    std::printf("Set MENDRIX=<directory> to keep MENDRIX.CFG and MENDRIX.HLP\n");
    std::printf("in a directory of your own.\n\n");
    std::fflush(stdout);
    return false;
}

int run_mendrix(const char* argv0, const std::function<std::unique_ptr<Terminal>()>& open_terminal) {
    cfg::Store store;
    return run_mendrix(argv0, open_terminal, store);
}

int run_mendrix(const char* argv0, const std::function<std::unique_ptr<Terminal>()>& open_terminal, cfg::Store& store) {
    const cfg::UseStore use(store);
    if (const FePath fe_path = build_fastecho_path(); fe_path != FePath::Built) {
        if (fe_path == FePath::Endless)
            std::printf(
                "\n\nUnable to expand FE: its references never end "
                "(a variable refers to itself), aborting!\n\n");
        else if (fe_path == FePath::TooLong)
            std::printf("\n\nUnable to expand FE within %zu characters, aborting!\n\n", kPathLimit);
        else std::printf("\n\nFE names a directory longer than %zu characters, aborting!\n\n", kFeDirLimit);
        std::fflush(stdout);
        return 99;
    }
    build_program_paths(argv0);

    // A directory, FIFO or device of that name is no FASTECHO.CFG either.
    if (!hostfs::is_file(fe::fastecho_path)) {
        std::printf("\n\nUnable to open %s, aborting!\n\n", printable(fe::fastecho_path).c_str());
        std::printf("Call Mendrix in the directory FASTECHO.CFG is located,\n");
        std::printf("or use SET FE=<pathname>\n\n");
        std::fflush(stdout);
        return 99;
    }
    if (!fe::check_fe_revision()) return 99;
    if (!check_config_directory()) return 99;

    ui::current_menu = 1;
    ui::current_item = 1;

    TerminalScope scope;
    scope.term = open_terminal();
    if (!scope.term) return 99;
    set_terminal(scope.term.get());

    CellScreen& s = screen();
    const uint8_t saved_text = s.text_colour;
    const uint8_t saved_back = s.background;
    s.set_colours(ui::colour::DesktopText, ui::colour::NormalBack);
    s.clear();
    ui::hide_cursor();
    ui::draw_desktop();

    cfg::store().report_error = ui::show_message;
    cfg::store().ask_overwrite = ui::ask_overwrite;
    cfg::store().report_wait = show_wait;
    std::string ignored;
    cfg::set_lock_wait(lock_wait_ms(ignored, '\n'));
    try {
        if (!ignored.empty()) ui::show_message(ignored);
        if (load_or_create_config() == 2) {
            give_screen_back(*scope.term, saved_text, saved_back);
            return 99;
        }
        ui::draw_title_line();

        main_loop();
    } catch (const LeaveRequested&) {
        // ESC in a window too small to show the screen: the program ends
        // as from the menu bar; nothing is saved.
    }

    cfg::store().section6.clear();
    cfg::store().section6.shrink_to_fit();
    give_screen_back(*scope.term, saved_text, saved_back);
    return 0;
}

}  // namespace mx
