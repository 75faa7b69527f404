"""Small helper for driving a program in a real terminal (tmux).

Each Tmux object runs its own tmux server on a private socket in a temporary
directory of its own (with the server's configuration and the exit-status
file), so tests can run in parallel and never touch a user's sessions; the
directory goes when the server is killed, at the latest when Python exits.
Standard library only.
The end of the file holds what the tests of mendrix share: the demo set-up
in a scratch directory, the question that creates MENDRIX.CFG, the key log.
"""
import atexit
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest
import weakref

_running = weakref.WeakSet()


@atexit.register
def _kill_leftovers():
    for t in list(_running):
        t.kill()


class TmuxError(AssertionError):
    pass


class Tmux:
    def __init__(self, command, width=80, height=25, env=None, cwd=None, term="tmux-256color",
                 record_status=False):
        """record_status: run the command under a shell that writes its exit
        status to a file, so exit_status() does not depend on tmux collecting
        it (tmux sometimes marks a pane dead without ever giving a status)."""
        self.command = command
        self.record_status = record_status
        self.status_path = None
        self.width, self.height = width, height
        self.env = dict(env or {})
        self.cwd = cwd
        self.term = term
        self._dir = None
        self.socket = None
        self.started = False
        self._conf = None

    # -- low level ---------------------------------------------------------
    def tmux(self, *args, check=True):
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        for name in ("TMUX", "COLORTERM", "NO_COLOR", "MENDRIX_PALETTE", "MENDRIX_MOUSE"):
            env.pop(name, None)   # colours and mouse as each test sets them
        r = subprocess.run(["tmux", "-u", "-S", self.socket, "-f", self._conf or os.devnull] + list(args),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           env=env, timeout=30)
        if check and r.returncode != 0:
            raise TmuxError("tmux %s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
        return r.stdout.decode("utf-8", errors="replace")

    # -- life cycle --------------------------------------------------------
    def start(self):
        self._dir = tempfile.mkdtemp(prefix="mx-tmux-")
        _running.add(self)
        self.socket = os.path.join(self._dir, "socket")
        self._conf = os.path.join(self._dir, "tmux.conf")
        with open(self._conf, "w") as f:
            f.write("set -g status off\n")
            f.write("set -g default-terminal %s\n" % self.term)
            f.write("set -g escape-time 0\n")
            f.write("set -g remain-on-exit on\n")
            f.write("set -g history-limit 100\n")
        exports = " ".join("%s=%s" % (k, shlex.quote(v)) for k, v in self.env.items())
        inner = self.command
        if self.cwd:
            inner = "cd %s && %s" % (shlex.quote(self.cwd), inner)
        shell = "env %s LANG=C.UTF-8 sh -c %s" % (exports, shlex.quote(inner))
        if self.record_status:
            self.status_path = os.path.join(self._dir, "status")
            shell = "%s; echo $? > %s" % (shell, shlex.quote(self.status_path))
        self.tmux("new-session", "-d", "-s", "t", "-x", str(self.width), "-y", str(self.height), shell)
        self.started = True
        return self

    def kill(self):
        if self.started:
            self.tmux("kill-server", check=False)
            self.started = False
        if self._dir:
            shutil.rmtree(self._dir, ignore_errors=True)
            self._dir = None
            self._conf = None
        _running.discard(self)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.kill()

    # -- input -------------------------------------------------------------
    def keys(self, *names):
        """Key names as tmux knows them: F10, BTab, Up, Escape, Space, C-c ..."""
        self.tmux("send-keys", "-t", "t", *names)

    def text(self, s):
        """Literal text (UTF-8)."""
        self.tmux("send-keys", "-t", "t", "-l", s)

    def raw(self, data):
        """Raw bytes, exactly as given (escape sequences of other terminals)."""
        if isinstance(data, str):
            data = data.encode("utf-8")
        self.tmux("send-keys", "-t", "t", "-H", *["%02x" % b for b in data])

    def resize(self, width, height):
        self.tmux("resize-window", "-t", "t", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    # -- output ------------------------------------------------------------
    def rows(self, colours=False):
        """The visible pane as a list of rows (row 1 is index 0)."""
        args = ["capture-pane", "-p", "-t", "t"]
        if colours:
            args.append("-e")
        out = self.tmux(*args)
        rows = out.split("\n")
        if rows and rows[-1] == "":
            rows.pop()
        while len(rows) < self.height:
            rows.append("")
        return rows

    def row(self, n, colours=False):
        return self.rows(colours)[n - 1]

    def screen_text(self):
        return "\n".join(self.rows())

    def wait_for(self, predicate, timeout=10.0, what="condition"):
        """Waits until predicate(rows) is true; raises with the screen otherwise."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.rows()
            if predicate(rows):
                return rows
            if time.monotonic() > deadline:
                raise TmuxError("timed out waiting for %s; screen:\n%s" % (what, "\n".join(rows)))
            time.sleep(0.05)

    def exit_status(self, timeout=10.0):
        """Waits until the pane's program has ended and returns its exit
        status (minus the signal number when a signal ended it).  tmux can mark a pane dead (its terminal closed) a moment
        before it has collected the status, so both are waited for."""
        deadline = time.monotonic() + timeout
        while self.status_path:
            try:
                with open(self.status_path) as f:
                    text = f.read().strip()
                if text:
                    code = int(text)
                    return -(code - 128) if code > 128 else code
            except FileNotFoundError:
                pass
            if time.monotonic() > deadline:
                raise TmuxError("program did not end; screen:\n%s" % self.screen_text())
            time.sleep(0.05)
        while True:
            out = self.tmux("display-message", "-p", "-t", "t",
                            "#{pane_dead}:#{pane_dead_status}:#{pane_dead_signal}").strip()
            dead, status, sig = (out.split(":") + ["", ""])[:3]
            if dead == "1" and status != "":
                return int(status)
            if dead == "1" and sig not in ("", "0"):
                return -int(sig)      # ended by a signal
            if time.monotonic() > deadline:
                raise TmuxError("program did not end (%s); screen:\n%s" % (out, self.screen_text()))
            time.sleep(0.05)

    # -- fields by their labels ----------------------------------------------
    # The forms draw labels black on light grey and values on blue, the
    # field being edited in bright white on blue (a text field with the
    # cursor in it, an option field with the cursor hidden).

    def cells(self):
        """The visible pane as rows of (character, foreground, background),
        the colours as PC colour numbers 0-15 (None: the terminal's own)."""
        out = self.tmux("capture-pane", "-p", "-e", "-t", "t")
        rows, row, fg, bg = [], [], None, None
        i = 0
        while i < len(out):
            ch = out[i]
            if ch == "\x1b" and out.startswith("[", i + 1):
                end = i + 2
                while end < len(out) and not out[end].isalpha():
                    end += 1
                if end < len(out) and out[end] == "m":
                    fg, bg = _sgr(out[i + 2:end], fg, bg)
                i = end + 1
                continue
            if ch == "\n":
                rows.append(row)
                row = []
            else:
                row.append((ch, fg, bg))
            i += 1
        if row:
            rows.append(row)
        rows = rows[:self.height]
        while len(rows) < self.height:
            rows.append([])
        return [r + [(" ", None, None)] * (self.width - len(r)) for r in rows]

    def cursor(self):
        """(row, column, visible), 1-based."""
        x, y, shown = self.tmux("display-message", "-p", "-t", "t",
                                "#{cursor_x} #{cursor_y} #{cursor_flag}").split()
        return int(y) + 1, int(x) + 1, shown == "1"

    def state(self, settle=0.05):
        """Cells and cursor once two looks in a row agree."""
        was = (self.cells(), self.cursor())
        while True:
            time.sleep(settle)
            now = (self.cells(), self.cursor())
            if now == was:
                return now
            was = now

    def go_to_picker(self, key="Tab", limit=100, wait=1.0):
        """Presses `key` until the FastEcho group picker is open."""
        self._press_until(lambda st: (picker_open(st), "the group picker is not open"),
                          "the group picker", key, limit, wait)

    def go_to(self, label, after=None, key="Tab", limit=100, wait=1.0):
        """Presses `key` (Tab; BTab, Down or Up) until the field after
        `label` is the one being edited.  A label that stands more than once
        is named by the label it follows (`after`: the nearest below it in
        its column, else the first after it in reading order).  Raises with
        the screen when the field is never reached: the screen comes back to
        one already seen (a full round, or a field that keeps the cursor)."""
        self._press_until(lambda st: field_edited(st, label, after), "the field after %r" % label,
                          key, limit, wait)

    def _press_until(self, reached, what, key, limit, wait):
        seen = []
        now = self.state()
        while True:
            ok, why = reached(now)
            if ok:
                return
            if now in seen or len(seen) >= limit:
                raise TmuxError("%s was never reached with %s (%d presses; %s); screen:\n%s"
                                % (what, key, len(seen), why, _text(now)))
            seen.append(now)
            self.keys(key)
            deadline = time.monotonic() + wait
            while True:
                nxt = self.state()
                if nxt != now or time.monotonic() > deadline:
                    break
            now = nxt

    def wait_for_text(self, text, row=None, timeout=10.0):
        if row is None:
            return self.wait_for(lambda rows: any(text in r for r in rows), timeout, repr(text))
        return self.wait_for(lambda rows: text in rows[row - 1], timeout, "%r on row %d" % (text, row))

    def pane_dead(self):
        return self.tmux("display-message", "-p", "-t", "t", "#{pane_dead}").strip() == "1"

    def wait_dead(self, timeout=10.0):
        """Waits until the pane's program is gone (ended or killed)."""
        deadline = time.monotonic() + timeout
        while not self.pane_dead():
            if time.monotonic() > deadline:
                raise TmuxError("the program is still there; screen:\n%s" % self.screen_text())
            time.sleep(0.01)

    def ended(self, timeout=3.0):
        """Exit status of a program that ends by itself, or None where tmux
        marks the pane dead without ever giving a status."""
        try:
            return self.exit_status(timeout=timeout)
        except TmuxError:
            self.wait_dead()
            return None


# -- reading a form off the pane ----------------------------------------------

_ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]   # ANSI colour order -> PC colour numbers
# The PC colours' own values (direct colour; black goes out as 1,1,1) and
# the entries of the 256-colour table mendrix draws them with.
PC_RGB = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170), (170, 85, 0),
          (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255), (255, 85, 85),
          (255, 85, 255), (255, 255, 85), (255, 255, 255)]
PC_256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
_RGB_TO_PC = dict((rgb, pc) for pc, rgb in enumerate(PC_RGB))
_RGB_TO_PC[(1, 1, 1)] = 0


def _palette_256(n):
    if n < 16:
        return _ANSI_TO_PC[n] if n < 8 else 8 + _ANSI_TO_PC[n - 8]
    return PC_256.index(n) if n in PC_256 else None
LABEL, BLUE, EDIT = (0, 7), 1, (15, 1)


def _sgr(params, fg, bg):
    codes = [int(p) if p.isdigit() else 0 for p in params.replace(":", ";").split(";")] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            fg, bg = None, None
        elif 30 <= c <= 37:
            fg = _ANSI_TO_PC[c - 30]
        elif 90 <= c <= 97:
            fg = 8 + _ANSI_TO_PC[c - 90]
        elif c == 39:
            fg = None
        elif 40 <= c <= 47:
            bg = _ANSI_TO_PC[c - 40]
        elif 100 <= c <= 107:
            bg = 8 + _ANSI_TO_PC[c - 100]
        elif c == 49:
            bg = None
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            pc = _palette_256(codes[i + 2])
            if c == 38:
                fg = pc
            else:
                bg = pc
            i += 2
        elif c in (38, 48) and i + 4 < len(codes) and codes[i + 1] == 2:
            pc = _RGB_TO_PC.get(tuple(codes[i + 2:i + 5]))
            if c == 38:
                fg = pc
            else:
                bg = pc
            i += 4
        i += 1
    return fg, bg


def _text(state):
    return "\n".join("".join(c[0] for c in row) for row in state[0])


def _label_places(cells, label):
    n, at = len(label), []
    for r, row in enumerate(cells):
        for c in range(len(row) - n + 1):
            if all(row[c + i][0] == label[i] and (row[c + i][1], row[c + i][2]) == LABEL for i in range(n)):
                at.append((r, c))
    return at


def _blank(cell):
    return cell[0] in (" ", "\0")


def _grey_in_value(cell):
    return (cell[1], cell[2]) == LABEL and not _blank(cell)


def _value_after(cells, r, c, n):
    row = cells[r]
    x = c + n
    while x < len(row):
        if row[x][2] == BLUE:
            return r, x
        if _grey_in_value(row[x]):
            e = x
            while e < len(row) and _grey_in_value(row[e]):
                e += 1
            if e < len(row) and row[e][2] == BLUE:
                return r, x
        if not _blank(row[x]):
            break
        x += 1
    if r + 1 < len(cells) and cells[r + 1][c][2] == BLUE:
        return r + 1, c
    return None


def picker_open(state):
    """True while the FastEcho group picker is open (its frame spans the
    screen from row 6 to row 22)."""
    cells = state[0]
    return (cells[5][0][0], cells[5][79][0], cells[21][0][0], cells[21][79][0]) == ("\u250c", "\u2510", "\u2514", "\u2518")


def field_edited(state, label, after=None):
    """(True, "") when the field after `label` is being edited in `state`
    (cells and cursor), else (False, why)."""
    cells, (cur_row, cur_col, shown) = state
    places = _label_places(cells, label)
    if not places:
        return False, "%r is not on the screen" % label
    if after is None:
        if len(places) > 1:
            return False, "%r stands %d times; name the label it follows" % (label, len(places))
        place = places[0]
    else:
        anchor = _label_places(cells, after)
        if len(anchor) != 1:
            return False, "%r is not one place on the screen" % after
        ar, ac = anchor[0]
        below = [p for p in places if p[1] == ac and p[0] > ar]
        later = [p for p in places if p > (ar, ac)]
        if not (below or later):
            return False, "no %r after %r" % (label, after)
        place = below[0] if below else later[0]
    v = _value_after(cells, place[0], place[1], len(label))
    if v is None:
        return False, "no value area after %r" % label
    vr, vc = v
    row, end, marked = cells[vr], vc, False
    while end < len(row) and (row[end][2] == BLUE or _grey_in_value(row[end])):
        marked = marked or (row[end][1], row[end][2]) == EDIT
        end += 1
    why = "the field after %r is not the one being edited" % label
    if not marked:
        return False, why
    if shown and not (cur_row == vr + 1 and vc + 1 <= cur_col <= end + 1):
        return False, why
    return True, ""


# -- mendrix -------------------------------------------------------------------

MENDRIX = os.environ.get("MENDRIX_BIN", "")
MAKE_DEMO = os.environ.get("MAKE_DEMO_BIN", "")
CREATE_PROMPT = "Unable to open MENDRIX.CFG, press SPACE to create, ESC to abort"
MENU_HELP = "Show general information about Tolvar-/Brisko-Setup"   # the menu bar's first entry


class DemoCase(unittest.TestCase):
    """Each test in a scratch directory of its own (`self.dir`) with the
    demo's FastEcho set-up in `self.fe` (`fe_dir` below it), skipped without
    MENDRIX_BIN, MAKE_DEMO_BIN and tmux.  The terminal in `self.term` is
    killed and the directory removed after the test, also when setUp stops
    half-way."""
    prefix = "mx-e2e-"
    fe_dir = "fe"

    def setUp(self):
        if not (MENDRIX and MAKE_DEMO and shutil.which("tmux")):
            self.skipTest("MENDRIX_BIN, MAKE_DEMO_BIN and tmux are needed")
        self.dir = tempfile.mkdtemp(prefix=self.prefix)
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.term = None
        self.addCleanup(lambda: self.term and self.term.kill())
        self.fe = os.path.join(self.dir, self.fe_dir)
        subprocess.run([MAKE_DEMO, self.fe], check=True, stdout=subprocess.DEVNULL)

    def install(self, directory, link=True):
        """mendrix in `directory` below self.dir (made when missing), as a
        link to the built program (MENDRIX.CFG belongs next to the link) or
        a copy; returns its path."""
        where = os.path.join(self.dir, directory)
        os.makedirs(where, exist_ok=True)
        program = os.path.join(where, "mendrix")
        if link:
            os.symlink(os.path.abspath(MENDRIX), program)
        else:
            shutil.copy(MENDRIX, program)
        return program


def shown_path(path, width=80):
    """A path as one row of the screen shows it: whole, or "..." and its end."""
    return path if len(path) <= width else "..." + path[len(path) - (width - 3):]


def wait_create_prompt(t, cfg, timeout=10.0):
    """Waits for the question whether to create MENDRIX.CFG: the prompt on
    row 25 and, on row 24 above it, the full path of `cfg` as the program
    shows it (from the root, links in it followed or not)."""
    wanted = {shown_path(os.path.abspath(cfg)), shown_path(os.path.realpath(cfg))}
    return t.wait_for(lambda rows: rows[24].startswith(CREATE_PROMPT) and rows[23].rstrip() in wanted,
                      timeout, "the question to create %s" % cfg)


def open_ra_group_sets(t):
    """From the menu bar: BBSystems -> Remote Access -> Group settings, until
    the list shows its slots."""
    t.keys("Right", "Right")
    t.wait_for_text("Define the settings for Remote_Access", row=25)
    t.keys("Enter")
    t.wait_for_text("General settings", row=12)
    t.keys("Down", "Enter")
    t.wait_for_text("Unused", row=8)


def create_config(t, cfg):
    """Answers the question to create `cfg` with SPACE; waits for the menu bar."""
    wait_create_prompt(t, cfg)
    t.keys("Space")
    return t.wait_for_text(MENU_HELP, row=25)


class KeyLog:
    """The keys mendrix appends to its MENDRIX_KEYLOG file, one line each."""

    def __init__(self, path):
        self.path = path

    def lines(self):
        try:
            with open(self.path) as f:
                return [line.strip() for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def wait(self, n, timeout=10.0):
        """The lines once there are `n` of them (or the timeout has passed)."""
        deadline = time.monotonic() + timeout
        while len(self.lines()) < n and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.lines()


def wait_wrapped_exit(t):
    """The exit status that a wrapper shell printed as "EXITED=<status>"."""
    rows = t.wait_for(lambda rs: any(r.startswith("EXITED=") for r in rs), what="program end")
    return int([r for r in rows if r.startswith("EXITED=")][0].split("=")[1])
