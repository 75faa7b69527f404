"""Small helper for driving a program in a real terminal (tmux).

Each Tmux object runs its own tmux server on a private socket in a temporary
directory of its own (with the server's configuration and the exit-status
file), so tests can run in parallel and never touch a user's sessions; the
directory goes when the server is killed, at the latest when Python exits.
Standard library only.
"""
import atexit
import os
import shlex
import shutil
import subprocess
import tempfile
import time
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
        env.pop("TMUX", None)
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

    def wait_for_text(self, text, row=None, timeout=10.0):
        if row is None:
            return self.wait_for(lambda rows: any(text in r for r in rows), timeout, repr(text))
        return self.wait_for(lambda rows: text in rows[row - 1], timeout, "%r on row %d" % (text, row))
