#!/usr/bin/env python3
"""The ProBoard, WME and SuperBBS set editors in a real terminal: on the demo
setup, MENDRIX.CFG is created, each board's entry reaches its chooser, a set
is typed in and kept with F10, its record lies in the file as written, and
the set list shows it when the editor is called again."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import DemoCase, Tmux, create_config  # noqa: E402

GROUP_START, GROUP_SIZE = 271126, 1554
AREA_START, AREA_SIZE = 667402, 430


def text_of(rec, at, size):
    return rec[at:at + size].split(b"\0", 1)[0]


class BoardsInTmux(DemoCase):
    prefix = "mx-e2e-boards-"

    def setUp(self):
        super().setUp()
        self.program = self.install("app", link=False)
        self.cfg = os.path.join(self.dir, "app", "MENDRIX.CFG")

    def start(self):
        env = {"TERM": "xterm-256color", "FE": self.fe, "ESCDELAY": "25"}
        self.term = t = Tmux(self.program, env=env, cwd=self.fe).start()
        create_config(t, self.cfg)
        t.wait_for_text("General", row=1)
        t.keys("Right", "Right")
        t.wait_for_text("Remote Access")
        return t

    def choose(self, t, board_keys, kind_downs):
        t.keys(*board_keys)
        t.keys("Enter")
        t.wait_for_text("General settings")
        t.keys(*(["Down"] * kind_downs))
        t.keys("Enter")
        t.wait_for_text("Unused", row=8)       # the set list of a new file
        t.keys("Enter")

    def record(self, start, size):
        with open(self.cfg, "rb") as f:
            data = f.read()
        return data[start:start + size]

    def reopen_shows(self, t, name):
        # The editor is called again: the list shows the saved set.
        t.wait_for_text(name, row=8)
        t.keys("Escape")
        t.wait_for_text("Remote Access")
        t.keys("Escape")

    def test_proboard_group_set(self):
        t = self.start()
        self.choose(t, ["Down"], 1)
        t.wait_for_text("Comment       :")
        t.wait_for_text("Your comment for this setting", row=25)
        t.text("PB e2e")
        t.go_to("Read Flags:")
        t.wait_for_text("Flag setting a user needs for reading", row=25)
        t.text("aab")   # A must not have, B must have
        t.wait_for(lambda rows: rows[10][40:42] == "AB", what="flags AB")
        t.keys("Escape")   # moves on without a question
        t.wait_for_text("Security level needed to write into an area", row=25)
        t.keys("F10")
        self.reopen_shows(t, "PB e2e")
        rec = self.record(GROUP_START, GROUP_SIZE)
        self.assertEqual(text_of(rec, 0, 60), b"PB e2e")
        self.assertEqual(rec[68:72], bytes([0x02, 0, 0, 0]))
        self.assertEqual(rec[72:76], bytes([0x01, 0, 0, 0]))
        self.assertEqual(rec[268], 0)

    def test_wme_group_set(self):
        t = self.start()
        self.choose(t, ["NPage"], 1)   # the disabled entry, reached with PgDn
        t.wait_for_text("Comment   :")
        t.text("WME e2e")
        t.go_to("Use Alias :")
        t.wait_for_text("Are users allowed/forced to use aliases?", row=25)
        t.keys("Space", "Space")
        t.wait_for_text("Use alias-file")
        t.keys("Tab")
        t.wait_for_text("Alias-file to use", row=25)
        t.text("ALIAS.TXT")
        t.keys("F10")
        self.reopen_shows(t, "WME e2e")
        rec = self.record(GROUP_START, GROUP_SIZE)
        self.assertEqual(text_of(rec, 0, 60), b"WME e2e")
        self.assertEqual(rec[275], 2)
        self.assertEqual(text_of(rec, 124, 59), b"ALIAS.TXT")

    def test_superbbs_area_set(self):
        t = self.start()
        self.choose(t, ["Down", "Down"], 2)   # QuickBBS is skipped
        t.wait_for_text("Description/Tag:")
        t.wait_for_text("For which area shall this setting be used ? (Areatag)", row=25)
        t.text("fido.test")
        t.go_to("Group          :")
        t.wait_for_text("To which SBBS-group these areas belong", row=25)
        t.text("c")
        t.go_to("Force Mail chk :")
        t.wait_for_text("Always use these areas in the mail check", row=25)
        t.text("y")
        t.keys("F10")
        self.reopen_shows(t, "fido.test")
        rec = self.record(AREA_START, AREA_SIZE)
        self.assertEqual(text_of(rec, 0, 50), b"fido.test")
        self.assertEqual(rec[255], ord("C"))
        self.assertEqual(rec[56], 0x40)


if __name__ == "__main__":
    unittest.main()
