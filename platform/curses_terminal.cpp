#include "platform/curses_terminal.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "platform/cp437.h"
#include "platform/esc_wait.h"
#include "platform/keydecode.h"
#include "platform/printable.h"

namespace mx {

namespace {

constexpr const char* kTooSmall = "Please enlarge the terminal to 80 x 25";
constexpr const char* kTooSmallLeave = "ESC or Ctrl-C ends mendrix.";

// xterm sends Alt with a key as the key's eighth bit (Alt-0 types a degree
// sign) unless it is asked for ESC and the key ("metaSendsEscape"): the
// setting is saved and switched on at start and put back at the end.
constexpr const char* kMetaEscOn = "\x1b[?1036s\x1b[?1036h";
constexpr const char* kMetaEscBack = "\x1b[?1036r";

// ---- giving the terminal back from signal handlers ------------------------
// Only async-signal-safe calls: the bytes that leave the full-screen mode
// are prepared while the screen is set up and written with write(2).
struct Restore {
    // Raised once the buffers below are filled and cleared by whichever path restores first, so
    // handlers do nothing outside a session.
    volatile sig_atomic_t active = 0;
    termios saved{};
    // Stays false when tcgetattr fails, for instance because standard input is not a terminal; no
    // modes are then written back.
    bool have_saved = false;
    char seq[256] = {};
    std::size_t seq_len = 0;
    char notice[512] = {};  // the terminal-type notice, said once after restoring
    std::size_t notice_len = 0;
};
Restore g_restore;
// Both ends stay -1 if the pipe cannot be made, and the key wait then polls standard input alone.
int g_wake[2] = {-1, -1};  // self-pipe: SIGWINCH wakes the key wait
volatile sig_atomic_t g_resized = 0;

// Clears the flag before writing, so a second signal arriving during the restore does not send the
// sequence again. The notice goes last, after the full-screen mode has been left, where it stays
// readable.
void restore_from_signal() {
    if (!g_restore.active) return;
    g_restore.active = 0;
    if (g_restore.seq_len) (void)!::write(STDOUT_FILENO, g_restore.seq, g_restore.seq_len);
    if (g_restore.have_saved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved);
    if (g_restore.notice_len) (void)!::write(STDERR_FILENO, g_restore.notice, g_restore.notice_len);
    g_restore.notice_len = 0;
}

void on_fatal_signal(int sig) {
    restore_from_signal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Does no curses work, since curses is not async-signal-safe. The byte in the pipe covers a signal
// that lands after the resize check but before poll starts to sleep; the flag alone would then go
// unseen until the next key.
void on_winch(int) {
    int saved_errno = errno;
    g_resized = 1;
    if (g_wake[1] >= 0) {
        char c = 1;
        (void)!::write(g_wake[1], &c, 1);
    }
    // The write may have changed errno, which the interrupted code could be about to test.
    errno = saved_errno;
}

void install_handlers_once() {
    static bool done = false;
    if (done) return;
    done = true;
    if (::pipe(g_wake) == 0) {
        for (int fd : g_wake) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_winch;
    // Restarts interrupted reads and writes. On Linux poll still returns EINTR, which
    // wait_for_input handles.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &sa, nullptr);  // before newterm, so curses keeps out of it
    // Every signal whose default action ends the program (SIGKILL cannot be
    // caught); the program then ends by that same signal.
    std::vector<int> ending = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                               SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                               SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS};
#ifdef SIGSTKFLT
    ending.push_back(SIGSTKFLT);
#endif
#ifdef SIGPWR
    ending.push_back(SIGPWR);
#endif
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) ending.push_back(sig);
    for (int sig : ending) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        // Under nohup, for example, SIGHUP arrives here ignored and has to stay so.
        if (old.sa_handler != SIG_DFL) continue;  // ignored or handled by someone else
        struct sigaction f {};
        sigemptyset(&f.sa_mask);
        f.sa_handler = on_fatal_signal;
        // SA_NODEFER leaves the signal unblocked, so the raise in the handler takes effect at
        // once. SA_RESETHAND makes a second fault inside the handler end the program instead of
        // entering it again.
        f.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(sig, &f, nullptr);
    }
}

// Adds one terminfo string to the restore bytes. tigetstr gives null for an absent capability and
// -1 for a name that is not a string capability. A string that does not fit is left out whole, so
// no half escape sequence is sent.
void append_cap(const char* name) {
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    std::size_t n = std::strlen(s);
    if (g_restore.seq_len + n >= sizeof g_restore.seq) return;
    std::memcpy(g_restore.seq + g_restore.seq_len, s, n);
    g_restore.seq_len += n;
}

// ---- colours ---------------------------------------------------------------
// PC colour numbers have blue in bit 0 and red in bit 2; curses the reverse.
constexpr short curses_colour(int pc) { return static_cast<short>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2)); }

enum class ColourMode { Sixteen, Eight, None };

class CursesTerminal;
// The terminal that exit has to close; set by the constructor and cleared by shutdown.
CursesTerminal* g_live = nullptr;
void shutdown_at_exit();

class CursesTerminal final : public Terminal {
public:
    CursesTerminal(SCREEN* scr, const std::string& notice, bool xterm) : scr_(scr), xterm_(xterm) {
        set_term(scr_);
        cbreak();  // keys unbuffered; Ctrl-C still interrupts (and restores)
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, FALSE);  // the bytes are decoded here, not by curses
        scrollok(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        setup_colours();

        g_restore.seq_len = 0;
        append_cap("sgr0");
        append_cap("cnorm");
        append_cap("rmcup");
        if (xterm_ && g_restore.seq_len + std::strlen(kMetaEscBack) < sizeof g_restore.seq) {
            std::memcpy(g_restore.seq + g_restore.seq_len, kMetaEscBack, std::strlen(kMetaEscBack));
            g_restore.seq_len += std::strlen(kMetaEscBack);
        }
        if (g_restore.seq_len + 1 < sizeof g_restore.seq) g_restore.seq[g_restore.seq_len++] = '\r';
        const std::string said = notice.empty() ? std::string() : notice + "\n";
        g_restore.notice_len = std::min(said.size(), sizeof g_restore.notice);
        std::memcpy(g_restore.notice, said.data(), g_restore.notice_len);
        g_restore.active = 1;
        g_live = this;
        static bool registered = false;
        if (!registered) registered = std::atexit(shutdown_at_exit) == 0;

        if (const char* d = std::getenv("ESCDELAY")) {
            int v = std::atoi(d);
            if (v > 0 && v <= 2000) esc_wait_ = EscWait(v);
        }
        if (const char* log = std::getenv("MENDRIX_KEYLOG"); log && *log) keylog_ = std::fopen(log, "a");
        if (xterm_) {
            std::fputs(kMetaEscOn, stdout);
            std::fflush(stdout);
        }
        erase();
        refresh();
    }

    ~CursesTerminal() override { shutdown(); }

    void shutdown() {
        if (scr_ == nullptr) return;
        endwin();
        delscreen(scr_);
        scr_ = nullptr;
        if (xterm_) {
            std::fputs(kMetaEscBack, stdout);
            std::fflush(stdout);
        }
        if (g_restore.have_saved) ::tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved);
        g_restore.active = 0;
        if (g_restore.notice_len) (void)!::write(STDERR_FILENO, g_restore.notice, g_restore.notice_len);
        g_restore.notice_len = 0;
        if (keylog_) std::fclose(keylog_);
        keylog_ = nullptr;
        if (g_live == this) g_live = nullptr;
    }

    // The resize comes first because it discards the record of shown cells that draw compares
    // against.
    void present(const CellScreen& s) override {
        take_resize();
        draw(s);
        doupdate();
    }

    Key read_key(const CellScreen& s) override {
        for (;;) {
            present(s);
            if (!too_small_ && !keys_.empty()) {
                Key k = keys_.front();
                keys_.pop_front();
                log_key(k);
                return k;
            }
            // Keys typed while the screen cannot be shown are not acted upon;
            // ESC there ends the program.
            if (too_small_) {
                const bool leave = std::find(keys_.begin(), keys_.end(), Key::plain(keys::Esc)) != keys_.end();
                keys_.clear();
                if (leave) throw LeaveRequested{};
            }
            wait_for_input();
        }
    }

private:
    void setup_colours() {
        if (!has_colors() || start_color() == ERR) return;
        // Pairs are numbered 1 + bg * 16 + fg, so the highest is 1 + 7 * 16 + 15 = 128; with the
        // fixed pair 0 that takes 129.
        if (COLORS >= 16 && COLOR_PAIRS >= 129) {
            mode_ = ColourMode::Sixteen;
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 16; ++fg)
                    init_pair(static_cast<short>(1 + bg * 16 + fg),
                              static_cast<short>(curses_colour(fg & 7) + (fg & 8)), curses_colour(bg));
        } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
            // 64 pairs including the fixed pair 0: numbering by (bg, fg ^ 7)
            // makes pair 0 light grey on black, which pair 0 is told to be.
            mode_ = ColourMode::Eight;
            assume_default_colors(COLOR_WHITE, COLOR_BLACK);
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg) {
                    // Grey on black (fg 7, bg 0) gives 0, and black on grey (fg 0, bg 7) gives 56
                    // + 7 = 63, the last of the 64.
                    short p = static_cast<short>(bg * 8 + (fg ^ 7));
                    if (p != 0) init_pair(p, curses_colour(fg), curses_colour(bg));
                }
        }
    }

    // Splits a PC attribute into foreground (bits 0 to 3) and background (bits 4 to 6); bit 7 is
    // dropped. The pair formulas must match setup_colours. For 0x1F, bright white on blue, sixteen
    // colours give pair 1 + 16 + 15 = 32, and eight colours give pair 8 + 0 with bold.
    void style(uint8_t attr, attr_t& a, short& pair) const {
        const int fg = attr & 15, bg = (attr >> 4) & 7;
        a = A_NORMAL;
        pair = 0;
        switch (mode_) {
        case ColourMode::Sixteen: pair = static_cast<short>(1 + bg * 16 + fg); break;
        case ColourMode::Eight:
            pair = static_cast<short>(bg * 8 + ((fg & 7) ^ 7));
            if (fg & 8) a |= A_BOLD;
            break;
        case ColourMode::None:
            // Light backgrounds (grey desktop, cyan, brown) in reverse
            // video, bright text in bold.
            if (bg == 7 || bg == 3 || bg == 6) a |= A_REVERSE;
            if (fg & 8) a |= A_BOLD;
            break;
        }
    }

    void take_resize() {
        if (!g_resized) return;
        // Cleared before the size is read, so a resize arriving meanwhile sets it again and is
        // taken next time.
        g_resized = 0;
        winsize ws{};
        if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
            resizeterm(ws.ws_row, ws.ws_col);
        erase();
        // The terminal may have rearranged its contents, so curses must repaint in full instead of
        // trusting its own record.
        clearok(curscr, TRUE);
        shown_valid_ = false;
        small_shown_ = false;
    }

    void draw(const CellScreen& s) {
        too_small_ = LINES < CellScreen::kRows || COLS < CellScreen::kCols;
        if (too_small_) {
            if (!small_shown_) {
                erase();
                // The size it has, and the way out.
                char size[64];
                std::snprintf(size, sizeof size, "%s (it is %d x %d).", kTooSmall, COLS, LINES);
                mvaddnstr(0, 0, size, COLS);
                if (LINES > 1) mvaddnstr(1, 0, kTooSmallLeave, COLS);
                small_shown_ = true;
                shown_valid_ = false;
            }
            curs_set(0);
            wnoutrefresh(stdscr);
            return;
        }
        if (small_shown_) {
            erase();
            small_shown_ = false;
        }
        for (int r = 0; r < CellScreen::kRows; ++r)
            for (int c = 0; c < CellScreen::kCols; ++c) {
                std::size_t o = CellScreen::offset(r + 1, c + 1);
                if (shown_valid_ && shown_[o] == s.mem[o] && shown_[o + 1] == s.mem[o + 1]) continue;
                attr_t a;
                short pair;
                style(s.mem[o + 1], a, pair);
                wchar_t wc[2] = {static_cast<wchar_t>(cp437::to_unicode(s.mem[o])), 0};
                cchar_t cc;
                setcchar(&cc, wc, a, pair, nullptr);
                mvadd_wchnstr(r, c, &cc, 1);  // no cursor advance, no wrap at the corner
            }
        shown_ = s.mem;
        shown_valid_ = true;
        if (s.cursor_visible && CellScreen::on_screen(s.cur_row, s.cur_col)) {
            move(s.cur_row - 1, s.cur_col - 1);
            curs_set(s.cursor_shape == CursorShape::Block ? 2 : 1);
        } else {
            curs_set(0);
        }
        wnoutrefresh(stdscr);
    }

    void wait_for_input() {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
        const int timeout = decoder_.pending() ? esc_wait_.ms() : -1;
        const bool esc_alone = decoder_.pending();
        int r = ::poll(fds, g_wake[0] >= 0 ? 2 : 1, timeout);
        if (r < 0) {
            if (errno == EINTR) return;
            input_lost();
        }
        std::vector<Key> got;
        if (r == 0) {
            decoder_.flush(got);
            if (esc_alone && !got.empty() && got.back().is(keys::Esc)) lone_esc_at_ = Clock::now();
        } else {
            if (g_wake[0] >= 0 && (fds[1].revents & POLLIN)) {
                char buf[64];
                while (::read(g_wake[0], buf, sizeof buf) > 0) {
                }
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                unsigned char buf[256];
                ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
                if (n > 0) {
                    // The rest of a key whose ESC was taken alone is read as
                    // that key and dropped, rather than typed as "[A".
                    const bool late = late_rest(buf, static_cast<std::size_t>(n));
                    if (late) decoder_.feed(0x1B, got);
                    const std::size_t first = got.size();
                    for (ssize_t i = 0; i < n; ++i) decoder_.feed(buf[i], got);
                    decoder_.end_of_read();
                    if (late && got.size() > first && got[first].extended)
                        got.erase(got.begin() + static_cast<std::ptrdiff_t>(first));
                    if (decoder_.split_sequence_seen()) esc_wait_.split_seen();
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    input_lost();
                }
            }
        }
        keys_.insert(keys_.end(), got.begin(), got.end());
    }

    // A read that follows an ESC taken alone and holds just the rest of a
    // key ("[A", "[21~", "OP") soon after it: the link split that key.  The
    // wait grows from then on.  (Typed keys come one to a read.)
    bool late_rest(const unsigned char* b, std::size_t n) {
        if (!lone_esc_at_) return false;
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *lone_esc_at_).count();
        lone_esc_at_.reset();
        if (n < 2 || n > 8 || (b[0] != '[' && b[0] != 'O') || gap >= EscWait::kMaxMs) return false;
        for (std::size_t i = 1; i + 1 < n; ++i)
            if (b[i] < 0x30 || b[i] > 0x3F) return false;      // parameter bytes
        if (b[n - 1] < 0x40 || b[n - 1] > 0x7E) return false;  // the final byte
        esc_wait_.late_rest(static_cast<int>(gap));
        return true;
    }

    // Ends the program, since poll would keep reporting a closed input and the key loop would
    // spin. The screen is closed first so that the message lands on the normal one.
    [[noreturn]] void input_lost() {
        shutdown();
        std::fputs("mendrix: no more input from the terminal\n", stderr);
        std::exit(1);
    }

    void log_key(Key k) {
        if (!keylog_) return;
        std::fprintf(keylog_, "%s %d\n", k.extended ? "ext" : "chr", k.code);
        // Flushed per key, so the log is complete even if a signal ends the program.
        std::fflush(keylog_);
    }

    SCREEN* scr_ = nullptr;
    bool xterm_ = false;  // metaSendsEscape switched on
    ColourMode mode_ = ColourMode::None;
    KeyDecoder decoder_;
    std::deque<Key> keys_;
    std::array<uint8_t, CellScreen::kBytes> shown_{};
    bool shown_valid_ = false;
    bool too_small_ = false;
    bool small_shown_ = false;
    // 25 ms, and 150 ms once the link is seen splitting keys (a key is
    // whole when the pause between its bytes is shorter than the wait:
    // bench/escdelay/measure.py).
    using Clock = std::chrono::steady_clock;
    EscWait esc_wait_;
    std::optional<Clock::time_point> lone_esc_at_;
    std::FILE* keylog_ = nullptr;
};

// std::exit does not unwind the stack, so a terminal owned by a local variable would otherwise not
// be closed.
void shutdown_at_exit() {
    if (g_live) g_live->shutdown();
}

}  // namespace

// Returns either a name to drive or a problem to report. A usable type is taken silently; one that
// is known but cannot place the cursor is refused without trying others. For an unset or unknown
// type the first usable fallback wins, with a notice naming it.
TerminalChoice choose_terminal(const char* term, const std::function<TermInfo(const std::string&)>& probe) {
    TerminalChoice c;
    const std::string wanted = term ? term : "";
    const std::string shown = std::string("'").append(printable(wanted)).append("'");
    const TermInfo own = wanted.empty() ? TermInfo::Missing : probe(wanted);
    if (own == TermInfo::Usable) {
        c.name = wanted;
        return c;
    }
    if (own == TermInfo::NoCursorAddressing) {
        c.problem = "mendrix: the terminal type " + shown +
                    " cannot place the cursor; mendrix needs a full-screen terminal "
                    "(TERM naming its type, for example xterm-256color)";
        return c;
    }
    for (const char* fallback : {"xterm-256color", "xterm", "vt100"}) {
        if (probe(fallback) != TermInfo::Usable) continue;
        c.name = fallback;
        c.notice = (wanted.empty() ? std::string("mendrix: TERM is not set")
                                   : "mendrix: this machine has no description of the terminal type " + shown) +
                   "; the screen was driven as '" + fallback + "'";
        return c;
    }
    c.problem = "mendrix: this machine has no description of the terminal type " +
                (wanted.empty() ? std::string("(TERM is not set)") : shown) + ", nor of xterm-256color, xterm or vt100";
    return c;
}

std::unique_ptr<Terminal> make_curses_terminal() {
    const TerminalChoice c = choose_terminal(std::getenv("TERM"), probe_terminfo);
    SCREEN* scr = nullptr;
    if (!c.name.empty()) {
        install_handlers_once();  // before newterm, so that curses leaves the signals alone
        g_restore.have_saved = ::tcgetattr(STDIN_FILENO, &g_restore.saved) == 0;
        scr = newterm(c.name.c_str(), stdout, stdin);
    }
    if (scr == nullptr) {
        std::fprintf(stderr, "%s\n", c.name.empty() ? c.problem.c_str() : "mendrix: cannot drive the terminal");
        return nullptr;
    }
    return std::make_unique<CursesTerminal>(scr, c.notice, c.name.rfind("xterm", 0) == 0);
}

}  // namespace mx
