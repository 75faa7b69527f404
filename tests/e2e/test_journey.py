"""A newcomer's journey in a real terminal, as the README's run command
sets it up: a fresh demo (make_demo into demo/fe, the program linked as
demo/mendrix, FE and FD pointing at demo/fe).  Every menu entry is visited,
one value is changed and kept in each form, the program is left through
"Exit Mendrix", started again, and every value is found again.  Once at
80 x 25, once in a larger terminal (100 x 30) and once with the terminal
shrunk below 80 x 25 and enlarged again on the way."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import DemoCase, Tmux, create_config  # noqa: E402

# The help line of every menu entry, menu by menu (QuickBBS has no editor
# and cannot be chosen; W M E is reached with PgDn).
MENUS = [
    ["Show general information about Tolvar-/Brisko-Setup",
     "Enter some System-Settings, such as path to FE, loglevel, etc.",
     "Enter the settings for Brisko",
     "Quit Mendrix and optionally save changes"],
    ["Setup the FrontDoor part", "Setup the InterMail part"],
    ["Define the settings for Remote_Access", "Define the settings for ProBoard",
     "Define the settings for SuperBBS", "Define the settings for W M E"],
    ["Set the options for the netmail-reports", "Define the look of the textfiles to be created"],
]
BOARDS = ["Remote_Access", "ProBoard", "SuperBBS", "W M E"]


def menu_of(help_line):
    for i, items in enumerate(MENUS):
        if any(help_line.startswith(h) for h in items):
            return i
    return None


class Journey(DemoCase):
    prefix = "mx-e2e-journey-"
    fe_dir = "demo/fe"

    def setUp(self):
        super().setUp()
        self.install("demo")

    # -- driving -----------------------------------------------------------
    def start(self, width, height):
        if self.term:
            self.term.kill()
        self.term = Tmux('FE="$PWD/demo/fe" FD="$PWD/demo/fe/" exec ./demo/mendrix',
                         width=width, height=height, cwd=self.dir).start()
        return self.term

    def help_line(self):
        return self.term.rows()[24].strip()

    def key_and_wait(self, key, changed_from):
        self.term.keys(key)
        self.term.wait_for(lambda rows: rows[24].strip() != changed_from, what="the help line after " + key)

    def choose(self, target):
        """Moves the menu bar to the entry with help line `target`, opens it."""
        t = self.term
        t.wait_for(lambda rows: menu_of(rows[24].strip()) is not None, what="the menu bar")
        want = menu_of(target)
        for _ in range(8):
            now = menu_of(self.help_line())
            if now == want:
                break
            self.key_and_wait("Right" if (want - now) % 4 <= 2 else "Left", self.help_line())
        for _ in range(8):
            if self.help_line().startswith(target):
                break
            if target.endswith("W M E"):
                self.key_and_wait("PageDown", self.help_line())
            else:
                self.key_and_wait("Down", self.help_line())
        self.assertTrue(self.help_line().startswith(target), self.help_line())
        t.keys("Enter")

    def back_at_menu(self, target):
        self.term.wait_for_text(target, row=25)

    def escape(self):
        self.term.keys("Escape")
        time.sleep(0.1)      # a key straight after ESC would make it Alt

    # -- the forms -----------------------------------------------------------
    # Each entry: (menu help line, change(t), check(t)); change keeps the
    # form and leaves it, check finds the value and leaves without a change.
    def system_settings(self, t, change):
        if change:
            t.wait_for_text("Name    :", row=12)
            t.text("Jay Sysop")
            t.go_to("Loglevel:")
            t.text("3")
            t.keys("F10")
        else:
            # The name is the operator's name that Brisko-Setup edits too.
            t.wait_for_text("Name    : Bri\u2591Operator", row=12)
            t.wait_for_text("Loglevel: 3", row=14)
            self.escape()

    def brisko(self, t, change):
        if change:
            t.wait_for_text("Enter your name, spelled exactly as in your other setups", row=25)
            t.text("Bri Operator")
            t.keys("F10")
        else:
            t.wait_for_text("Name : Bri\u2591Operator")
            self.escape()

    def mailer(self, field, label):
        def run(t, change):
            t.wait_for_text("Aka-Matching")
            if change:
                t.go_to(field)
                t.wait_for_text(label[1], row=25)
                t.text("Y")
                t.keys("F10")
            else:
                t.wait_for_text(label[0])
                self.escape()
        return run

    def general_settings(self, board):
        def run(t, change):
            t.wait_for_text("General settings", row=12)
            t.keys("Enter")
            t.wait_for_text("Import Dupeboard:")
            if change:
                t.text("Y")
                t.keys("F10")
            else:
                t.wait_for_text("Import Dupeboard: Y")
                self.escape()
        return run

    def set_list(self, board, kind, slot, name):
        def run(t, change):
            t.wait_for_text("General settings", row=12)
            t.keys(*(["Down"] * kind), "Enter")
            t.wait_for_text("Unused" if change else name, row=8 + slot)
            if change:
                t.keys(*(["Down"] * slot), "Enter")
                t.wait_for(lambda rows: "Unused" not in rows[7], what="the set form")
                t.text(name)
                t.keys("F10")
                t.wait_for_text(name, row=8 + slot)   # the list again
            self.escape()
        return run

    def netmail(self, t, change):
        t.wait_for_text("Area         :")
        if change:
            t.text("NET.REPORTS")
            t.keys("F10")
        else:
            t.wait_for_text("Area         : NET.REPORTS")
            self.escape()

    def area_list(self, t, change):
        # The form goes back to the menu bar when it closes.
        if change:
            t.wait_for_text("Unused", row=8)
            t.keys("Enter")
            t.wait_for_text("Your comment for this area-list", row=25)
            t.text("JourneyList")
            t.go_to("Path & name:")
            t.text("C:\\LISTS\\J.LST")
            t.go_to("Listformat :")
            t.text("%a")
            t.keys("F10")
        else:
            t.wait_for_text("JourneyList", row=8)
            t.keys("Enter")
            t.wait_for_text("Comment    : JourneyList")
            t.wait_for_text("Path & name: C:\\LISTS\\J.LST")
            self.escape()

    def about(self, t, change):
        t.wait_for_text("1.13")
        t.keys("Down")
        t.wait_for(lambda rows: not any("Setup V1.13" in r and "\u2502" in r for r in rows[12:15]),
                   what="the about box closed")

    def steps(self):
        s = [(MENUS[0][0], self.about),
             (MENUS[0][1], self.system_settings),
             (MENUS[0][2], self.brisko),
             (MENUS[1][0], self.mailer("Aka-Matching   :", ("Aka-Matching   : Y", "Aka-matching"))),
             (MENUS[1][1], self.mailer("Backup:", ("Backup: Y", "Backup the Folder-File"))),
             (MENUS[2][0], self.general_settings(0))]
        for b, help_line in enumerate(MENUS[2]):
            short = ["RA", "PB", "SBBS", "WME"][b]
            s.append((help_line, self.set_list(b, 1, b, short + "GROUP")))
            s.append((help_line, self.set_list(b, 2, b, short + ".AREA")))
            if b:
                s.append((help_line, self.general_settings(b)))
        s += [(MENUS[3][0], self.netmail), (MENUS[3][1], self.area_list)]
        return s

    def journey(self, width, height, shrink=False):
        t = self.start(width, height)
        create_config(t, os.path.join(self.dir, "demo", "MENDRIX.CFG"))
        for i, (entry, step) in enumerate(self.steps()):
            if shrink and i == 6:
                t.resize(70, 20)
                t.wait_for_text("Please enlarge the terminal to 80 x 25")
                t.keys("Down")                    # ignored while too small
                t.resize(width, height)
                t.wait_for_text(MENUS[2][0], row=25)
            self.choose(entry)
            step(t, True)
            self.back_at_menu(entry)
        self.choose(MENUS[0][3])                  # Exit Mendrix
        t.wait_dead()

        t = self.start(width, height)
        t.wait_for_text(MENUS[0][0], row=25)      # the file is there: no question
        for entry, step in self.steps():
            self.choose(entry)
            step(t, False)
            self.back_at_menu(entry)
        self.escape()
        t.wait_dead()
        with open(os.path.join(self.dir, "demo", "MENDRIX.CFG"), "rb") as f:
            self.assertEqual(len(f.read()), 777052)

    def test_at_80_by_25(self):
        self.journey(80, 25)

    def test_in_a_larger_terminal(self):
        self.journey(100, 30)

    def test_shrunk_and_enlarged_on_the_way(self):
        self.journey(80, 25, shrink=True)


if __name__ == "__main__":
    unittest.main()
