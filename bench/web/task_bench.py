#!/usr/bin/python3
"""The longest task on the page's main thread that its music survives: web.live-sound's test
(tests/web/live_sound_test.py: Chromium into a null sink, no raised priority, two busy
processes) with the menu's main-thread task held 0.3, 1 and 2 s (or the lengths given, in ms).

    tests/support/with-pulseaudio bench/web/task_bench.py BUILD_DIR [MS ...]

For each length: whether the sound heard was the capture's (sound-compare's lines), and the
music clock against what the sink played."""

import os
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import live_sound_test  # noqa: E402


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    lengths = [int(ms) for ms in sys.argv[2:]] or [300, 1000, 2000]
    summary = []
    for ms in lengths:
        live_sound_test.MAIN_THREAD_TASK_MS = ms
        live_sound_test.ARGS = {"capture": os.path.join(build, "invitation-capture"),
                                "compare": os.path.join(build, "sound-compare"), "data": os.path.join(build, "data"),
                                "web": os.path.join(build, "web"), "shots": tempfile.mkdtemp(prefix="task-bench-"),
                                "main_thread": False}
        print("=== the main thread held %d ms in the menu" % ms, flush=True)
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(live_sound_test.LiveSoundTest)
        result = unittest.TextTestRunner(verbosity=1, stream=sys.stdout).run(suite)
        summary.append((ms, "whole" if result.wasSuccessful() else "NOT whole (%d failures, %d errors)"
                        % (len(result.failures), len(result.errors))))
    for ms, outcome in summary:
        print("main-thread task %5d ms: the music %s" % (ms, outcome))


if __name__ == "__main__":
    main()
