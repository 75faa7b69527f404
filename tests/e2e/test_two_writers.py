"""Two mendrix programs on one MENDRIX.CFG, each in its own real terminal.

- The second one started says that another mendrix has the file open.
- B saves a setting; A, which loaded the file before, opens System-Settings
  and keeps it: the form shows B's setting and the file keeps it.
- Both change the operator's name: the one that saves second is asked, and
  the default answer keeps what the first one saved.
- Both open the same group set; B keeps a change; A keeps a change of
  another field: A is asked, and the default answer keeps B's record.
- The lock file goes with the last program.
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import MENU_HELP, DemoCase, Tmux, wait_create_prompt  # noqa: E402

NAME_AT = 6 + 81            # the operator's name: section 1, offset 81
GROUP_SETS = 271126         # record 0 of section 8
SHARED = "open in another mendrix"
CHANGED = "was changed by another program"


def screen_has(text):
    return lambda rows: any(text in r for r in rows)


class TwoWriters(DemoCase):
    prefix = "mx-e2e-two-"

    def setUp(self):
        super().setUp()
        self.terms = []
        self.addCleanup(lambda: [t.kill() for t in self.terms])
        self.install(".")
        self.cfg = os.path.join(self.dir, "MENDRIX.CFG")
        # A complete file to share.
        t = self.start(alone=True, create=True)
        t.keys("Escape")
        t.ended(timeout=5)
        self.terms.remove(t)
        t.kill()

    def start(self, alone=True, create=False):
        t = Tmux("exec ./mendrix", env={"FE": self.fe, "FD": self.fe + "/"}, cwd=self.dir).start()
        self.terms.append(t)
        if create:
            wait_create_prompt(t, self.cfg)
            t.keys("Space")
        if not alone:
            rows = t.wait_for(screen_has(SHARED), what="the note that the file is shared")
            self.assertTrue(any(self.cfg in r for r in rows), "the note names the file's full path")
            t.keys("Enter")
        t.wait_for_text(MENU_HELP, row=25)
        self.assertFalse(any(SHARED in r for r in t.rows()))
        return t

    def name_in_file(self):
        with open(self.cfg, "rb") as f:
            data = f.read()
        return data[NAME_AT:NAME_AT + 31].split(b"\0")[0].decode()

    def group_set(self):
        with open(self.cfg, "rb") as f:
            data = f.read()
        return data[GROUP_SETS:GROUP_SETS + 1554]

    @staticmethod
    def open_system_settings(t):
        t.keys("Down")
        t.wait_for_text("Enter some System-Settings", row=25)
        t.keys("Enter")
        t.wait_for_text("Name    :", row=12)

    @staticmethod
    def back_in_menu(t):
        t.wait_for_text("Enter some System-Settings", row=25)
        t.wait_for(lambda rows: "Name    :" not in rows[11], what="the form to close")

    def test_kept_form_does_not_bring_back_an_old_copy(self):
        a = self.start()
        b = self.start(alone=False)
        self.open_system_settings(b)
        b.text("Bee.Sysop")
        b.keys("F10")
        self.back_in_menu(b)
        self.assertEqual(self.name_in_file(), "Bee.Sysop")

        self.open_system_settings(a)      # A loaded the file before B's save
        a.wait_for_text("Bee.Sysop", row=12)
        a.keys("F10")
        self.back_in_menu(a)
        self.assertFalse(any(CHANGED in r for r in a.rows()))
        self.assertEqual(self.name_in_file(), "Bee.Sysop")

    def test_same_setting_changed_twice_asks_and_keeps_the_first(self):
        a = self.start()
        b = self.start(alone=False)
        self.open_system_settings(a)
        self.open_system_settings(b)
        b.text("Bee.Sysop")
        b.keys("F10")
        self.back_in_menu(b)
        a.text("Ay.Sysop")
        a.keys("F10")
        rows = a.wait_for(screen_has(CHANGED), what="the question")
        self.assertTrue(any(self.cfg in r for r in rows))
        a.keys("Enter")                   # the default: keep what is there
        a.wait_for(screen_has("not saved"), what="the note that nothing was saved")
        a.keys("Enter")
        self.back_in_menu(a)
        self.assertEqual(self.name_in_file(), "Bee.Sysop")
        # A's form now shows the file's settings (the menu is still on it).
        a.keys("Enter")
        a.wait_for_text("Bee.Sysop", row=12)
        a.keys("Escape")

    def test_same_set_record_asks_and_keeps_the_first(self):
        a = self.start()
        b = self.start(alone=False)
        for t in (b, a):
            t.keys("Right", "Right")
            t.wait_for_text("Define the settings for Remote_Access", row=25)
            t.keys("Enter")
            t.wait_for_text("General settings", row=12)
            t.keys("Down", "Enter")
            t.wait_for(lambda rows: "Unused" in rows[7] or "Fido" in rows[7], what="the list")
            if t is b:                    # B makes the set, then opens it again
                t.keys("Enter")
                t.wait_for_text("Your comment for this setting", row=25)
                t.text("Fido")
                t.keys("F10")
                t.wait_for_text("Fido", row=8)
            t.keys("Enter")
            t.wait_for_text("Your comment for this setting", row=25)
            t.wait_for_text("Fido", row=3)
        b.keys("End")
        b.text("Bee")
        b.keys("F10")
        b.wait_for_text("FidoBee", row=8)
        self.assertEqual(self.group_set()[:8], b"FidoBee\0")

        a.go_to("Description to use  :")  # another field: where the description comes from
        a.keys("Space")
        a.wait_for_text("Areatag", row=4)
        a.keys("F10")
        rows = a.wait_for(screen_has(CHANGED), what="the question")
        self.assertTrue(any(self.cfg in r for r in rows))
        a.keys("n")
        a.wait_for(screen_has("not written"), what="the note that nothing was written")
        a.keys("Enter")
        a.wait_for_text("FidoBee", row=8)   # the list shows the file's record
        rec = self.group_set()
        self.assertEqual(rec[:8], b"FidoBee\0")
        self.assertEqual(rec[114], 0)

    def test_lock_file_goes_with_the_last_program(self):
        a = self.start()
        b = self.start(alone=False)
        lock = os.path.join(self.dir, ".MENDRIX.CFG.lock")
        self.assertTrue(os.path.exists(lock))
        for t in (b, a):
            t.keys("Escape")
            t.ended(timeout=5)
        self.assertFalse(os.path.exists(lock))
        self.assertEqual(sorted(os.listdir(self.dir)), ["MENDRIX.CFG", "fe", "mendrix"])


if __name__ == "__main__":
    unittest.main()
