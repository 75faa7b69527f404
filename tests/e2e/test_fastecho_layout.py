"""FASTECHO.CFG laid out the way FastEcho writes it: one 36-byte name for each
of its three groups (the header counts them at offset 3816), then the
address block (42-byte entries) and the origin block (62-byte entries), then
node and area records full of text.  The group picker of Brisko-Setup shows
the three names and "unused" for groups D to Z, never pieces of the blocks
and records that follow the names."""
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import DemoCase, Tmux, create_config  # noqa: E402

GROUPS = [b"Fidonet", b"Local echoes", b"Regional"]
AKAS = [b"2:240/5000", b"2:240/5001", b"21:1/100", b"39:160/200"]
ORIGINS = [b"Mendrix test system, Berlin", b"Second origin line"]
NODES = [b"2:240/1 Hubert Node SECRETPW ", b"2:240/2 Second Node PASSWORD "]
AREAS = [b"FIDO.GER German echo ", b"LOCAL.TALK Local talk area "]


def block(kind, entry, texts):
    data = b"".join(t.ljust(entry, b"\0") for t in texts)
    return struct.pack("<HI", kind, len(data)) + data


def records(length, texts):
    return b"".join((t * (length // len(t) + 1))[:length] for t in texts)


def fastecho_cfg():
    header = bytearray(4644)
    struct.pack_into("<HHHH", header, 0, 6, 0, 0, len(NODES))   # revision, -, -, node count
    struct.pack_into("<H", header, 8, len(AREAS))
    header[3816] = len(GROUPS)
    struct.pack_into("<H", header, 3818, 1)                     # FrontDoor
    struct.pack_into("<H", header, 4630, 120)                   # area record length
    struct.pack_into("<H", header, 4638, 90)                    # node record length
    ext = block(12, 36, GROUPS) + block(7, 42, AKAS) + block(8, 62, ORIGINS)
    struct.pack_into("<I", header, 4640, len(ext))
    return bytes(header) + ext + records(90, NODES) + records(120, AREAS)


class FastEchoLayout(DemoCase):
    prefix = "mx-e2e-felayout-"

    def setUp(self):
        super().setUp()
        with open(os.path.join(self.fe, "FASTECHO.CFG"), "wb") as f:
            f.write(fastecho_cfg())
        self.install(".", link=False)

    def test_picker_shows_the_named_groups_and_unused(self):
        t = self.term = Tmux("exec ./mendrix", env={"FE": self.fe, "FD": self.fe}, cwd=self.dir,
                             record_status=True).start()
        create_config(t, os.path.join(self.dir, "MENDRIX.CFG"))
        t.keys("Down", "Down")
        t.wait_for_text("Enter the settings for Brisko", row=25)
        t.keys("Enter")
        t.wait_for_text("Enter your name, spelled exactly as in your other setups", row=25)
        t.text("Sysop")
        t.go_to("Days before notify :")
        t.text("7")
        t.go_to("Days before AreaFix:")
        t.text("9")
        t.go_to_picker()
        rows = t.wait_for_text("Fidonet", row=8)
        self.assertEqual(rows[7][4:4 + 35].rstrip(), "Fidonet")
        self.assertEqual(rows[8][4:4 + 35].rstrip(), "Local echoes")
        self.assertEqual(rows[9][4:4 + 35].rstrip(), "Regional")
        for i in range(3, 26):
            row, col = (8 + i, 5) if i < 13 else (i - 5, 42)
            self.assertEqual(rows[row - 1][col - 1:col - 1 + 35].rstrip(), "unused", "group %s" % chr(65 + i))
        text = "\n".join(rows)
        for piece in ("2:240", "Mendrix test", "origin", "Hubert", "FIDO.GER", "\u2022"):
            self.assertNotIn(piece, text)
        t.keys("Space", "Tab")                 # group A excluded
        t.wait_for_text("Exclude: A", row=12)
        t.keys("F10")
        t.wait_for_text("Enter the settings for Brisko", row=25)
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
