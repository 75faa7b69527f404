#!/usr/bin/env python3
"""Area-list definitions in a real terminal: Miscellaneous -> Text-Files on a
MENDRIX.CFG that ends after section 6 appends section 7 and opens record 0;
the definition is typed in, F1 shows a template box from MENDRIX.HLP, F10
writes the record; the list then shows it, and Del marks it "Unused"."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import Tmux  # noqa: E402

# Fixed layout of sections 1 to 6: (number, header position, next header).
LAYOUT = [(1, 0, 362), (2, 362, 404), (3, 404, 690), (4, 690, 735), (5, 735, 808), (6, 808, 14584)]
START = 14590
RECORD = 1006


def older_file():
    f = bytearray(14584)
    for number, at, nxt in LAYOUT:
        f[at:at + 6] = struct.pack("<BBI", number, 0, nxt)
    f[6 + 81:6 + 81 + 9] = b"Joe Sysop"
    return bytes(f)


def help_file():
    box = ["\u2554\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2557",
           "\u2551 %a tag \u2551",
           "\u255a\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u255d"]
    text = "".join(line + "\n" for line in box).encode("cp437")
    return bytes([1, 4, 30, 0]) + text


def text_of(rec, at, size):
    return rec[at:at + size].split(b"\0", 1)[0]


def main():
    mendrix = os.environ["MENDRIX_BIN"]
    make_demo = os.environ["MAKE_DEMO_BIN"]
    root = tempfile.mkdtemp(prefix="mx_e2e_area_lists_")
    try:
        fe_dir = os.path.join(root, "fe")
        subprocess.run([make_demo, fe_dir], check=True, capture_output=True)
        bin_dir = os.path.join(root, "bin")
        os.mkdir(bin_dir)
        program = os.path.join(bin_dir, "mendrix")
        shutil.copy(mendrix, program)   # MENDRIX.CFG and .HLP lie next to the program
        cfg_path = os.path.join(bin_dir, "MENDRIX.CFG")
        with open(cfg_path, "wb") as f:
            f.write(older_file())
        with open(os.path.join(bin_dir, "MENDRIX.HLP"), "wb") as f:
            f.write(help_file())

        env = {"TERM": "xterm-256color", "FE": fe_dir, "ESCDELAY": "25"}
        with Tmux(program, env=env, cwd=fe_dir) as t:
            t.wait_for_text("General", row=1)
            t.keys("Left")          # Miscellaneous
            t.wait_for_text("Text-Files")
            t.keys("Down", "Enter")
            # No list: the new section's record 0 opens at once.
            t.wait_for_text("Your comment for this area-list", row=25)
            assert os.path.getsize(cfg_path) == 271120, os.path.getsize(cfg_path)
            t.text("Echo list")
            t.go_to("Path & name:")
            t.text("c:\\lists\\echo.lst")
            t.go_to("Listformat :")
            t.wait_for_text("The listformat", row=25)
            t.keys("F1")
            t.wait_for_text("%a tag", row=5)
            t.keys("Down")          # any key closes the box; the field again
            t.wait_for(lambda rows: "%a tag" not in rows[4], what="box closed")
            t.wait_for_text("The listformat", row=25)
            t.text("%a %d")
            t.keys("F10")
            # Back in the menu bar: its help line replaces the form's.
            t.wait_for_text("Define the look of the textfiles", row=25)

            with open(cfg_path, "rb") as f:
                data = f.read()
            rec = data[START:START + RECORD]
            assert text_of(rec, 0, 60) == b"Echo list", rec[:60]
            assert text_of(rec, 60, 60) == b"C:\\LISTS\\ECHO.LST", rec[60:120]
            assert text_of(rec, 240, 80) == b"%a %d", rec[240:320]

            # The list shows the definition; Del marks it "Unused".
            t.keys("Enter")
            t.wait_for_text("Echo list", row=8)
            t.keys("DC")
            t.wait_for_text("Delete setting")
            t.text("y")
            t.keys("Enter")
            t.wait_for_text("Unused", row=8)
            t.keys("Escape")
            t.wait_for_text("Define the look of the textfiles", row=25)
            with open(cfg_path, "rb") as f:
                rec = f.read()[START:START + RECORD]
            assert rec == b"Unused" + bytes(RECORD - 6), rec[:80]
            t.keys("Escape")
        print("ok")
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
