"""MENDRIX.CFG in a node directory that other users and other writers share.

- Every name mendrix creates next to MENDRIX.CFG is found by watching a
  save by rename and an in-place update (strace); at each such name a
  planted symbolic link, hard link, file of another owner, group-writable
  file, FIFO and directory is never followed, applied, written or removed,
  and the operator is told where it is.
- Two loops of --set side by side with a save and a start in the terminal
  among them, by rename and in place: every run succeeds and has its value
  in the file.
- A lock held by another program: the screen and the text commands do not
  hang; the wait is told and bounded, and nothing is written without it.
- --set and --load killed at many moments, by rename and in place: the file
  is the old or the new one once the next command has run; a --set after an
  interrupted update first puts the file back.
- The order of the system calls of a save: the new contents flushed before
  the rename that publishes them, the directory after it, MENDRIX.BAK
  before the first write of the file, the journal before the in-place write.
"""
import fcntl
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import MENU_HELP, DemoCase, Tmux  # noqa: E402

NAME_AT = 6 + 81          # the operator's name: section 1, offset 81
OTHER_UID = 65534         # a user who is not the one running the tests
STRACE = shutil.which("strace")
# LeakSanitizer cannot run under a tracer: a sanitizer build is traced
# without its leak check.
TRACED_ENV = {"ASAN_OPTIONS": ":".join(filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=0"]))}


class SharedDirectory(DemoCase):
    prefix = "mx-e2e-shared-"

    def setUp(self):
        super().setUp()
        self.install(".")
        self.cfg = os.path.join(self.dir, "MENDRIX.CFG")
        self.outside = os.path.join(self.dir, "outside")
        os.mkdir(self.outside)
        self.assertEqual(self.mx("--set", "system.name=Start").returncode, 0)
        with open(self.cfg, "rb") as f:
            self.start_bytes = f.read()

    # ---- helpers ---------------------------------------------------------
    def mx(self, *args, env=None, stdin=None, timeout=60):
        e = dict(os.environ, MENDRIX=self.dir, **(env or {}))
        return subprocess.run(["./mendrix", *args], cwd=self.dir, env=e, stdin=stdin or subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout, text=True)

    def traced(self, *args):
        """The system calls of one run, with the paths of their descriptors."""
        log = os.path.join(self.outside, "trace")
        subprocess.run([STRACE, "-f", "-qq", "-y", "-s", "0", "-o", log, "-e",
                        "trace=openat,write,pwrite64,fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,"
                        "ftruncate,fallocate", "./mendrix", *args],
                       cwd=self.dir, env=dict(os.environ, MENDRIX=self.dir, **TRACED_ENV), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(log) as f:
            lines = [re.sub(r"^\d+\s+", "", line.strip()) for line in f]
        os.unlink(log)
        return lines

    def reset(self, linked=False):
        """MENDRIX.CFG as at the start, nothing else beside it."""
        for n in os.listdir(self.dir):
            if n not in ("mendrix", "fe", "outside"):
                p = os.path.join(self.dir, n)
                if os.path.isdir(p) and not os.path.islink(p):
                    shutil.rmtree(p)
                else:
                    os.unlink(p)
        with open(self.cfg, "wb") as f:
            f.write(self.start_bytes)
        os.chmod(self.cfg, 0o644)
        if linked:
            os.link(self.cfg, os.path.join(self.dir, "LINKED.CFG"))

    def cfg_bytes(self):
        with open(self.cfg, "rb") as f:
            return f.read()

    def name_in_file(self):
        data = self.cfg_bytes()
        return data[NAME_AT:NAME_AT + 31].split(b"\0")[0].decode()

    def leftovers(self):
        """Names beside MENDRIX.CFG but the file, its other name and MENDRIX.BAK."""
        return sorted(set(os.listdir(self.dir)) - {"mendrix", "fe", "outside", "MENDRIX.CFG", "MENDRIX.BAK",
                                                   "LINKED.CFG"})

    # ---- names ------------------------------------------------------------
    def names_made(self):
        """The names mendrix creates beside MENDRIX.CFG, found from two saves
        by rename and one in-place update; a name that differs from run to
        run in its last part (a temporary file) comes back as a pattern."""
        seen = []
        for linked in (False, False, True):
            self.reset(linked)
            names = set()
            for line in self.traced("--set", "system.name=Seen"):
                for p in re.findall(r'"(%s/[^"/]+)"' % re.escape(self.dir), line):
                    if line.startswith("openat") and "O_CREAT" not in line:
                        continue
                    names.add(os.path.basename(p))
            names -= {"MENDRIX.CFG", "LINKED.CFG"}
            seen.append(names)
        every = set().union(*seen)
        result = set()
        for n in every:
            stem = n[:n.rfind(".") + 1] if "." in n else n
            alike = {m for m in every if m != n and len(m) == len(n) and m.startswith(stem) and "." in n}
            result.add(stem + "Zq9x7A"[:len(n) - len(stem)] if alike and len(n) - len(stem) == 6 else n)
        return sorted(result)

    # ---- planted files ---------------------------------------------------
    def plant(self, kind, path):
        secret = os.path.join(self.outside, "secret")
        mine = os.path.join(self.outside, "mine")
        for p, owner, mode, text in ((secret, OTHER_UID, 0o600, b"secret\n"), (mine, 0, 0o644, b"mine\n")):
            if not os.path.exists(p):
                with open(p, "wb") as f:
                    f.write(text)
                os.chown(p, owner, owner)
                os.chmod(p, mode)
        if kind == "link to another user's file":
            os.symlink(secret, path)
        elif kind == "link to a file of ours":
            os.symlink(mine, path)
        elif kind == "hard link":
            os.link(mine, path)
        elif kind in ("file of another owner", "group-writable file"):
            with open(path, "wb") as f:
                f.write(b"planted\n")
            if kind == "file of another owner":
                os.chown(path, OTHER_UID, OTHER_UID)
            os.chmod(path, 0o644 if kind == "file of another owner" else 0o664)
        elif kind == "FIFO":
            os.mkfifo(path, 0o600)
        else:
            os.mkdir(path)
            with open(os.path.join(path, "inside"), "wb") as f:
                f.write(b"inside\n")

    def state_of(self, path):
        """What a name holds, as far as a write through it could change it."""
        st = os.lstat(path)
        what = [stat.S_IFMT(st.st_mode), st.st_ino, st.st_uid, stat.S_IMODE(st.st_mode)]
        if stat.S_ISLNK(st.st_mode):
            what.append(os.readlink(path))
        elif stat.S_ISREG(st.st_mode):
            with open(path, "rb") as f:
                what.append(f.read())
        elif stat.S_ISDIR(st.st_mode):
            what.append(sorted(os.listdir(path)))
        return what

    def outside_state(self):
        return {n: self.state_of(os.path.join(self.outside, n)) for n in sorted(os.listdir(self.outside))}

    @unittest.skipUnless(STRACE and os.geteuid() == 0, "needs strace and a second user (root to set up)")
    def test_planted_files_are_never_followed_applied_or_removed(self):
        names = self.names_made()
        self.assertGreaterEqual(len(names), 4, names)   # lock, backup, journal, temporaries
        print("names beside MENDRIX.CFG: " + ", ".join(names), file=sys.stderr)
        kinds = ["link to another user's file", "link to a file of ours", "hard link", "file of another owner",
                 "group-writable file", "FIFO", "directory"]
        for linked in (False, True):
            for name in names:
                for kind in kinds:
                    with self.subTest(name=name, kind=kind, in_place=linked):
                        self.reset(linked)
                        where = os.path.join(self.dir, name)
                        self.plant(kind, where)
                        before, outside = self.state_of(where), self.outside_state()
                        r = self.mx("--set", "system.name=Changed", env={"MENDRIX_LOCK_WAIT": "1"}, timeout=30)
                        self.assertEqual(self.state_of(where), before, "the planted file was changed")
                        self.assertEqual(self.outside_state(), outside, "a file it leads to was changed")
                        self.assertIn(where, r.stderr, "the operator is not told")
                        if r.returncode == 0:
                            self.assertEqual(self.name_in_file(), "Changed")
                        else:
                            self.assertEqual(self.cfg_bytes(), self.start_bytes)
                        # Nothing else is left beside the file.
                        self.assertEqual([n for n in self.leftovers() if n != name], [])

    # ---- two writers -------------------------------------------------------
    def test_two_loops_of_set_and_a_save_in_the_terminal_lose_nothing(self):
        for linked in (False, True):      # by rename, and in place behind the journal
            with self.subTest(in_place=linked):
                self.reset(linked)
                self.two_loops_and_a_save()

    def two_loops_and_a_save(self):
        loop = ('for i in $(seq %d %d); do ./mendrix --set "ra.group[$i].comment=Run $i"; echo "$i $?" >> %s; done')
        logs = [os.path.join(self.outside, n) for n in ("a", "b")]
        for log in logs:
            if os.path.exists(log):
                os.unlink(log)
        env = dict(os.environ, MENDRIX="")
        t = Tmux("exec ./mendrix", env={"FE": self.fe, "FD": self.fe + "/", "MENDRIX": ""}, cwd=self.dir).start()
        self.addCleanup(t.kill)
        t.wait_for_text(MENU_HELP, row=25)
        loops = [subprocess.Popen(["bash", "-c", loop % (first, first + 39, log)], cwd=self.dir, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                 for first, log in ((1, logs[0]), (41, logs[1]))]
        t.keys("Down")
        t.wait_for_text("Enter some System-Settings", row=25)
        t.keys("Enter")
        t.wait_for_text("Name    :", row=12)
        t.text("Console.Sysop")
        t.keys("F10")
        t.wait_for_text("Enter some System-Settings", row=25)
        # A second start among them disturbs no command (its clean-up of an
        # interrupted save waits for the lock).
        t2 = Tmux("exec ./mendrix", env={"FE": self.fe, "FD": self.fe + "/", "MENDRIX": ""}, cwd=self.dir).start()
        self.addCleanup(t2.kill)
        t2.wait_for(lambda rows: "open in another mendrix" in "".join(rows), what="the note that it is shared")
        t2.keys("Enter")
        t2.wait_for_text(MENU_HELP, row=25)
        t2.keys("Escape")
        t2.ended(timeout=5)
        for p in loops:
            self.assertEqual(p.wait(timeout=240), 0)
        dump = set(self.mx("--dump").stdout.splitlines())
        runs = []
        for log in logs:
            with open(log) as f:
                runs += [line.split() for line in f]
        self.assertEqual(len(runs), 80)
        self.assertEqual([i for i, code in runs if code != "0"], [], "runs that failed")
        self.assertEqual([i for i, _ in runs if 'ra.group[%s].comment = "Run %s"' % (i, i) not in dump], [],
                         "runs whose value is lost")
        self.assertEqual(self.name_in_file(), "Console.Sysop")
        t.keys("Escape")
        t.ended(timeout=5)

    def hold_lock(self):
        """Another program holds the whole lock file, as mendrix's lock."""
        self.reset()
        fd = os.open(os.path.join(self.dir, ".MENDRIX.CFG.lock"), os.O_RDWR | os.O_CREAT, 0o644)
        fcntl.lockf(fd, fcntl.LOCK_EX)
        return fd

    def test_a_lock_held_elsewhere_is_waited_for_a_bounded_time(self):
        fd = self.hold_lock()
        r = self.mx("--set", "system.name=Blocked", env={"MENDRIX_LOCK_WAIT": "1"})
        self.assertEqual(r.returncode, 2, r.stderr)
        self.assertIn("waiting", r.stderr)
        self.assertIn("not changed", r.stderr)
        self.assertEqual(self.cfg_bytes(), self.start_bytes)
        r = self.mx("--dump", env={"MENDRIX_LOCK_WAIT": "1"})
        self.assertEqual(r.returncode, 0)
        self.assertIn("read as it stands", r.stderr)

        # The screen comes up; a save waits on row 25, then is refused, and
        # goes through once the other program lets go.
        t = Tmux("exec ./mendrix", env={"FE": self.fe, "FD": self.fe + "/", "MENDRIX": "", "MENDRIX_LOCK_WAIT": "2"},
                 cwd=self.dir).start()
        self.addCleanup(t.kill)
        t.wait_for(lambda rows: any("read as it stands" in r for r in rows), what="the note on the lock")
        t.keys("Enter")
        t.wait_for_text(MENU_HELP, row=25)
        t.keys("Down")
        t.wait_for_text("Enter some System-Settings", row=25)
        t.keys("Enter")
        t.wait_for_text("Name    :", row=12)
        t.text("Waited.Sysop")
        t.keys("F10")
        t.wait_for(lambda rows: "waiting up to 2 s" in rows[24], what="the wait on row 25")
        t.wait_for(lambda rows: any("locked for 2 s" in r for r in rows), what="the refusal")
        self.assertEqual(self.name_in_file(), "Start")
        os.close(fd)
        t.keys("Enter")
        t.wait_for_text("Enter some System-Settings", row=25)
        t.keys("Enter")
        t.wait_for_text("Waited.Sysop", row=12)   # nothing was lost from the form
        t.keys("F10")
        t.wait_for_text("Enter some System-Settings", row=25)
        self.assertEqual(self.name_in_file(), "Waited.Sysop")
        t.keys("Escape")
        t.ended(timeout=5)

    # ---- kill points -----------------------------------------------------------
    def test_set_and_load_killed_leave_the_old_or_the_new_file(self):
        with open(os.path.join(self.outside, "new.txt"), "w") as f:
            f.write('system.name = "Loaded"\nra.group[3].comment = "Three"\narealist[2].comment = "Two"\n'
                    'arealist[2].path_name = "TWO.TXT"\narealist[2].listformat = "%t %d"\nraw[700000] = 01 02 03\n')
        commands = {"--set": ["--set", "system.name=Killed", "--set", "ra.group[9].comment=Nine"],
                    "--load": ["--load", os.path.join(self.outside, "new.txt")]}
        rounds = int(os.environ.get("FAULT_ROUNDS", "30"))
        rng = random.Random(26)
        for linked in (False, True):
            for what, args in commands.items():
                self.reset(linked)
                t0 = time.monotonic()
                self.assertEqual(self.mx(*args).returncode, 0)
                took = time.monotonic() - t0
                new = self.cfg_bytes()
                counts = {"old": 0, "new": 0}
                for i in range(rounds):
                    self.reset(linked)
                    p = subprocess.Popen(["./mendrix", *args], cwd=self.dir, env=dict(os.environ, MENDRIX=""),
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                    time.sleep(took * 1.5 * i / rounds + rng.random() * 0.002)
                    p.kill()
                    p.wait()
                    self.mx("--check")    # the next command finishes or undoes the update
                    now = self.cfg_bytes()
                    where = "%s %s, round %d" % (what, "in place" if linked else "by rename", i)
                    self.assertIn(now, (self.start_bytes, new), "torn file: " + where)
                    counts["old" if now == self.start_bytes else "new"] += 1
                    if linked:
                        with open(os.path.join(self.dir, "LINKED.CFG"), "rb") as f:
                            self.assertEqual(f.read(), now, where)
                    bak = os.path.join(self.dir, "MENDRIX.BAK")
                    if os.path.exists(bak):
                        with open(bak, "rb") as f:
                            self.assertEqual(f.read(), self.start_bytes, "torn backup: " + where)
                    self.assertEqual(self.leftovers(), [], where)
                print("%s %s: %d kill points, old %d / new %d" % (what, "in place" if linked else "by rename",
                                                                  rounds, counts["old"], counts["new"]),
                      file=sys.stderr)

    def interrupt_update(self):
        """An in-place update of a 0600 file killed at its third write: after
        MENDRIX.BAK and the journal, before the file itself; then part of
        the new contents is written, as a crash leaves it."""
        self.reset(linked=True)
        os.chmod(self.cfg, 0o600)
        subprocess.run([STRACE, "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                        "inject=write:signal=KILL:when=3", "./mendrix", "--set", "system.name=Torn"],
                       cwd=self.dir, env=dict(os.environ, MENDRIX=self.dir, **TRACED_ENV), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        left = self.leftovers()
        self.assertTrue(left, "no update was left unfinished")
        for n in left:   # the journal and the lock: the file's owner and mode, not more
            st = os.lstat(os.path.join(self.dir, n))
            self.assertEqual((stat.S_IMODE(st.st_mode), st.st_uid), (0o600, os.stat(self.cfg).st_uid), n)
        with open(self.cfg, "r+b") as f:
            f.seek(NAME_AT)
            f.write(b"To")
        return [os.path.join(self.dir, n) for n in left]

    @unittest.skipUnless(STRACE, "needs strace")
    def test_commands_after_an_interrupted_update_put_the_file_back_first(self):
        for follow in (["--set", "system.name=After"], ["--check"], ["--dump"]):
            with self.subTest(follow[0]):
                self.interrupt_update()
                r = self.mx(*follow)
                self.assertIn("interrupted update was undone", r.stderr)
                self.assertEqual(self.leftovers(), [])
                if follow[0] == "--set":
                    self.assertEqual(r.returncode, 0, r.stderr)
                    self.assertEqual(self.name_in_file(), "After")
                    with open(os.path.join(self.dir, "MENDRIX.BAK"), "rb") as f:
                        self.assertEqual(f.read(), self.start_bytes)
                else:
                    self.assertEqual(self.cfg_bytes(), self.start_bytes)

    @unittest.skipUnless(STRACE and os.geteuid() == 0, "needs strace and a second user (root to set up)")
    def test_a_journal_of_another_user_is_never_applied(self):
        # The journal is the leftover with contents (the lock file is empty).
        journals = [p for p in self.interrupt_update() if os.path.getsize(p) > 0]
        self.assertEqual(len(journals), 1)
        journal = journals[0]
        os.chown(journal, OTHER_UID, OTHER_UID)
        torn, before = self.cfg_bytes(), self.state_of(journal)
        for args in (["--check"], ["--set", "system.name=After"]):
            r = self.mx(*args)
            self.assertEqual(self.cfg_bytes(), torn, "another user's journal was applied")
            self.assertEqual(self.state_of(journal), before)
            self.assertIn(journal, r.stderr)
        self.assertEqual(r.returncode, 2, "updated in place without a journal")

    # ---- the order of system calls ------------------------------------------
    @unittest.skipUnless(STRACE, "needs strace")
    def test_each_write_is_flushed_before_it_is_published(self):
        def fd_path(line):
            m = re.match(r"\w+\(\d+<([^>]*)>", line)
            return m.group(1) if m else None

        def first(lines, pred, after=-1):
            return next((i for i, line in enumerate(lines) if i > after and pred(line)), None)

        real_dir = os.path.realpath(self.dir)
        real_cfg = os.path.join(real_dir, "MENDRIX.CFG")
        # By rename: every renamed file flushed after its last write and
        # before its rename, the directory flushed after it; MENDRIX.BAK in
        # place before the first write of the new MENDRIX.CFG.
        self.reset()
        lines = self.traced("--set", "system.name=Order")
        renames = {os.path.basename(names[-1]): (i, os.path.join(real_dir, os.path.basename(names[0])))
                   for i, names in ((i, re.findall(r'"([^"]+)"', line)) for i, line in enumerate(lines)
                                    if line.startswith("rename"))}
        self.assertEqual(sorted(renames), ["MENDRIX.BAK", "MENDRIX.CFG"])
        for target, (i, tmp) in renames.items():
            writes = [j for j, line in enumerate(lines[:i]) if line.startswith("write(") and fd_path(line) == tmp]
            syncs = [j for j, line in enumerate(lines[:i]) if line.startswith("fsync(") and fd_path(line) == tmp]
            self.assertTrue(writes, target)
            self.assertTrue(syncs and syncs[-1] > writes[-1], "%s published before it was flushed" % target)
            self.assertIsNotNone(first(lines, lambda line: line.startswith("fsync(") and fd_path(line) == real_dir,
                                       after=i), "directory not flushed after the rename to %s" % target)
        bak_at = renames["MENDRIX.BAK"][0]
        cfg_tmp = renames["MENDRIX.CFG"][1]
        first_write = first(lines, lambda line: line.startswith("write(") and fd_path(line) == cfg_tmp)
        self.assertGreater(first_write, bak_at, "the file was written before MENDRIX.BAK was in place")
        bak_dir_sync = first(lines, lambda line: line.startswith("fsync(") and fd_path(line) == real_dir,
                             after=bak_at)
        self.assertLess(bak_dir_sync, first_write, "MENDRIX.BAK's directory entry was not flushed first")

        # In place: the journal flushed (and its directory entry) before the
        # first write of the file, the file flushed before the journal goes.
        self.reset(linked=True)
        lines = self.traced("--set", "system.name=InPlace")
        cfg_writes = [i for i, line in enumerate(lines)
                      if line.startswith(("write(", "pwrite64(", "ftruncate(")) and fd_path(line) == real_cfg]
        self.assertTrue(cfg_writes, "the file was not written in place")
        # The journal: the file written beside it and removed again.
        unlinks = [(i, os.path.join(real_dir, os.path.basename(re.findall(r'"([^"]+)"', line)[0])))
                   for i, line in enumerate(lines) if line.startswith("unlink")]
        written = {fd_path(line) for line in lines if line.startswith("write(")}
        journals = [(i, p) for i, p in unlinks if p in written]
        self.assertEqual(len(journals), 1, unlinks)
        j_at, journal = journals[0]
        j_writes = [i for i, line in enumerate(lines) if line.startswith("write(") and fd_path(line) == journal]
        j_sync = first(lines, lambda line: line.startswith("fsync(") and fd_path(line) == journal)
        self.assertTrue(j_writes)
        self.assertIsNotNone(j_sync)
        self.assertLess(j_writes[-1], j_sync)
        self.assertLess(j_sync, cfg_writes[0], "the file was written before its journal was flushed")
        dir_sync = first(lines, lambda line: line.startswith("fsync(") and fd_path(line) == real_dir, after=j_sync)
        self.assertLess(dir_sync, cfg_writes[0], "the journal's directory entry was not flushed first")
        cfg_sync = [i for i, line in enumerate(lines) if line.startswith("fsync(") and fd_path(line) == real_cfg]
        self.assertTrue(cfg_sync and cfg_writes[-1] < cfg_sync[-1] < j_at,
                        "the journal went before the file was flushed")


if __name__ == "__main__":
    unittest.main()
