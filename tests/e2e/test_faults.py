"""Faults while files are written.

- mendrix is stopped (SIGSTOP) and killed (SIGKILL) at many different
  moments of a save of sections 1 to 6, of an area-list record write, of a
  group-set record write and of the creation of MENDRIX.CFG; each time the
  file must be byte for byte the old one or the new one, both while the
  program stands still and after it is gone, and MENDRIX.BAK (written
  before the first write of a run) is missing or the whole start-up file.
- FAULT_ROUNDS sets the kill moments per kind (40; FAULT_ROUNDS=150 makes,
  with test_faults_in_place.py, a run of over 1000).
- A read-only MENDRIX.CFG (no write permission bits; and immutable where the
  file system allows it) and a full disk (a file-size limit; and a small
  scratch file system where mounting one is allowed): mendrix says why it
  did not save and the file keeps every byte.
- The same full disk and a directory that cannot be written for sort: a
  message on standard error, "tolvar.in" untouched, no half-written
  result file left behind.
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import (MENDRIX, MENU_HELP, DemoCase, Tmux, create_config, open_ra_group_sets,  # noqa: E402
                     wait_create_prompt)

SORT = os.environ.get("SORT_BIN") or (os.path.join(os.path.dirname(MENDRIX), "sort", "sort") if MENDRIX else "")
# Kill moments tried per kind of write (FAULT_ROUNDS=150 for a run of over
# 1000 kill points).
ROUNDS = int(os.environ.get("FAULT_ROUNDS", "40"))


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def pane_pid(t):
    return int(t.tmux("display-message", "-p", "-t", "t", "#{pane_pid}").strip())


def small_tmpfs(case, size):
    """A tmpfs of `size` mounted at small/ in case.dir (unmounted at the
    end of the test); skips the test where no mount is allowed."""
    mnt = os.path.join(case.dir, "small")
    os.mkdir(mnt)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", mnt],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        case.skipTest("cannot mount a small tmpfs here")
    case.cleanups.append(lambda: subprocess.run(["umount", "-l", mnt]))
    return mnt


def chattr(flag, path):
    return subprocess.run(["chattr", flag, path], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


# Each write: the keys that lead up to it (F10 or SPACE is pressed last).
def to_system_settings(t):
    t.keys("Down")
    t.wait_for_text("Enter some System-Settings", row=25)
    t.keys("Enter")
    t.wait_for_text("Name    :", row=12)
    t.text("Kill Point")


def to_area_list(t):
    t.keys("Left")
    t.wait_for_text("Text-Files")
    t.keys("Down", "Enter")
    t.wait_for_text("Unused", row=8)
    t.keys("Enter")
    t.wait_for_text("Your comment for this area-list", row=25)
    t.text("Echo list")


def to_group_set(t):
    open_ra_group_sets(t)
    t.keys("Enter")
    t.wait_for_text("Your comment for this setting", row=25)
    t.text("Fido echoes")


class Fixture(DemoCase):
    prefix = "mx-e2e-faults-"

    def setUp(self):
        super().setUp()
        self.program = self.install("run")
        self.run_dir = os.path.dirname(self.program)
        self.cfg = os.path.join(self.run_dir, "MENDRIX.CFG")
        self.cleanups = []

    def tearDown(self):
        if self.term:
            self.term.kill()
        for c in reversed(self.cleanups):
            c()

    def start(self, command="exec ./mendrix"):
        if self.term:
            self.term.kill()
        self.term = Tmux(command, env={"FE": self.fe, "FD": self.fe + "/"}, cwd=self.run_dir).start()
        return self.term

    def create_config(self):
        t = self.start()
        create_config(t, self.cfg)
        t.keys("Escape")
        self.assertIn(t.ended(), (0, None))
        return read(self.cfg)

    def leftovers(self):
        return [n for n in os.listdir(self.run_dir) if n.startswith(".MENDRIX.CFG.")]

    def hidden_files(self):
        """Temporary files, journal, lock file: what a killed program leaves."""
        return [n for n in os.listdir(self.run_dir) if n.startswith(".MENDRIX.")]


class KillRounds(Fixture):
    """Kill moments spread over one kind of write (no tests of its own)."""

    def put_old(self, old, linked):
        """MENDRIX.CFG as before each round: the old file, no backup, no
        leftovers; `linked` gives it a second name (a hard link)."""
        for n in self.hidden_files() + ["MENDRIX.BAK", "LINKED.CFG"]:
            p = os.path.join(self.run_dir, n)
            if os.path.lexists(p):
                os.unlink(p)
        with open(self.cfg, "wb") as f:
            f.write(old)
        if linked:
            os.link(self.cfg, os.path.join(self.run_dir, "LINKED.CFG"))

    def written(self, old, ino):
        """Whether the write has happened: a new inode (a replacement) or
        new contents (an update in place)."""
        try:
            if os.stat(self.cfg).st_ino != ino:
                return True
        except FileNotFoundError:
            return False
        return read(self.cfg) != old

    def reference(self, lead_up, old, linked):
        """The file as the write leaves it, and how long the write takes."""
        self.put_old(old, linked)
        t = self.start()
        t.wait_for_text(MENU_HELP, row=25)
        lead_up(t)
        before = os.stat(self.cfg).st_ino
        t.keys("F10")
        begun = time.monotonic()
        while not self.written(old, before):
            if time.monotonic() - begun > 10:
                self.fail("the write did not happen")
            time.sleep(0.0005)
        took = time.monotonic() - begun
        time.sleep(0.2)
        t.kill()
        self.term = None
        new = read(self.cfg)
        self.assertNotEqual(new, old)
        return new, took

    def after_next_start(self):
        """Starts mendrix once more (its start undoes an interrupted update
        in place) and leaves it; the file as it is then."""
        t = self.start()
        rows = t.wait_for(lambda rows: MENU_HELP in rows[24] or any("interrupted update" in r for r in rows),
                          what="the menu bar or the note on an interrupted update")
        if MENU_HELP not in rows[24]:
            self.undone += 1
            t.keys("Enter")
            t.wait_for_text(MENU_HELP, row=25)
        t.keys("Escape")
        self.assertIn(t.ended(), (0, None))
        t.kill()
        self.term = None
        return read(self.cfg)

    def kill_rounds(self, lead_up, name, linked=False):
        old = self.create_config()
        new, took = self.reference(lead_up, old, linked)
        seen = {"old": 0, "new": 0}
        self.undone = 0
        rng = random.Random(name)
        span = took * 1.6
        for i in range(ROUNDS):
            self.put_old(old, linked)
            t = self.start()
            t.wait_for_text(MENU_HELP, row=25)
            lead_up(t)
            pid = pane_pid(t)
            # Spread the moments over the write: some before it starts,
            # most inside it, some after it.
            delay = span * i / max(ROUNDS - 1, 1) + rng.uniform(0, span / ROUNDS)
            if i == ROUNDS - 1:
                delay = span * 4 + 0.2     # surely after the write, however slow the machine
            t.keys("F10")
            time.sleep(delay)
            os.kill(pid, signal.SIGSTOP)
            stopped = read(self.cfg)
            os.kill(pid, signal.SIGKILL)
            t.wait_dead()
            gone = read(self.cfg)
            t.kill()
            self.term = None
            backup = read(os.path.join(self.run_dir, "MENDRIX.BAK"))
            self.assertIn(backup, (None, old), "%s: torn MENDRIX.BAK after %.4f s" % (name, delay))
            if linked:
                # An update in place is whole only after the next start.
                gone = self.after_next_start()
                self.assertEqual(read(os.path.join(self.run_dir, "LINKED.CFG")), gone,
                                 "%s: the two names hold different files" % name)
                self.assertEqual(self.hidden_files(), [], name)
                checks = (("after the next start", gone),)
            else:
                checks = (("stopped", stopped), ("killed", gone))
            for state, got in checks:
                self.assertIn(got, (old, new), "%s: torn MENDRIX.CFG after %.4f s (%s)" % (name, delay, state))
            seen["new" if gone == new else "old"] += 1
        # The moments must have fallen on both sides of the write.
        self.assertGreater(seen["old"], 0, seen)
        self.assertGreater(seen["new"], 0, seen)
        print("%s: %d kill points (write %.1f ms), old %d / new %d%s, no torn file"
              % (name, ROUNDS, took * 1000, seen["old"], seen["new"],
                 " (%d undone at the next start)" % self.undone if linked else ""), file=sys.stderr)


class KillDuringWrites(KillRounds):
    def test_save_of_sections_1_to_6(self):
        self.kill_rounds(to_system_settings, "save")

    def test_area_list_record_write(self):
        self.kill_rounds(to_area_list, "area list record")

    def test_group_set_record_write(self):
        self.kill_rounds(to_group_set, "group set record")

    def test_creation(self):
        """Killed while creating MENDRIX.CFG: no file or the complete new one."""
        created = self.create_config()
        self.assertEqual(len(created), 777052)
        rng = random.Random("create")
        seen = {"none": 0, "new": 0}
        for i in range(ROUNDS):
            if os.path.exists(self.cfg):
                os.unlink(self.cfg)
            t = self.start()
            wait_create_prompt(t, self.cfg)
            pid = pane_pid(t)
            t.keys("Space")
            time.sleep(0.03 * i / max(ROUNDS - 1, 1) + rng.uniform(0, 0.002))
            os.kill(pid, signal.SIGKILL)
            t.wait_dead()
            got = read(self.cfg)
            self.assertIn(got, (None, created), "torn MENDRIX.CFG while creating it")
            seen["none" if got is None else "new"] += 1
            t.kill()
            self.term = None
        self.assertGreater(seen["new"], 0, seen)
        print("create: %d kill points, none %d / new %d, no torn file" % (ROUNDS, seen["none"], seen["new"]),
              file=sys.stderr)


class RefusedWrites(Fixture):
    """A save that cannot be written says so and keeps the old file whole."""

    def try_save(self, command="exec ./mendrix"):
        old = read(self.cfg)
        t = self.start(command)
        t.wait_for_text(MENU_HELP, row=25)
        to_system_settings(t)
        t.keys("F10")
        rows = t.wait_for(lambda rows: any("MENDRIX.CFG not saved" in r for r in rows), what="the message")
        message = next(r for r in rows if "MENDRIX.CFG not saved" in r)
        t.keys("Enter")
        t.wait_for_text("Enter some System-Settings", row=25)
        t.keys("Escape")
        self.assertIn(t.ended(), (0, None))
        self.assertEqual(read(self.cfg), old)
        self.assertEqual(self.leftovers(), [])
        return message

    def test_read_only_file(self):
        self.create_config()
        os.chmod(self.cfg, 0o444)
        message = self.try_save()
        self.assertIn("read-only", message)
        self.assertEqual(os.stat(self.cfg).st_mode & 0o777, 0o444)

    def test_immutable_file(self):
        self.create_config()
        if not chattr("+i", self.cfg):
            self.skipTest("chattr +i is not supported here")
        self.cleanups.append(lambda: chattr("-i", self.cfg))
        self.try_save()

    def test_file_size_limit(self):
        self.create_config()
        # Room for the old file but not for a complete new copy.
        message = self.try_save("exec prlimit --fsize=500000 ./mendrix")
        self.assertIn("too large", message.lower())

    def test_full_scratch_file_system(self):
        mnt = small_tmpfs(self, "1m")
        self.create_config()
        shutil.copy(self.cfg, os.path.join(mnt, "MENDRIX.CFG"))
        os.symlink(os.path.abspath(MENDRIX), os.path.join(mnt, "mendrix"))
        self.run_dir, self.cfg = mnt, os.path.join(mnt, "MENDRIX.CFG")
        message = self.try_save()
        self.assertIn("no space", message.lower())


def tolvar_in(records):
    out = b""
    for i in range(records):
        rec = (b" " * 16 + b"%08d" % (i * 7 % 1000) + (b"TEXT %06d" % i).ljust(60) + b"%04d" % (i % 100)
               + b"%08d" % i + (b"ECHO.%06d" % (records - i)).ljust(60) + b"%016d" % i)
        assert len(rec) == 172
        out += rec
    return out


class SortFaults(unittest.TestCase):
    def setUp(self):
        if not (SORT and os.path.exists(SORT)):
            self.skipTest("the sort program is needed (SORT_BIN)")
        self.dir = tempfile.mkdtemp(prefix="mx-e2e-sortfaults-")
        self.cleanups = []
        self.input = tolvar_in(2000)

    def tearDown(self):
        for c in reversed(self.cleanups):
            c()
        shutil.rmtree(self.dir, ignore_errors=True)

    def sort_in(self, where, prefix=()):
        with open(os.path.join(where, "tolvar.in"), "wb") as f:
            f.write(self.input)
        return subprocess.run(list(prefix) + [os.path.abspath(SORT)], cwd=where, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120)

    def check_failed_run(self, where, r):
        message = r.stderr.decode(errors="replace").strip()
        self.assertTrue(message, "sort failed without a word")
        self.assertIn("tolvar.", message)
        self.assertEqual(read(os.path.join(where, "tolvar.in")), self.input)
        names = os.listdir(where)
        self.assertEqual([n for n in names if n.endswith(".part")], [], names)
        # A result file that is there is a complete one.
        for k in range(1, 6):
            got = read(os.path.join(where, "tolvar.$$%d" % k))
            self.assertIn(got, (None,), "result file %d of a failed run left behind" % k)
        return message

    def test_file_size_limit(self):
        # tolvar.in is 344000 bytes; work file 3 needs 132000, limit below that.
        r = self.sort_in(self.dir, ["prlimit", "--fsize=100000"])
        self.assertNotEqual(r.returncode, 0)
        message = self.check_failed_run(self.dir, r)
        self.assertIn("too large", message.lower())

    def test_full_scratch_file_system(self):
        mnt = small_tmpfs(self, "600k")
        r = self.sort_in(mnt)
        self.assertNotEqual(r.returncode, 0)
        message = self.check_failed_run(mnt, r)
        self.assertIn("no space", message.lower())

    def test_directory_that_cannot_be_written(self):
        with open(os.path.join(self.dir, "tolvar.in"), "wb") as f:
            f.write(self.input)
        if not chattr("+i", self.dir):
            self.skipTest("chattr +i is not supported here")
        self.cleanups.append(lambda: chattr("-i", self.dir))
        r = subprocess.run([os.path.abspath(SORT)], cwd=self.dir, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=120)
        self.assertNotEqual(r.returncode, 0)
        self.check_failed_run(self.dir, r)


if __name__ == "__main__":
    unittest.main()
