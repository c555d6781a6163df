#!/usr/bin/python3
"""The page's main-thread time per frame, with its music made on the audio thread (the page as
built) and made on the main thread (the page with tests/web/main_thread_music.js, the live
sound test's fixture: the same player, fed by a script node on the main thread, as the page
played its music before the audio worklet).

    bench/web/main_thread_bench.py BUILD_DIR [--seconds S] [--rounds N]

BUILD_DIR/web is served on 127.0.0.1 and played by headless Chromium at 640 x 480 (muted: its
audio output runs in real time without a sound server). From 2 s after Start, for S seconds
(default 12, within the intro and the menu), the renderer's own count of its main thread's busy
time (DevTools Performance metrics TaskDuration and ScriptDuration) is divided by the frames
the page drew; the rounds alternate the two pages in fresh browsers."""

import argparse
import os
import statistics
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
from browser import Browser, StaticServer  # noqa: E402

FRAME_COUNTER = """
window.benchFrames = 0;
(function tick() { window.benchFrames++; requestAnimationFrame(tick); })();
"""


def metrics(browser):
    found = {m["name"]: m["value"] for m in browser.call("Performance.getMetrics")["metrics"]}
    return found["TaskDuration"], found["ScriptDuration"], browser.evaluate("window.benchFrames")


def one_round(web, main_thread, seconds):
    with StaticServer(web) as server, Browser(640, 480) as browser:
        if main_thread:
            with open(os.path.join(ROOT, "tests", "web", "main_thread_music.js")) as f:
                browser.call("Page.addScriptToEvaluateOnNewDocument", source=f.read())
        browser.navigate(server.url("index.html"))
        browser.wait_until("document.body.dataset.state === 'ready'", timeout=120)
        browser.evaluate(FRAME_COUNTER)
        box = browser.evaluate("(() => { const r = document.getElementById('start-button').getBoundingClientRect();"
                               " return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        browser.click(*box)
        browser.wait_until("document.body.dataset.state === 'running'", timeout=30, interval=0.01)
        browser.call("Performance.enable", timeDomain="threadTicks")
        time.sleep(2)
        task0, script0, frames0 = metrics(browser)
        time.sleep(seconds)
        task1, script1, frames1 = metrics(browser)
        state = browser.evaluate("document.body.dataset.state")
    if state != "running":
        raise RuntimeError("the show was %s at the end of the measurement" % state)
    frames = frames1 - frames0
    return (task1 - task0) * 1000 / frames, (script1 - script0) * 1000 / frames, frames / seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--seconds", type=float, default=12)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    web = os.path.join(args.build, "web")
    results = {False: [], True: []}
    for _ in range(args.rounds):
        for main_thread in (False, True):
            results[main_thread].append(one_round(web, main_thread, args.seconds))
    for main_thread, name in ((False, "music on the audio thread (the page)"),
                              (True, "music on the main thread (script node fixture)")):
        rows = results[main_thread]
        print("%-48s main thread busy %.2f ms a frame (rounds %s), script %.2f ms, %.1f frames/s"
              % (name, statistics.median(r[0] for r in rows), ", ".join("%.2f" % r[0] for r in rows),
                 statistics.median(r[1] for r in rows), statistics.median(r[2] for r in rows)))


if __name__ == "__main__":
    main()
