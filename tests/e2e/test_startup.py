"""mendrix in a real terminal: start-up screen, key codes end to end,
creating MENDRIX.CFG, small terminals and giving the terminal back."""
import os
import re
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import CREATE_PROMPT as PROMPT, DemoCase, KeyLog, Tmux, shown_path, wait_wrapped_exit  # noqa: E402

TITLE = "  Tolvar & Brisko; Setup V1.13; Software made in Germany  "
ENLARGE = "Please enlarge the terminal to 80 x 25"
NEW_FILE_SIZE = 777052

# The program runs between two snapshots of the terminal mode; the pid file
# lets a test send signals to it.
# The shell catches SIGINT (so Ctrl-C ends only the program) without
# ignoring it (ignored signals would be inherited).
WRAPPER = ("trap 'echo INT' INT; stty -g > before.stty; echo BEFORE-MENDRIX; "
           "sh -c 'echo $$ > mendrix.pid; exec ./mendrix'; rc=$?; "
           "stty -g > after.stty; echo EXITED=$rc; exec sleep 600")


class MendrixInTmux(DemoCase):
    def setUp(self):
        super().setUp()
        # A link in another directory: MENDRIX.CFG belongs next to the link.
        self.app = os.path.dirname(self.install("app"))
        self.keylog = KeyLog(os.path.join(self.dir, "keys.log"))
        self.cfg = os.path.join(self.app, "MENDRIX.CFG")

    def start(self, width=80, height=25, term="tmux-256color"):
        env = {"FE": self.fe, "FD": self.fe + "/", "MENDRIX_KEYLOG": self.keylog.path}
        self.term = Tmux(WRAPPER, width, height, env=env, cwd=self.app, term=term).start()
        return self.term

    def assert_terminal_given_back(self):
        rows = self.term.rows()
        text = "\n".join(rows)
        self.assertIn("BEFORE-MENDRIX", text, "the screen from before the program is back")
        self.assertNotIn("\u2591", text, "no desktop left on the screen")
        with open(os.path.join(self.app, "before.stty")) as a, open(os.path.join(self.app, "after.stty")) as b:
            self.assertEqual(a.read(), b.read(), "terminal modes restored")

    def assert_start_screen(self):
        rows = self.term.wait_for_text(PROMPT, row=25)
        self.assertTrue(rows[24].startswith(PROMPT), rows[24])
        # Above the prompt the full path of the file it asks about.
        self.assertEqual(rows[23].rstrip(), shown_path(os.path.realpath(self.cfg)))
        # The desktop is drawn before the prompt, the title line only after
        # MENDRIX.CFG has been loaded.
        for r in range(1, 23):
            self.assertEqual(rows[r], "\u2591" * 80, "desktop row %d" % (r + 1))
        return rows

    def assert_title(self, rows):
        self.assertEqual(rows[12], "\u2591" * 10 + TITLE + "\u2591" * 12)

    def cursor_shown(self):
        return self.term.tmux("display-message", "-p", "-t", "t", "#{cursor_flag}").strip()

    def assert_colours(self):
        # Desktop blue (PC 1) on light grey (PC 7) and the prompt in black on
        # light grey; the terminal numbers blue 4 and red 1, so a red SGR
        # code on this screen would mean a wrong colour mapping.
        sgr = set()
        for params in re.findall(r"\x1b\[([0-9;]*)m", "\n".join(self.term.rows(colours=True))):
            sgr.update(params.split(";"))
        self.assertTrue({"34", "47", "30"} <= sgr, sgr)
        self.assertFalse({"31", "41"} & sgr, sgr)

    def test_start_screen_keys_and_esc(self):
        t = self.start()
        self.assert_start_screen()
        # Colours: desktop blue (PC 1) on light grey (PC 7), which the
        # terminal calls 4 and 7; red (terminal 1) would mean a wrong mapping.
        self.assert_colours()

        sends = [
            (lambda: t.keys("F10"), ["ext 68"]),
            (lambda: t.keys("BTab"), ["ext 15"]),
            (lambda: t.keys("Up", "Down", "Left", "Right"), ["ext 72", "ext 80", "ext 75", "ext 77"]),
            (lambda: t.text("\u00e4"), ["chr 132"]),
            (lambda: t.keys("F1", "F2"), ["ext 59", "ext 60"]),
            (lambda: t.keys("Home", "End", "PPage", "NPage", "IC", "DC"),
             ["ext 71", "ext 79", "ext 73", "ext 81", "ext 82", "ext 83"]),
            (lambda: t.raw("\x1bOA\x1b[1;5D"), ["ext 72", "ext 75"]),    # SS3 and modified forms
            (lambda: t.raw("\x1b0\x1b1\x1b2"), ["ext 68", "ext 59", "ext 60"]),  # Alt-0/1/2
            (lambda: t.raw("\x1b[[B\x1b[15~"), ["ext 60"]),             # linux F2; F5 swallowed
            (lambda: t.text("A\u00df\u20ac\u00d6"), ["chr 65", "chr 225", "chr 153"]),  # no euro
            (lambda: t.keys("Enter", "Tab", "BSpace"), ["chr 13", "chr 9", "chr 8"]),
        ]
        expected = []
        for send, keys in sends:
            send()
            expected += keys
            self.assertEqual(self.keylog.wait(len(expected)), expected)
        self.assertEqual(self.cursor_shown(), "0", "start-up hides the cursor")
        # None of these keys answers the prompt.
        self.assertTrue(t.row(25).startswith(PROMPT))
        self.assertFalse(os.path.exists(self.cfg))

        t.keys("Escape")
        self.assertEqual(wait_wrapped_exit(self.term), 99)
        self.assertEqual(self.keylog.lines()[-1], "chr 27")
        self.assertFalse(os.path.exists(self.cfg), "ESC creates no file")
        self.assert_terminal_given_back()
        self.assertEqual(self.cursor_shown(), "1", "cursor shown again")

    def test_space_creates_config_and_esc_leaves(self):
        t = self.start()
        self.assert_start_screen()
        t.keys("x")
        self.keylog.wait(1)
        t.keys("Space")
        t.wait_for(lambda rs: not rs[24].startswith(PROMPT), what="prompt gone")
        deadline = time.monotonic() + 10
        while not (os.path.exists(self.cfg) and os.path.getsize(self.cfg) == NEW_FILE_SIZE):
            self.assertLess(time.monotonic(), deadline, "MENDRIX.CFG of %d bytes" % NEW_FILE_SIZE)
            time.sleep(0.05)
        rows = t.wait_for_text(TITLE, row=13)
        self.assert_title(rows)
        self.assertEqual(rows[23], "\u2591" * 80, "the path above the prompt went with it")
        time.sleep(0.2)
        t.keys("Escape")
        self.assertEqual(wait_wrapped_exit(self.term), 0)
        self.assertEqual(os.path.getsize(self.cfg), NEW_FILE_SIZE)
        self.assert_terminal_given_back()

    def test_small_terminal_waits_until_enlarged(self):
        t = self.start(60, 20)
        t.wait_for_text(ENLARGE, row=1)
        t.keys("x", "Space")
        time.sleep(0.3)
        self.assertEqual(self.keylog.lines(), [], "keys typed blind are not acted upon")
        self.assertFalse(os.path.exists(self.cfg))
        t.resize(80, 25)
        self.assert_start_screen()
        self.assertNotIn(ENLARGE, t.screen_text())
        t.resize(79, 25)
        t.wait_for_text(ENLARGE, row=1)
        t.resize(100, 30)
        rows = self.assert_start_screen()
        self.assertEqual(rows[25:30], [""] * 5, "larger terminal: screen at the top left")
        t.keys("Escape")
        self.assertEqual(wait_wrapped_exit(self.term), 99)
        self.assert_terminal_given_back()

    def test_too_small_says_its_size_and_how_to_leave(self):
        # 80 x 24, a common default: the size it has and the way out; ESC
        # there ends mendrix (nothing created), as Ctrl-C does.
        for how, code in (("Escape", 0), ("C-c", 128 + signal.SIGINT)):
            with self.subTest(how=how):
                t = self.start(80, 24)
                rows = t.wait_for_text(ENLARGE + " (it is 80 x 24).", row=1)
                self.assertEqual(rows[1], "ESC or Ctrl-C ends mendrix.")
                t.keys(how)
                self.assertEqual(wait_wrapped_exit(self.term), code)
                self.assertFalse(os.path.exists(self.cfg))
                self.assert_terminal_given_back()
                t.kill()

    def test_eight_colour_terminal(self):
        t = self.start(term="screen")
        self.assert_start_screen()
        self.assert_colours()
        t.keys("Escape")
        self.assertEqual(wait_wrapped_exit(self.term), 99)
        self.assert_terminal_given_back()

    def test_signals_give_the_terminal_back(self):
        for how, code in (("SIGTERM", 128 + signal.SIGTERM), ("C-c", 128 + signal.SIGINT),
                          ("SIGHUP", 128 + signal.SIGHUP)):
            with self.subTest(how=how):
                for f in ("mendrix.pid", "after.stty"):
                    if os.path.exists(os.path.join(self.app, f)):
                        os.unlink(os.path.join(self.app, f))
                t = self.start()
                self.assert_start_screen()
                if how == "C-c":
                    t.keys("C-c")
                else:
                    with open(os.path.join(self.app, "mendrix.pid")) as f:
                        os.kill(int(f.read()), getattr(signal, how))
                self.assertEqual(wait_wrapped_exit(self.term), code)
                self.assert_terminal_given_back()
                t.kill()


if __name__ == "__main__":
    unittest.main(verbosity=2)
