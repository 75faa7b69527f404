"""Hostile bytes in the files mendrix shows: a FastEcho group name, a
mailer user name, a special-board name, an area-list comment, a group-set
comment, an area-set tag and a MENDRIX.HLP box all hold terminal control
sequences (set the window title, clear the screen, reset the terminal,
ask for the cursor position, shift out, ring the bell).  Each must appear
on the screen as code page 437 glyphs (the help box, a text file, shows
control bytes as blanks), and the bytes mendrix writes to the
terminal (logged with tmux pipe-pane) must hold none of the sequences."""
import os
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import MENU_HELP, DemoCase, Tmux, create_config  # noqa: E402

PAYLOAD = b"\x1b]2;PWNED\x07\x1b[2J\x1bc\x0e\x1b[6n"
# The same bytes as their code page 437 glyphs.
GLYPHS = "\u2190]2;PWNED\u2022\u2190[2J\u2190c\u266b\u2190[6n"
# What must never reach the terminal.
FORBIDDEN = [b"\x1b]", b"\x07", b"\x1b[2J", b"\x1bc", b"\x0e", b"\x1b[6n", b"PWNED\x07"]


def patch(path, at, data):
    with open(path, "r+b") as f:
        f.seek(at)
        f.write(data)


def group_names_at(fastecho):
    """Offset of the group names (extension block 12) in FASTECHO.CFG."""
    with open(fastecho, "rb") as f:
        data = f.read()
    ext_len = struct.unpack_from("<I", data, 4640)[0]
    pos = 4644
    while pos < 4644 + ext_len:
        kind, length = struct.unpack_from("<HI", data, pos)
        if kind == 12:
            return pos + 6
        pos += 6 + length
    raise AssertionError("no group names in the demo FASTECHO.CFG")


class HostileBytes(DemoCase):
    prefix = "mx-e2e-hostile-"

    def setUp(self):
        super().setUp()
        self.install(".", link=False)
        self.cfg = os.path.join(self.dir, "MENDRIX.CFG")
        self.log = os.path.join(self.dir, "terminal.log")

    def start(self, command):
        self.term = Tmux(command, env={"FE": self.fe, "FD": self.fe + "/"}, cwd=self.dir).start()
        return self.term

    def prepare(self):
        t = self.start("exec ./mendrix")
        create_config(t, self.cfg)
        t.keys("Escape")
        t.wait_dead()
        t.kill()
        # Every text starts with a letter (the lists take anything else for a
        # damaged record) and ends with its NUL inside the field.
        patch(self.cfg, 814 + 12, b"B" + PAYLOAD + b"\0")                 # special board 1
        patch(self.cfg, 14590, b"C" + PAYLOAD + b"\0")                    # area list 1: comment
        patch(self.cfg, 14590 + 60, b"X.LST\0")                           # ... and its path
        patch(self.cfg, 271126, b"G" + PAYLOAD + b"\0")                   # group set 1: comment
        patch(self.cfg, 667402, b"T" + PAYLOAD + b"\0")                   # area set 1: tag
        fastecho = os.path.join(self.fe, "FASTECHO.CFG")
        patch(fastecho, group_names_at(fastecho), b"N" + PAYLOAD + b"\0")  # group A
        patch(os.path.join(self.fe, "SETUP.FD"), 10069, b"U" + PAYLOAD + b"\0")  # mailer user 1
        box = (b"\xc9" + b"\xcd" * 30 + b"\xbb\r\n" + b"\xba H" + PAYLOAD + b" " * 6 + b"\xba\r\n"
               + b"\xc8" + b"\xcd" * 30 + b"\xbc\r\n")
        with open(os.path.join(self.dir, "MENDRIX.HLP"), "wb") as f:
            f.write(bytes([1, 5, 10, 0]) + box)

    def seen(self, t, prefix, row=None):
        t.wait_for_text(prefix + GLYPHS[:12], row=row)

    def test_control_bytes_are_drawn_as_glyphs(self):
        self.prepare()
        # The pipe is in place before mendrix writes its first byte.
        t = self.start("sleep 1; exec ./mendrix")
        t.tmux("pipe-pane", "-t", "t", "-o", "cat >> %s" % self.log)
        title = t.tmux("display-message", "-p", "-t", "t", "#{pane_title}").strip()
        t.wait_for_text(MENU_HELP, row=25, timeout=15)

        # Special boards and the mailer's users (FrontDoor form).
        t.keys("Right")
        t.wait_for_text("Setup the FrontDoor part", row=25)
        t.keys("Enter")
        t.wait_for_text("Aka-Matching")
        t.keys("Up")
        t.wait_for_text("Allow only single Users access", row=25)
        self.seen(t, "B", row=8)
        t.keys("Enter")                       # edit the name: shown in the field
        time.sleep(0.2)
        t.keys("Enter")                       # keep it: the user window
        self.seen(t, "U")
        t.keys("F10")
        t.wait_for(lambda rows: not any(("U" + GLYPHS[:8]) in r for r in rows), what="user window closed")
        t.keys("Tab")
        time.sleep(0.2)
        t.keys("Escape")
        time.sleep(0.2)
        t.text("n")
        t.wait_for_text("Setup the FrontDoor part", row=25)

        # Area lists: the comment in the list and the form, the help box,
        # the group names in the picker.
        t.keys("Right", "Right")
        t.wait_for_text("Set the options for the netmail-reports", row=25)
        t.keys("Down")
        t.wait_for_text("Define the look of the textfiles", row=25)
        t.keys("Enter")
        self.seen(t, "C", row=8)
        t.keys("Enter")
        t.wait_for_text("Your comment for this area-list", row=25)
        self.seen(t, "C")
        t.go_to("Listformat :")
        t.wait_for_text("The listformat", row=25)
        t.keys("F1")
        t.wait_for(lambda rows: any("H\u2190]2;PWNED" in r for r in rows), what="the help box")
        t.keys("Down")
        t.wait_for(lambda rows: not any(("H" + GLYPHS[:8]) in r for r in rows), what="help box closed")
        t.text("%a")                          # the field must not stay empty
        t.go_to_picker()
        self.seen(t, "N")
        t.keys("F10")
        time.sleep(0.3)
        t.keys("Escape")
        time.sleep(0.2)
        t.text("n")
        t.wait_for_text("Define the look of the textfiles", row=25)

        # Remote Access group sets and area sets.
        for kind, prefix in ((1, "G"), (2, "T")):
            t.keys("Left")
            t.wait_for_text("Define the settings for Remote_Access", row=25)
            t.keys("Enter")
            t.wait_for_text("General settings", row=12)
            t.keys(*(["Down"] * kind))
            t.keys("Enter")
            self.seen(t, prefix, row=8)
            t.keys("Escape")
            t.wait_for_text("Define the settings for Remote_Access", row=25)
            t.keys("Right")
            t.wait_for_text("Set the options for the netmail-reports", row=25)

        t.keys("Escape")
        t.wait_dead()
        self.assertEqual(t.tmux("display-message", "-p", "-t", "t", "#{pane_title}").strip(), title)
        self.assertNotIn("PWNED", title)

        with open(self.log, "rb") as f:
            out = f.read()
        self.assertIn(b"\x1b[", out)              # the log holds the raw output
        self.assertIn(GLYPHS.encode("utf-8")[:14], out)
        for bad in FORBIDDEN:
            self.assertNotIn(bad, out, "the terminal received %r" % bad)


if __name__ == "__main__":
    unittest.main()
