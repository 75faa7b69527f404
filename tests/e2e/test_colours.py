"""The colour sequences mendrix sends, for a table of terminal descriptions
and environments: the PC's own colour values where the terminal has 256
colours or direct colour, the palette where it has 16 or 8 (or where
MENDRIX_PALETTE=terminal asks for it), attributes alone under NO_COLOR.
Read back from tmux (capture-pane -e) for a few known cells: the desktop,
the highlighted menu title, a pull-down item in black, and the heading of
the Remote Access general form (bright white on light grey)."""
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import DemoCase, Tmux, create_config  # noqa: E402

HEADING = "Use the following settings from Fastecho.Cfg:"

# (TERM, environment, desktop 1 on 7, title 15 on 1, item 0 on 7), each cell
# as the SGR parameters in effect: foreground, background, attributes.
DIRECT = (("38;2;0;0;170", "48;2;170;170;170", ""), ("38;2;255;255;255", "48;2;0;0;170", ""),
          ("38;2;1;1;1", "48;2;170;170;170", ""))
CUBE = (("38;5;19", "48;5;248", ""), ("38;5;231", "48;5;19", ""), ("38;5;16", "48;5;248", ""))
SIXTEEN = (("34", "47", ""), ("97", "44", ""), ("30", "47", ""))
CASES = [
    ("xterm-direct", {}, DIRECT),
    ("tmux-256color", {"COLORTERM": "truecolor"}, DIRECT),     # driven as tmux-direct
    ("tmux-256color", {}, CUBE),
    ("xterm-256color", {"COLORTERM": "rxvt"}, CUBE),
    ("xterm-16color", {}, SIXTEEN),
    ("tmux-256color", {"MENDRIX_PALETTE": "terminal"}, SIXTEEN),
    ("tmux-256color", {"MENDRIX_PALETTE": "terminal", "COLORTERM": "truecolor"}, SIXTEEN),
    ("screen", {}, (("34", "47", ""), ("37", "44", "1"), ("30", "47", ""))),   # 8 colours: bright in bold
    ("tmux-256color", {"NO_COLOR": "1"}, (("", "", "7"), ("", "", "1"), ("", "", "7"))),
    ("xterm-direct", {"NO_COLOR": "1", "COLORTERM": "truecolor"}, (("", "", "7"), ("", "", "1"), ("", "", "7"))),
]
# The heading, bright white on light grey.
HEADINGS = {DIRECT: ("38;2;255;255;255", "48;2;170;170;170", ""), CUBE: ("38;5;231", "48;5;248", ""),
            SIXTEEN: ("97", "47", "")}


def sgr_cells(capture):
    """Rows of (character, (foreground, background, attributes)) from
    capture-pane -e; colours as their SGR parameters, attributes as the
    sorted digits of bold (1) and reverse (7)."""
    rows, row = [], []
    fg, bg, attrs = "", "", set()
    for m in re.finditer(r"\x1b\[([0-9;:]*)m|(\n)|(.)", capture, re.S):
        if m.group(2):
            rows.append(row)
            row = []
        elif m.group(3) is not None:
            row.append((m.group(3), (fg, bg, "".join(sorted(attrs)))))
        else:
            codes = (m.group(1) or "0").replace(":", ";").split(";")
            i = 0
            while i < len(codes):
                c = codes[i]
                if c in ("0", ""):
                    fg, bg, attrs = "", "", set()
                elif c in ("1", "7"):
                    attrs.add(c)
                elif c in ("38", "48"):
                    n = 3 if codes[i + 1] == "5" else 5
                    colour = ";".join(codes[i:i + n])
                    fg, bg = (colour, bg) if c == "38" else (fg, colour)
                    i += n - 1
                elif c == "39":
                    fg = ""
                elif c == "49":
                    bg = ""
                elif 30 <= int(c) <= 37 or 90 <= int(c) <= 97:
                    fg = c
                elif 40 <= int(c) <= 47 or 100 <= int(c) <= 107:
                    bg = c
                i += 1
    rows.append(row)
    return rows


def cell_of(rows, text):
    for row in rows:
        line = "".join(ch for ch, _ in row)
        at = line.find(text)
        if at >= 0:
            return row[at + (len(text) - len(text.lstrip()))][1]
    raise AssertionError("%r is not on the screen" % text)


class Colours(DemoCase):
    prefix = "mx-e2e-colours-"

    def setUp(self):
        super().setUp()
        self.install(".", link=False)

    def test_colour_sequences_per_terminal(self):
        for term, env, (desktop, title, item) in CASES:
            with self.subTest(term=term, env=env):
                full = dict(env, FE=self.fe, TERM=term)
                cfg = os.path.join(self.dir, "MENDRIX.CFG")
                if os.path.exists(cfg):
                    os.unlink(cfg)
                t = self.term = Tmux("exec ./mendrix", env=full, cwd=self.dir).start()
                try:
                    create_config(t, cfg)
                    t.keys("Down")
                    t.wait_for_text("Enter some System-Settings", row=25)
                    cells = sgr_cells(t.tmux("capture-pane", "-p", "-e", "-t", "t"))
                    self.assertEqual(cells[9][0], ("\u2591", desktop), "desktop")
                    self.assertEqual(cell_of(cells, " General "), title, "menu title")
                    self.assertEqual(cell_of(cells, " Exit Mendrix"), item, "pull-down item")
                    if (desktop, title, item) in HEADINGS:
                        t.keys("Up", "Right", "Right", "Enter")
                        t.wait_for_text("General settings", row=12)
                        t.keys("Enter")
                        t.wait_for_text(HEADING)
                        cells = sgr_cells(t.tmux("capture-pane", "-p", "-e", "-t", "t"))
                        self.assertEqual(cell_of(cells, HEADING), HEADINGS[(desktop, title, item)], "heading")
                finally:
                    t.kill()


if __name__ == "__main__":
    unittest.main()
