#!/usr/bin/env python3
"""invitation-preview's speed, on a copy of the assets, under an X display (run it under
tests/support/with-xvfb 640x480):
- a page saved to the window showing it: the median and the worst of N saves written in
  place and N renamed into place, with the share of each step (the save noticed and its
  events gathered, the page drawn, its picture uploaded, the frame);
- a logo piece (a picture of one's own) saved to the window showing it;
- launch to the first presented frame, from nothing cached and with the cache warm, against
  the program's own launch (as show_bench times it: a preloaded libfirst-swap-trace.so tells
  the first buffer swap).
usage: preview_bench.py BUILD_DIR [--scale N] [--saves N]"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "..", "..", "assets")


def wait_line(path, pattern, count, timeout=60):
    """The `count`th match of `pattern` in the file, waiting for it."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        with open(path, errors="replace") as f:
            found = re.findall(pattern, f.read(), re.M)
        if len(found) >= count:
            return found[count - 1]
        time.sleep(0.002)
    sys.exit("no %r after %d s; the preview said:\n%s" % (pattern, timeout, open(path).read()))


def launch(argv, env, log):
    """Starts a program with its stderr in `log`; the time just before, in unix seconds."""
    out = open(log, "w")
    start = time.time()
    process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=out)
    return process, start


def first_swap_ms(process, start, log):
    swap = float(wait_line(log, r"^first-frame ([0-9.]+)$", 1))
    return (swap - start) * 1000


def stop(process):
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--saves", type=int, default=20)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    work = tempfile.mkdtemp(prefix="preview-bench-")
    assets = os.path.join(work, "assets")
    shutil.copytree(ASSETS, assets)
    env = dict(os.environ, SDL_AUDIODRIVER="dummy", INVITATION_NO_MESSAGE_BOXES="1",
               LD_PRELOAD=os.path.join(build, "libfirst-swap-trace.so"), XDG_CACHE_HOME=os.path.join(work, "cache"))
    preview = [os.path.join(build, "invitation-preview"), assets, "--report", "--scale", str(args.scale)]
    data = "data" if args.scale == 1 else "data-%dx" % args.scale
    # As show_bench starts it.
    program = [os.path.join(build, "invitation"), "--data", os.path.join(build, data)]
    if not os.path.isfile(os.path.join(build, data, "phatfunk.mod")):
        sys.exit("no %s in %s: cmake --build %s --target %s" % (data, build, build, data))

    # Launches: the program, the preview from nothing cached, the preview with its cache warm.
    launches = {"program": [], "cold": [], "warm": []}
    for round_ in range(3):
        for kind in ("program", "cold", "warm"):
            if kind == "cold":
                shutil.rmtree(os.path.join(work, "cache"), ignore_errors=True)
            log = os.path.join(work, "launch.txt")
            process, start = launch(program if kind == "program" else preview, env, log)
            launches[kind].append(first_swap_ms(process, start, log))
            stop(process)
    program_ms = statistics.median(launches["program"])
    print("scale %d: launch to first frame, median of 3 (ms): program %.0f, preview cold %.0f (%.2fx), warm %.0f (%.2fx)"
          % (args.scale, program_ms, statistics.median(launches["cold"]), statistics.median(launches["cold"]) / program_ms,
             statistics.median(launches["warm"]), statistics.median(launches["warm"]) / program_ms))

    # Saves, with the preview running and its cache warm.
    log = os.path.join(work, "preview.txt")
    process, _ = launch(preview, env, log)
    wait_line(log, r"report first-shown", 1)
    time.sleep(1)
    page = os.path.join(assets, "pages", "faq-3.txt")
    text = open(page).read()
    shown_count = 0

    def save(write):
        nonlocal shown_count
        write()
        saved = time.monotonic_ns()
        shown_count += 1
        shown = int(wait_line(log, r"report shown (\d+)", shown_count))
        report = wait_line(log, r"report saved .* noticed (\d+) gathered ([0-9.]+) built ([0-9.]+) uploaded ([0-9.]+) "
                                r"pictures (\d+)", shown_count)
        noticed, gathered, built, uploaded = int(report[0]), float(report[1]), float(report[2]), float(report[3])
        total = (shown - saved) / 1e6
        notice = (noticed - saved) / 1e6 + gathered
        time.sleep(0.05)
        return {"total": total, "notice": notice, "draw": built, "upload": uploaded,
                "frame": total - notice - built - uploaded, "pictures": int(report[4])}

    def in_place(body):
        def write():
            with open(page, "w") as f:
                f.write(body)
        return write

    def renamed(body):
        def write():
            temporary = os.path.join(os.path.dirname(page), ".faq-3.txt.new")
            with open(temporary, "w") as f:
                f.write(body)
            os.rename(temporary, page)
        return write

    results = {}
    for way, writer in (("in place", in_place), ("renamed", renamed)):
        steps = []
        for i in range(args.saves):
            # Each save another heading, so that each changes the picture.
            steps.append(save(writer(text.replace("Sleeping", "Resting" if i % 2 == 0 else "Dozing", 1))))
        results[way] = steps
    for way, steps in results.items():
        totals = [s["total"] for s in steps]
        shares = {k: statistics.median(s[k] for s in steps) for k in ("notice", "draw", "upload", "frame")}
        print("scale %d: page saved %s, %d saves: median %.0f ms, worst %.0f ms; median steps (ms): noticed %.1f, "
              "drawn %.1f, uploaded %.1f, frame %.1f" % (args.scale, way, len(steps), statistics.median(totals),
                                                        max(totals), shares["notice"], shares["draw"],
                                                        shares["upload"], shares["frame"]))

    # A logo piece of one's own, saved as image editors save: a new file renamed into place.
    os.makedirs(os.path.join(assets, "pictures"), exist_ok=True)
    # At scale N a picture of N times the sides is NAME@Nx.png.
    logo = os.path.join(build, data, "kopf.bmp")
    own = "kopf.png" if args.scale == 1 else "kopf@%dx.png" % args.scale
    steps = []
    for i in range(5):
        temporary = os.path.join(assets, "pictures", "." + own)
        subprocess.run(["convert", logo] + (["-negate"] if i % 2 == 0 else ["-flop"]) + ["png:" + temporary], check=True)
        steps.append(save(lambda: os.rename(temporary, os.path.join(assets, "pictures", own))))
        if steps[-1]["pictures"] != 1:
            sys.exit("the logo piece's save was not shown; the preview said:\n" + open(log).read())
    print("scale %d: logo piece saved, %d saves: median %.0f ms, worst %.0f ms; median steps (ms): noticed %.1f, "
          "drawn %.1f, uploaded %.1f, frame %.1f" % (args.scale, len(steps), statistics.median(s["total"] for s in steps),
                                                    max(s["total"] for s in steps),
                                                    *(statistics.median(s[k] for s in steps)
                                                      for k in ("notice", "draw", "upload", "frame"))))
    stop(process)
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
