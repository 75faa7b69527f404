#!/usr/bin/env python3
"""Remote Access group sets in a real terminal: on the demo setup a new
MENDRIX.CFG is created, BBSystems -> Remote Access -> Group settings lists
255 unused slots, a set is typed into slot 1 and kept with F10; its record is
checked in the file, and the list reopens on it and opens it again."""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import DemoCase, Tmux, create_config, open_ra_group_sets  # noqa: E402

GROUP_SETS = 271126     # record 0 of section 8
GROUP_SET_SIZE = 1554


class RaSetsInTmux(DemoCase):
    prefix = "mx-e2e-ra-sets-"

    def setUp(self):
        super().setUp()
        self.install(".", link=False)
        self.cfg = os.path.join(self.dir, "MENDRIX.CFG")

    def record(self):
        with open(self.cfg, "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 777052)
        return data[GROUP_SETS:GROUP_SETS + GROUP_SET_SIZE]

    def test_create_save_and_reopen_a_group_set(self):
        t = self.term = Tmux("exec ./mendrix", env={"FE": self.fe, "ESCDELAY": "25"}, cwd=self.dir).start()
        create_config(t, self.cfg)
        open_ra_group_sets(t)
        self.assertIn("Unused", t.row(22))      # slot 15

        t.keys("Enter")
        t.wait_for_text("Your comment for this setting", row=25)
        t.wait_for_text("Comment for this set:", row=3)
        t.text("Fido echoes")
        t.go_to("Description to use  :")
        t.keys("Space")                          # Areatag
        t.go_to("Read Security  :")
        t.wait_for_text("Security level needed to read in an area", row=25)
        t.text("20")
        t.go_to("A-Flag :", after="Read Security  :")
        t.text("xo")
        t.go_to("B-Flag :", after="Read Security  :")
        t.wait_for_text("B-Flag setting a user needs for reading", row=25)
        t.keys("F10")
        t.wait_for_text("Fido echoes", row=8)    # the list again, on slot 1

        rec = self.record()
        self.assertEqual(rec[:12], b"Fido echoes\0")
        self.assertEqual(rec[114], 1)                                 # description_source
        self.assertEqual(struct.unpack_from("<H", rec, 66)[0], 20)    # read_level
        self.assertEqual(rec[68:76], bytes([0x01, 0, 0, 0, 0x02, 0, 0, 0]))

        # Reopen from the list: the stored values are shown.
        t.keys("Enter")
        # Field 1 is being edited: its blanks show the fill character.
        t.wait_for_text("Comment for this set: Fido\u2591echoes", row=3)
        t.wait_for_text("A-Flag : XO------", row=7)
        t.wait_for_text("Areatag", row=4)
        t.keys("Escape")                         # nothing changed: no question
        t.wait_for_text("Fido echoes", row=8)
        t.keys("Escape")                         # leaves the list and the loop
        t.wait_for_text("Define the settings for Remote_Access", row=25)
        self.assertEqual(self.record()[:12], b"Fido echoes\0")
        t.keys("Escape")


if __name__ == "__main__":
    unittest.main()
