"""The mouse in a real terminal: mendrix asks tmux for SGR mouse reports
(and gives them back on leaving; MENDRIX_MOUSE=off never asks), and a
journey by mouse through the menu bar, the board chooser, a set list, a
form with a refused value, the group picker and the save question.  The
reports are sent as a terminal sends them (ESC [ < b ; x ; y M / m)."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import PC_RGB, DemoCase, Tmux, create_config  # noqa: E402

WRAPPED = "./mendrix; echo EXITED=$?; exec sleep 600"


def press(t, row, col, button=0):
    t.raw("\x1b[<%d;%d;%dM" % (button, col, row))
    if button < 64:
        t.raw("\x1b[<%d;%d;%dm" % (button, col, row))


def wheel(t, down, times=1):
    for _ in range(times):
        press(t, 12, 40, 65 if down else 64)


class Mouse(DemoCase):
    prefix = "mx-e2e-mouse-"

    def setUp(self):
        super().setUp()
        self.program = self.install(".", link=False)
        self.cfg = os.path.join(self.dir, "MENDRIX.CFG")

    def flags(self):
        return self.term.tmux("display-message", "-p", "-t", "t", "#{mouse_standard_flag}#{mouse_sgr_flag}").strip()

    def test_reports_asked_for_and_given_back(self):
        for env, wanted in (({}, "11"), ({"MENDRIX_MOUSE": "off"}, "00"), ({"TERM": "vt100"}, "00")):
            with self.subTest(env=env):
                if os.path.exists(self.cfg):
                    os.unlink(self.cfg)
                t = self.term = Tmux(WRAPPED, env=dict(env, FE=self.fe), cwd=self.dir).start()
                try:
                    create_config(t, self.cfg)
                    self.assertEqual(self.flags(), wanted)
                    t.keys("Escape")
                    t.wait_for_text("EXITED=0")
                    self.assertEqual(self.flags(), "00")
                finally:
                    t.kill()

    def cursor_in(self, row, first_col, last_col):
        r, c, shown = self.term.cursor()
        return shown and r == row and first_col <= c <= last_col

    def test_journey_by_mouse(self):
        t = self.term = Tmux("exec ./mendrix", env={"FE": self.fe}, cwd=self.dir, record_status=True).start()
        create_config(t, self.cfg)
        # BBSystems -> Remote Access -> Group settings.
        press(t, 1, 25)
        t.wait_for_text("Define the settings for Remote_Access", row=25)
        press(t, 3, 25)
        t.wait_for_text("General settings", row=12)
        press(t, 13, 30)
        t.wait_for_text("Unused", row=8)
        # A click moves the bar to the second slot, a second click opens it.
        press(t, 9, 20)
        t.wait_for(lambda rows: t.cells()[8][10][2] == 0, what="the bar on the second slot")
        press(t, 9, 20)
        t.wait_for_text("Comment for this set:", row=3)

        # The comment is required: a click elsewhere keeps the cursor there
        # until it has one.
        press(t, 6, 23)
        t.text("Mouse set")
        t.wait_for(lambda rows: "Mouse\u2591set" in rows[2], what="the comment typed")
        self.assertTrue(self.cursor_in(3, 26, 40), t.cursor())
        # Read Security: 99999 is refused; a click on "Type" keeps the cursor.
        press(t, 6, 23)
        t.wait_for(lambda rows: self.cursor_in(6, 21, 26), what="the cursor in Read Security")
        t.text("99999")
        press(t, 6, 40)
        t.wait_for(lambda rows: "99999" in rows[5], what="99999 typed")
        self.assertTrue(self.cursor_in(6, 21, 27), t.cursor())
        t.keys("BSpace", "BSpace")
        press(t, 3, 60)   # the three digits pass; the cursor goes to the comment's end
        t.wait_for(lambda rows: self.cursor_in(3, 36, 36), what="the cursor in the comment")

        # The group picker: a click opens it, the wheel moves, a click marks
        # the highlighted group, a click outside leaves it for that field.
        press(t, 20, 30)
        t.wait_for(lambda rows: rows[5].startswith("\u250c"), what="the group picker")
        wheel(t, down=True, times=2)       # A -> C
        press(t, 10, 10)                   # C is highlighted: marked
        t.wait_for(lambda rows: rows[9][2] == "\u25a0", what="group C marked")
        press(t, 3, 30)
        t.wait_for(lambda rows: "Valid for FE-Groups: C" in rows[19], what="C in the form")
        self.assertTrue(self.cursor_in(3, 27, 36), t.cursor())

        # ESC asks; the "Y" of the question answers it.
        t.keys("Escape")
        t.wait_for_text("Save changes (Y/N) ?", row=12)
        press(t, 12, 43)
        t.wait_for_text("Mouse set", row=9)
        # The wheel moves the bar down the list until the set scrolls away.
        wheel(t, down=True, times=16)
        t.wait_for(lambda rows: "Mouse set" not in "".join(rows), what="the list scrolled")
        self.assertEqual(t.cells()[21][10][2], 0, "the bar on the last row")
        t.keys("Escape", "Escape", "Escape")
        self.assertEqual(t.exit_status(), 0)

        dump = subprocess.run([self.program, "--dump"], capture_output=True, text=True,
                              env=dict(os.environ, FE=self.fe), check=True).stdout
        self.assertIn('ra.group[2].comment = "Mouse set"', dump)
        self.assertIn("ra.group[2].read_security = 999\n", dump)
        self.assertIn('ra.group[2].valid_for_fe_groups = "C"', dump)
        self.assertTrue(PC_RGB)


if __name__ == "__main__":
    unittest.main()
