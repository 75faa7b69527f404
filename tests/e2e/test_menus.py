"""The menu bar and the System-Settings form in a real terminal: walk the
four menus, open About, type a name with an umlaut into System-Settings,
keep it with F10, leave with ESC and check the bytes of MENDRIX.CFG."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import DemoCase, Tmux, create_config  # noqa: E402

SECTION1 = 6
SECTION3 = 410


class MenusInTmux(DemoCase):
    prefix = "mx-e2e-menus-"

    def setUp(self):
        super().setUp()
        self.install(".", link=False)

    def test_walk_menus_about_and_system_settings(self):
        t = self.term = Tmux("exec ./mendrix", env={"FE": self.fe}, cwd=self.dir, record_status=True).start()
        create_config(t, os.path.join(self.dir, "MENDRIX.CFG"))
        t.wait_for_text("Tolvar & Brisko; Setup V1.13; Software made in Germany", row=13)

        # Walk the four menus and back: each pull-down with its first help line.
        for help_text, item in [("Setup the FrontDoor part", " FrontDoor "),
                                ("Define the settings for Remote_Access", " Remote Access "),
                                ("Set the options for the netmail-reports", " Netmail-Report "),
                                ("Show general information", " About ......    ")]:
            t.keys("Right")
            t.wait_for_text(help_text, row=25)
            t.wait_for_text(item, row=3)
        t.keys("Left")                      # General -> Miscellaneous (wrap)
        t.wait_for_text("Set the options for the netmail-reports", row=25)
        t.keys("Right")
        t.wait_for_text("Show general information", row=25)

        # BBSystems: QuickBBS is skipped, W M E reached with PgDn.
        t.keys("Right", "Right", "Down", "Down")
        t.wait_for_text("Define the settings for SuperBBS", row=25)
        t.keys("PageDown")
        t.wait_for_text("Define the settings for W M E", row=25)
        t.keys("Left", "Left")

        # About closes on any key.
        t.keys("Enter")
        t.wait_for_text("1.13", row=14)
        t.keys("Down")
        t.wait_for(lambda rows: "1.13" not in rows[13], what="about box closed")

        # The box took the key; the menu still stands on About.
        t.keys("Down")
        t.wait_for_text("Enter some System-Settings", row=25)
        t.keys("Enter")
        t.wait_for_text("Name    :", row=12)
        t.text("J\u00e4ger")
        t.go_to("Loglevel:")
        t.text("3")
        t.keys("F10")
        t.wait_for(lambda rows: "Name    :" not in rows[11], what="form closed")
        t.keys("Escape")
        self.assertEqual(t.exit_status(), 0)

        with open(os.path.join(self.dir, "MENDRIX.CFG"), "rb") as f:
            cfg = f.read()
        self.assertEqual(len(cfg), 777052)
        self.assertEqual(cfg[SECTION1:SECTION1 + 2], bytes([1, 20]))        # format marker
        self.assertEqual(cfg[SECTION1 + 81:SECTION1 + 81 + 31], b"J\x84ger" + bytes(26))
        self.assertEqual(cfg[SECTION3 + 1], 3)                               # log level


if __name__ == "__main__":
    unittest.main()
