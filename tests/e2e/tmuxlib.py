"""Small helper for driving a program in a real terminal (tmux).

Each Tmux object runs its own tmux server on a private socket, so tests can
run in parallel and never touch a user's sessions.  Standard library only.
The end of the file holds what the tests of mendrix share: the demo set-up
in a scratch directory, the question that creates MENDRIX.CFG, the key log.
"""
import os
import shlex
import shutil
import subprocess
import tempfile
import time
import unittest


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
        self.socket = "mx-e2e-%d-%d" % (os.getpid(), id(self))
        self.started = False
        self._conf = None

    # -- low level ---------------------------------------------------------
    def tmux(self, *args, check=True):
        env = dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("TMUX", None)
        r = subprocess.run(["tmux", "-u", "-L", self.socket, "-f", self._conf or os.devnull] + list(args),
                           stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           env=env, timeout=30)
        if check and r.returncode != 0:
            raise TmuxError("tmux %s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
        return r.stdout.decode("utf-8", errors="replace")

    # -- life cycle --------------------------------------------------------
    def start(self):
        fd, self._conf = tempfile.mkstemp(prefix="mx-tmux-", suffix=".conf")
        with os.fdopen(fd, "w") as f:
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
            fd, self.status_path = tempfile.mkstemp(prefix="mx-status-")
            os.close(fd)
            os.unlink(self.status_path)
            shell = "%s; echo $? > %s" % (shell, shlex.quote(self.status_path))
        self.tmux("new-session", "-d", "-s", "t", "-x", str(self.width), "-y", str(self.height), shell)
        self.started = True
        return self

    def kill(self):
        if self.started:
            self.tmux("kill-server", check=False)
            self.started = False
        if self.status_path:
            try:
                os.unlink(self.status_path)
            except OSError:
                pass
        if self._conf:
            try:
                os.unlink(self._conf)
            except OSError:
                pass
            self._conf = None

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
