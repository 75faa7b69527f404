#!/usr/bin/env python3
"""How long mendrix's key decoder must wait after an ESC: an arrow key
(ESC [ A) is sent into a tmux pane with a pause between each of its bytes, as
a slow link delivers it, for several ESCDELAY settings.  For each pause and
setting the table shows how often the key arrived as Up (out of REPS) and the
pause actually measured between the bytes leaving tmux send-keys.

  MENDRIX_BIN=build/mendrix MAKE_DEMO_BIN=build/make_demo python3 bench/escdelay/measure.py

"auto" in DELAYS runs mendrix without ESCDELAY (its own wait: short until
the link is seen splitting a key, then longer); the pauses are sent in the
order given, in one program as long as no key is lost, so that what it
learnt from one pause is used for the next.

A second table shows how long a lone ESC takes: from the ESC leaving tmux
to the key reaching the program (MENDRIX_KEYLOG), median and largest of
ESC_REPS (default 10) for each setting.

Environment: DELAYS (ms or "auto", default "auto 25 40 60 100 150 200"),
PAUSES (ms, default "0 10 25 50 75 100 125 150"), REPS (default 5)."""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
from tmuxlib import Tmux  # noqa: E402

MENDRIX = os.path.abspath(os.environ.get("MENDRIX_BIN", "build/mendrix"))
MAKE_DEMO = os.path.abspath(os.environ.get("MAKE_DEMO_BIN", "build/make_demo"))
DELAYS = os.environ.get("DELAYS", "auto 25 40 60 100 150 200").split()
PAUSES = [int(x) for x in os.environ.get("PAUSES", "0 10 25 50 75 100 125 150").split()]
REPS = int(os.environ.get("REPS", "5"))
ESC_REPS = int(os.environ.get("ESC_REPS", "10"))
PROMPT = "press SPACE to create"


class Run:
    """mendrix at its first prompt (which ignores Up and ends on ESC)."""

    def __init__(self, work, delay):
        self.work, self.delay = work, delay
        self.log = os.path.join(work, "keys.log")
        self.term = None

    def start(self):
        if self.term:
            self.term.kill()
        if os.path.exists(self.log):
            os.unlink(self.log)
        env = {"FE": os.path.join(self.work, "fe"), "MENDRIX_KEYLOG": self.log}
        if self.delay != "auto":
            env["ESCDELAY"] = self.delay
        self.term = Tmux("exec ./mendrix", env=env, cwd=self.work).start()
        self.term.wait_for_text(PROMPT, row=25)

    def logged(self):
        try:
            with open(self.log) as f:
                return [line.strip() for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def wait_ms(self):
        return 1000 if self.delay == "auto" else int(self.delay)

    def esc_latency(self):
        """Sends a lone ESC; returns the ms until the program got it."""
        before = len(self.logged())
        self.term.raw(b"\x1b")
        sent = time.monotonic()
        while time.monotonic() < sent + 3.0:
            if self.logged()[before:]:
                return (time.monotonic() - sent) * 1000.0
            time.sleep(0.001)
        return float("nan")

    def arrow(self, pause_ms):
        """Sends ESC [ A with the pause between the bytes; returns (arrived as Up, measured pauses in ms)."""
        before = len(self.logged())
        stamps = []
        for i, byte in enumerate(b"\x1b[A"):
            if i:
                time.sleep(pause_ms / 1000.0)
            self.term.raw(bytes([byte]))
            stamps.append(time.monotonic())
        deadline = time.monotonic() + 2.0 + 2 * self.wait_ms() / 1000.0
        while time.monotonic() < deadline:
            got = self.logged()[before:]
            if got and (got[0] == "ext 72" or len(got) >= 3 or got[0] == "chr 27"):
                break
            time.sleep(0.01)
        time.sleep(self.wait_ms() / 1000.0 + 0.05)
        got = self.logged()[before:]
        measured = [(b - a) * 1000.0 for a, b in zip(stamps, stamps[1:])]
        return got == ["ext 72"], measured


def main():
    if not (os.path.exists(MENDRIX) and os.path.exists(MAKE_DEMO) and shutil.which("tmux")):
        sys.exit("MENDRIX_BIN, MAKE_DEMO_BIN and tmux are needed")
    work = tempfile.mkdtemp(prefix="mx-escdelay-")
    try:
        subprocess.run([MAKE_DEMO, os.path.join(work, "fe")], check=True, stdout=subprocess.DEVNULL)
        shutil.copy(MENDRIX, os.path.join(work, "mendrix"))
        table = {}
        gaps = {p: [] for p in PAUSES}
        for delay in DELAYS:
            run = Run(work, delay)
            run.start()
            for pause in PAUSES:
                ok = 0
                for _ in range(REPS):
                    up, measured = run.arrow(pause)
                    gaps[pause] += measured
                    ok += up
                    if not up:
                        run.start()       # the stray ESC ended the program
                table[(delay, pause)] = ok
            run.term.kill()
        latency = {}
        for delay in DELAYS:
            run = Run(work, delay)
            got = []
            for _ in range(ESC_REPS):
                run.start()
                got.append(run.esc_latency())
            run.term.kill()
            latency[delay] = got
        names = ["%s ms" % d if d != "auto" else "auto" for d in DELAYS]
        print("Up keys out of %d; rows: pause between the bytes, columns: ESCDELAY" % REPS)
        print("%-24s" % "pause (measured median)" + "".join("%8s" % n for n in names))
        for pause in PAUSES:
            label = "%d ms (%.0f ms)" % (pause, statistics.median(gaps[pause]))
            print("%-24s" % label + "".join("%8d" % table[(d, pause)] for d in DELAYS))
        print()
        print("lone ESC to the program, ms (median / largest of %d)" % ESC_REPS)
        print("%-24s" % "" + "".join("%8s" % n for n in names))
        print("%-24s" % "median" + "".join("%8.0f" % statistics.median(latency[d]) for d in DELAYS))
        print("%-24s" % "largest" + "".join("%8.0f" % max(latency[d]) for d in DELAYS))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
