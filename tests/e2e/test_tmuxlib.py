#!/usr/bin/env python3
"""The real-terminal helper that goes to a field by its label: the colours
read back from the pane, and on the system settings form a field reached
forwards and backwards, a label that is not there and a field that keeps
the cursor failing with the screen."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Tmux, TmuxError, _sgr  # noqa: E402

MENDRIX = os.environ.get("MENDRIX_BIN", "")
MAKE_DEMO = os.environ.get("MAKE_DEMO_BIN", "")


class Colours(unittest.TestCase):
    def test_sgr_codes_as_pc_colours(self):
        cases = [
            ("30", (None, None), (0, None)),      # black
            ("97", (None, None), (15, None)),     # bright white
            ("96;44", (None, None), (11, 1)),     # light cyan on blue
            ("47", (0, None), (0, 7)),            # light grey background
            ("38;5;12", (None, 1), (9, 1)),       # bright blue, 256-colour form
            ("39", (15, 1), (None, 1)),
            ("", (15, 1), (None, None)),          # ESC [ m resets
        ]
        for params, before, after in cases:
            with self.subTest(params=params):
                self.assertEqual(_sgr(params, *before), after)


class GoToField(unittest.TestCase):
    def setUp(self):
        if not (MENDRIX and MAKE_DEMO and shutil.which("tmux")):
            self.skipTest("MENDRIX_BIN, MAKE_DEMO_BIN and tmux are needed")
        self.dir = tempfile.mkdtemp(prefix="mx-e2e-tmuxlib-")
        fe = os.path.join(self.dir, "fe")
        subprocess.run([MAKE_DEMO, fe], check=True, stdout=subprocess.DEVNULL)
        app = os.path.join(self.dir, "app")
        os.mkdir(app)
        program = os.path.join(app, "mendrix")
        shutil.copy(MENDRIX, program)
        self.term = t = Tmux(program, env={"TERM": "xterm-256color", "FE": fe, "ESCDELAY": "25"}, cwd=fe).start()
        t.wait_for_text("press SPACE to create", row=25)
        t.keys("Space")
        t.wait_for_text("Show general information", row=25)
        t.keys("Down")
        t.wait_for_text("Enter some System-Settings", row=25)
        t.keys("Enter")
        t.wait_for_text("Name    :", row=12)

    def tearDown(self):
        self.term.kill()
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_forwards_and_backwards(self):
        t = self.term
        t.text("Op")                    # the new file's empty name would hold the cursor
        t.go_to("Sound:")
        self.assertIn("sound", t.row(25).lower())
        t.go_to("Loglevel:", key="BTab")
        t.text("3")
        t.wait_for_text("Loglevel: 3", row=14)

    def test_label_not_on_the_screen(self):
        with self.assertRaises(TmuxError) as e:
            self.term.go_to("Nowhere:")
        self.assertIn("'Nowhere:' is not on the screen", str(e.exception))
        self.assertIn("Loglevel:", str(e.exception))   # the screen

    def test_field_that_keeps_the_cursor(self):
        t = self.term
        # The new file's name is empty: the name field holds the cursor, and
        # row 25 says why.
        t.wait_for(lambda rows: "Name    : \u2591\u2591\u2591" in rows[11], what="the empty name")
        with self.assertRaises(TmuxError) as e:
            t.go_to("Loglevel:")
        # The first Tab brings the reason to row 25, the second the same screen.
        self.assertIn("was never reached with Tab (2 presses", str(e.exception))
        self.assertIn("This field may not be left empty", str(e.exception))


if __name__ == "__main__":
    unittest.main()
