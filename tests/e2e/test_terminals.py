"""What real terminals hand mendrix: a TERM this machine has no description
for (it falls back and says so once), TERM=dumb (refused before anything is
written to the terminal), signals that end the program (the terminal modes
are back afterwards and the exit status names the signal), Alt+letter keys
(ignored everywhere, a lone ESC still works), an arrow key whose bytes arrive
slowly (ESCDELAY), and control bytes in FE (printed as visible escapes)."""
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import (MENU_HELP, DemoCase, KeyLog, Tmux, create_config, wait_create_prompt,  # noqa: E402
                     wait_wrapped_exit)

TITLE = "Tolvar & Brisko; Setup V1.13; Software made in Germany"
SPLIT_ESCDELAY_MS = 150   # what mendrix waits after a lone ESC once a key came in pieces

# The shell's terminal modes before and after the program; the pid file lets
# the test signal the program itself.  No core files from the signals that
# would write one.
WRAPPER = ("ulimit -c 0; trap 'echo INT' INT; stty -a > before.stty; echo BEFORE-MENDRIX; "
           "sh -c 'echo $$ > mendrix.pid; exec ./mendrix'; rc=$?; "
           "stty -a > after.stty; echo EXITED=$rc; exec sleep 600")


class Terminals(DemoCase):
    prefix = "mx-e2e-terms-"

    def setUp(self):
        super().setUp()
        self.install(".", link=False)
        self.keylog = KeyLog(os.path.join(self.dir, "keys.log"))
        self.cfg = os.path.join(self.dir, "MENDRIX.CFG")

    # -- helpers -------------------------------------------------------------
    def start(self, env=None, prefix="", term="tmux-256color"):
        for f in ("mendrix.pid", "before.stty", "after.stty", "keys.log"):
            if os.path.exists(os.path.join(self.dir, f)):
                os.unlink(os.path.join(self.dir, f))
        if self.term:
            self.term.kill()
        full = {"FE": self.fe, "FD": self.fe + "/", "MENDRIX_KEYLOG": self.keylog.path}
        full.update(env or {})
        self.term = Tmux(prefix + WRAPPER, env=full, cwd=self.dir, term=term).start()
        return self.term

    def joined_text(self):
        """The pane with wrapped lines joined."""
        return self.term.tmux("capture-pane", "-p", "-J", "-t", "t")

    def pane(self, fmt):
        return self.term.tmux("display-message", "-p", "-t", "t", fmt).strip()

    def assert_terminal_given_back(self):
        text = self.term.screen_text()
        self.assertIn("BEFORE-MENDRIX", text, "the screen from before the program is back")
        self.assertNotIn("\u2591", text, "no desktop left on the screen")
        self.assertEqual(self.pane("#{alternate_on}"), "0", "alternate screen left")
        self.assertEqual(self.pane("#{cursor_flag}"), "1", "cursor shown")
        with open(os.path.join(self.dir, "before.stty")) as a, open(os.path.join(self.dir, "after.stty")) as b:
            self.assertEqual(a.read(), b.read(), "stty -a as before")

    def to_menu(self, t):
        create_config(t, self.cfg)
        t.wait_for_text(TITLE, row=13)

    # -- TERM ----------------------------------------------------------------
    def test_unknown_term_falls_back_and_says_so_once(self):
        for term, used in (("xterm-kitty", "xterm-256color"), ("alacritty", "xterm-256color"), (None, "xterm-256color")):
            with self.subTest(term=term):
                # A machine with ncurses-term describes alacritty: no fallback there.
                if term and subprocess.run(["infocmp", term], capture_output=True).returncode == 0:
                    self.skipTest("this machine describes %s" % term)
                prefix = "unset TERM; " if term is None else ""
                t = self.start(env={"TERM": term} if term else None, prefix=prefix)
                wait_create_prompt(t, self.cfg)
                # 16 colours: desktop blue on light grey as on a known terminal.
                self.assertIn("\x1b[34m", "\n".join(t.rows(colours=True)).replace(";", "m\x1b["))
                t.keys("Escape")
                self.assertEqual(wait_wrapped_exit(self.term), 99)
                self.assert_terminal_given_back()
                text = self.joined_text()
                notice = "the screen was driven as '%s'" % used
                self.assertEqual(text.count(notice), 1, text)
                if term:
                    self.assertIn("no description of the terminal type '%s'" % term, text)
                else:
                    self.assertIn("TERM is not set", text)

    def test_dumb_terminal_is_refused_before_any_output(self):
        log = os.path.join(self.dir, "out.log")
        t = self.start(env={"TERM": "dumb"}, prefix="sleep 1; ")
        t.tmux("pipe-pane", "-t", "t", "-o", "cat >> %s" % log)
        code = wait_wrapped_exit(self.term)
        self.assertNotEqual(code, 0)
        text = self.joined_text()
        self.assertIn("the terminal type 'dumb' cannot place the cursor", text)
        with open(log, "rb") as f:
            out = f.read()
        self.assertIn(b"cannot place the cursor", out)
        self.assertNotIn(b"\x1b", out, "nothing but the message reached the terminal")
        self.assertFalse(os.path.exists(self.cfg))
        with open(os.path.join(self.dir, "before.stty")) as a, open(os.path.join(self.dir, "after.stty")) as b:
            self.assertEqual(a.read(), b.read())

    # -- signals -------------------------------------------------------------
    def test_signals_that_end_the_program_give_the_terminal_back(self):
        sigs = ["SIGUSR1", "SIGUSR2", "SIGALRM", "SIGPIPE", "SIGXCPU", "SIGVTALRM", "SIGPROF",
                "SIGQUIT", "SIGIO", "SIGSYS", "SIGTRAP"]
        cases = [(name, getattr(signal, name)) for name in sigs]
        cases.append(("SIGRTMIN+3", signal.SIGRTMIN + 3))
        for name, number in cases:
            with self.subTest(signal=name):
                t = self.start()
                wait_create_prompt(t, self.cfg)
                self.assertEqual(self.pane("#{alternate_on}"), "1")
                with open(os.path.join(self.dir, "mendrix.pid")) as f:
                    os.kill(int(f.read()), number)
                self.assertEqual(wait_wrapped_exit(self.term), 128 + number)
                self.assert_terminal_given_back()

    # -- keys ------------------------------------------------------------------
    def test_alt_letters_are_ignored_in_the_menu_bar(self):
        t = self.start()
        self.to_menu(t)
        # Each Alt key as the terminal sends it: ESC and the key in one write.
        for seq in (b"\x1bg", b"\x1bx", b"\x1bq", b"\x1bX", b"\x1b\xc3\xa4", b"\x1b-"):
            t.raw(seq)
        self.assertEqual(self.keylog.wait(7), ["chr 32", "ext 34", "ext 45", "ext 16", "ext 45", "ext 0", "ext 0"])
        time.sleep(0.2)
        self.assertEqual(self.pane("#{pane_dead}"), "0", "still running")
        self.assertIn(MENU_HELP, t.row(25))
        t.keys("Down")
        t.wait_for_text("Enter some System-Settings", row=25)
        t.raw(b"\x1b1")                                # Alt-1 is still F1
        self.assertEqual(self.keylog.wait(9)[-1], "ext 59")
        t.keys("Escape")                               # a lone ESC still ends the program
        self.assertEqual(wait_wrapped_exit(self.term), 0)
        self.assert_terminal_given_back()

    def test_alt_letters_do_not_answer_in_a_changed_form(self):
        t = self.start()
        self.to_menu(t)
        t.keys("Down")
        t.wait_for_text("Enter some System-Settings", row=25)
        t.keys("Enter")
        t.wait_for_text("Name    :", row=12)
        t.text("Changed")
        t.keys("Tab")                                  # the change is made; on to the next field
        t.wait_for_text("Name    : Changed", row=12)
        for seq in (b"\x1bn", b"\x1by", b"\x1bN"):
            t.raw(seq)
        # Space, Down, Enter, the seven letters, Tab, then the three Alt keys.
        self.assertEqual(self.keylog.wait(3 + 7 + 1 + 3)[-3:], ["ext 49", "ext 21", "ext 49"])
        time.sleep(0.2)
        rows = t.rows()
        self.assertIn("Name    : Changed", rows[11], "the form is still open")
        self.assertFalse(any("Save changes" in r for r in rows), "no question asked")
        t.keys("Escape")                               # the lone ESC asks
        t.wait_for_text("Save changes (Y/N) ?")
        time.sleep(0.1)
        t.text("n")
        t.wait_for(lambda rs: "Name    :" not in rs[11], what="form closed")
        t.wait_for_text("Enter some System-Settings", row=25)
        t.keys("Escape")
        self.assertEqual(wait_wrapped_exit(self.term), 0)
        with open(self.cfg, "rb") as f:
            cfg = f.read()
        self.assertNotIn(b"Changed", cfg, "the change was dropped")

    def arrow_with_pauses(self, t, pause):
        """Sends ESC [ A with `pause` seconds between the bytes; returns the
        longest gap there really was (a loaded machine can stretch it)."""
        longest, last = 0.0, None
        for i, byte in enumerate(b"\x1b[A"):
            if i:
                time.sleep(pause)
            t.raw(bytes([byte]))
            now = time.monotonic()
            if last is not None:
                longest = max(longest, now - last)
            last = now
        return longest

    def test_slow_arrow_key_and_escdelay(self):
        # (ESCDELAY, pauses between the bytes of ESC [ A of each arrow key,
        # keys that arrive).  Without ESCDELAY a lone ESC waits 25 ms until
        # an arrow key is seen arriving in pieces, then 150 ms: after one
        # whose bytes came 10 ms apart, one with 80 ms pauses comes whole.
        # A slow key before that becomes ESC (which ends the prompt; what
        # follows it is dropped, not typed as "[A"); an ESCDELAY longer than
        # the pauses mends that, a shorter one does not.
        for delay, pauses, keys in ((None, (0.01, 0.08), ["ext 72", "ext 72"]), (None, (0.08,), ["chr 27"]),
                                    ("150", (0.08,), ["ext 72"]), ("20", (0.1,), ["chr 27"]),
                                    ("400", (0.15,), ["ext 72"])):
            with self.subTest(escdelay=delay, pauses=pauses):
                # The wait in force for each key: fixed, or 25 ms before the
                # first key seen in pieces and 150 ms after it.
                limits = [int(delay) / 1000.0] * len(pauses) if delay else \
                    [0.025] + [SPLIT_ESCDELAY_MS / 1000.0] * (len(pauses) - 1)
                for attempt in range(3):
                    t = self.start(env={"ESCDELAY": delay} if delay else None)
                    wait_create_prompt(t, self.cfg)
                    in_time = True
                    for i, (pause, limit) in enumerate(zip(pauses, limits)):
                        in_time = self.arrow_with_pauses(t, pause) < limit * 0.9 and in_time
                        self.keylog.wait(i + 1)
                    # A key expected whole needs its bytes to have come within
                    # the delay; when the machine stretched a gap past it, the
                    # try says nothing and is made again.
                    if keys[0] == "chr 27" or in_time or attempt == 2:
                        break
                got = self.keylog.wait(len(keys))
                time.sleep(0.5)
                self.assertEqual(self.keylog.lines()[:len(keys)], keys)
                if keys[0] != "chr 27":
                    self.assertEqual(self.keylog.lines(), keys, "nothing else came")
                    t.keys("Escape")
                self.assertEqual(wait_wrapped_exit(self.term), 99, got)
                self.assert_terminal_given_back()

    # -- FE --------------------------------------------------------------------
    def test_control_bytes_in_fe_are_printed_as_escapes(self):
        log = os.path.join(self.dir, "out.log")
        t = self.start(env={"FE": "/x\x1b]2;TITLE\x07\x1b[31m"}, prefix="sleep 1; ")
        t.tmux("pipe-pane", "-t", "t", "-o", "cat >> %s" % log)
        title = self.pane("#{pane_title}")
        self.assertEqual(wait_wrapped_exit(self.term), 99)
        self.assertIn("Unable to open /x\\x1b]2;TITLE\\x07\\x1b[31m\\FASTECHO.CFG, aborting!", self.joined_text())
        self.assertEqual(self.pane("#{pane_title}"), title)
        with open(log, "rb") as f:
            out = f.read()
        for bad in (b"\x1b]", b"\x07", b"\x1b[31m"):
            self.assertNotIn(bad, out)


if __name__ == "__main__":
    unittest.main(verbosity=2)
