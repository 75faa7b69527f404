"""The special-board list in a real terminal: the demo set-up (FrontDoor,
300 areas, ten users in SETUP.FD) is opened through Mailer -> FrontDoor, one
board is named and given two users, another is cleared, the form is kept,
and the bytes of section 6 in MENDRIX.CFG are checked."""
import os
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import DemoCase, Tmux, create_config  # noqa: E402

SECTION6_DATA = 814   # header of section 6 at 808
RECORD = 54


class SpecialBoardsInTmux(DemoCase):
    prefix = "mx-e2e-boards-"

    def setUp(self):
        super().setUp()
        self.app = os.path.dirname(self.install("app"))   # MENDRIX.CFG belongs next to the link

    def record(self, cfg, i):
        return cfg[SECTION6_DATA + i * RECORD:SECTION6_DATA + (i + 1) * RECORD]

    def test_named_board_with_two_users_and_a_cleared_board(self):
        env = {"FE": self.fe, "FD": self.fe + "/"}
        t = self.term = Tmux("exec ./mendrix", env=env, cwd=self.app, record_status=True).start()
        create_config(t, os.path.join(self.app, "MENDRIX.CFG"))
        t.wait_for_text(" General ")
        t.keys("Right")
        t.wait_for_text("Setup the FrontDoor part")
        t.keys("Enter")
        t.wait_for_text("Aka-Matching")
        t.keys("Up")                                  # Description -> User-Access
        t.wait_for_text("Allow only single Users access", row=25)
        t.wait_for_text("Unused", row=8)

        # First record: typed in lower case, users 0 and 2 allowed.
        t.keys("Enter")
        t.text("test.echo")
        t.keys("Enter")
        rows = t.wait_for_text("Hanna Vogt", row=12)
        self.assertIn("Sysop", rows[13])
        t.keys("Escape")                              # the user window ignores ESC
        time.sleep(0.3)                               # a lone ESC, not the start of a sequence
        t.keys("Space", "Down", "Down", "Space")
        t.wait_for(lambda r: r[13][72:73] == "\u25a0", what="mark of user 2")
        t.keys("F10")
        t.wait_for(lambda r: "Hanna Vogt" not in r[11], what="user window closed")
        self.assertIn("TEST.ECHO", t.row(8))

        # Second record: cleared, becomes "Unused" without a user window.
        t.keys("Down", "Enter", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "Enter")
        t.wait_for_text("Unused", row=9)
        t.keys("Tab")                                 # back to the form's first field
        t.wait_for_text("What to use as Area-Name", row=25)
        t.keys("F10")                                 # keep: the main loop saves
        t.wait_for_text("Setup the FrontDoor part", row=25)
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)

        with open(os.path.join(self.app, "MENDRIX.CFG"), "rb") as f:
            cfg = f.read()
        self.assertEqual(len(cfg), 777052)
        self.assertEqual((cfg[808], struct.unpack_from("<I", cfg, 810)[0]), (6, 14584))
        r0, r1, r2 = (self.record(cfg, i) for i in range(3))
        self.assertEqual(struct.unpack_from("<I", r0, 8)[0], 0b101)
        self.assertEqual(r0[12:22], b"TEST.ECHO\0")
        self.assertEqual(r0[:8], bytes(8))
        self.assertEqual(struct.unpack_from("<I", r1, 8)[0], 0)
        self.assertEqual(r1[12:19], b"Unused\0")
        self.assertEqual(r2[12:19], b"Unused\0")


if __name__ == "__main__":
    unittest.main()
