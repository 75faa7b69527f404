"""mendrix in a real xterm window with its default settings, on a virtual X
display, keys typed through the X server (xdotool): xterm sends Alt with a
key as the key's eighth bit unless asked to send ESC first, so mendrix asks
(metaSendsEscape) and Alt-0, Alt-1 and Alt-2 are F10, F1 and F2; the setting
is given back at the end, also when a signal ends the program.  Skipped
without xterm, Xvfb and xdotool."""
import os
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxlib import DemoCase, KeyLog  # noqa: E402

# The shell in the window asks xterm for mode 1036 before and after the
# program (DECRQM: the answer ends in ";1$y" when set, ";2$y" when reset).
SCRIPT = r"""#!/bin/bash
cd "$1"
query() { stty raw -echo; printf '\033[?1036$p'; IFS= read -r -t 2 -d y reply; stty sane;
          printf '%s\n' "${reply#*;}" >> modes; }
query
sh -c 'echo $$ > mendrix.pid; exec ./mendrix'
echo "$?" > exit.code
query
"""


class RealXterm(DemoCase):
    prefix = "mx-e2e-xterm-"

    def setUp(self):
        if not all(shutil.which(p) for p in ("xterm", "Xvfb", "xdotool")):
            self.skipTest("xterm, Xvfb and xdotool are needed")
        super().setUp()
        self.install(".", link=False)
        self.keylog = KeyLog(os.path.join(self.dir, "keys.log"))
        with open(os.path.join(self.dir, "run.sh"), "w") as f:
            f.write(SCRIPT)
        os.chmod(os.path.join(self.dir, "run.sh"), 0o755)
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "800x600x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write_end)
        self.addCleanup(self.stop, self.xvfb)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        self.assertTrue(number, "Xvfb gave no display")
        self.env = dict(os.environ, DISPLAY=":" + number, FE=self.fe, FD=self.fe + "/", MENDRIX=self.dir,
                        MENDRIX_KEYLOG=self.keylog.path, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        self.env.pop("ESCDELAY", None)
        # A MENDRIX.CFG to start on: the create question takes no F keys.
        subprocess.run([os.path.join(self.dir, "mendrix"), "--set", "system.loglevel=1"], env=self.env,
                       check=True, cwd=self.dir)

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.env, check=True, capture_output=True,
                              text=True).stdout

    def read(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read().split()
        except FileNotFoundError:
            return []

    def wait_for(self, name, count, timeout=10.0):
        deadline = time.monotonic() + timeout
        while len(self.read(name)) < count and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.read(name)

    def start_window(self):
        for f in ("modes", "exit.code", "mendrix.pid", "keys.log"):
            if os.path.exists(os.path.join(self.dir, f)):
                os.unlink(os.path.join(self.dir, f))
        xterm = subprocess.Popen(["xterm", "-geometry", "80x25", "-e", os.path.join(self.dir, "run.sh"), self.dir],
                                 env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, xterm)
        self.assertEqual(self.wait_for("modes", 1), ["2$"], "metaSendsEscape is off in a default xterm")
        self.wait_for("mendrix.pid", 1)
        window = ""
        deadline = time.monotonic() + 10
        while not window and time.monotonic() < deadline:
            window = subprocess.run(["xdotool", "search", "--pid", str(xterm.pid)], env=self.env,
                                    capture_output=True, text=True).stdout.split()
            time.sleep(0.1)
        self.assertTrue(window, "no xterm window")
        self.xdotool("windowfocus", "--sync", window[0])
        time.sleep(0.5)   # the program has taken the screen
        return xterm

    def test_alt_digits_are_the_function_keys_and_the_setting_comes_back(self):
        for end in ("Escape", "SIGTERM"):
            with self.subTest(end=end):
                self.start_window()
                for key in ("alt+0", "alt+1", "alt+2"):
                    self.xdotool("key", key)
                    time.sleep(0.2)
                # F10 keeps no form here (the menu bar ignores it); F1 and F2 too.
                self.assertEqual(self.keylog.wait(3), ["ext 68", "ext 59", "ext 60"])
                if end == "Escape":
                    self.xdotool("key", "Escape")
                else:
                    os.kill(int(self.read("mendrix.pid")[0]), signal.SIGTERM)
                code = self.wait_for("exit.code", 1)
                self.assertEqual(code, ["0" if end == "Escape" else str(128 + signal.SIGTERM)])
                self.assertEqual(self.wait_for("modes", 2), ["2$", "2$"], "the setting is given back")


if __name__ == "__main__":
    unittest.main(verbosity=2)
