"""Faults while MENDRIX.CFG is updated in place or reloaded.

- mendrix is stopped and killed at many moments of a save and of a
  group-set record write of a hard-linked MENDRIX.CFG, which is updated in
  place through a journal: after the next start, which undoes an
  interrupted update, the file is byte for byte the old one or the new one,
  both names hold the same file, no journal is left, and MENDRIX.BAK is
  missing or the whole start-up file.
- Killed while it takes in what another program wrote (the reload before a
  form): the file is exactly what the other program left.
- FAULT_ROUNDS sets the kill moments per kind (40 by default).
"""
import os
import random
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_faults import (MENU_HELP, ROUNDS, KillRounds, pane_pid, read,  # noqa: E402
                         to_group_set, to_system_settings)


class KillDuringInPlaceWrites(KillRounds):
    def test_save_of_a_hard_linked_file(self):
        self.kill_rounds(to_system_settings, "save in place", linked=True)

    def test_group_set_record_write_of_a_hard_linked_file(self):
        self.kill_rounds(to_group_set, "group set record in place", linked=True)

    def test_reload_of_what_another_program_wrote(self):
        """Killed while taking in another program's save: nothing written."""
        old = self.create_config()
        theirs = bytearray(old)
        theirs[6 + 81:6 + 81 + 6] = b"Other\0"
        theirs = bytes(theirs)
        rng = random.Random("reload")
        for i in range(ROUNDS):
            self.put_old(old, False)
            t = self.start()
            t.wait_for_text(MENU_HELP, row=25)
            pid = pane_pid(t)
            with open(self.cfg, "r+b") as f:    # another program saves
                f.write(theirs)
            t.keys("Down")
            t.wait_for_text("Enter some System-Settings", row=25)
            t.keys("Enter")
            time.sleep(0.02 * i / max(ROUNDS - 1, 1) + rng.uniform(0, 0.002))
            os.kill(pid, signal.SIGKILL)
            t.wait_dead()
            t.kill()
            self.term = None
            self.assertEqual(read(self.cfg), theirs, "the reload wrote into MENDRIX.CFG")
            self.assertIsNone(read(os.path.join(self.run_dir, "MENDRIX.BAK")))
        print("reload: %d kill points, the file untouched every time" % ROUNDS, file=sys.stderr)


if __name__ == "__main__":
    unittest.main()
