#!/usr/bin/python3
"""Lighthouse's scores of the served page, as search engines and browsers' audits see it:
accessibility, best practices and SEO (targets: 100 each) with performance and the largest
contentful paint beside them, medians of several runs with their spread, on the page as it opens
and on a link to a page (#travel-2: the text view open at it).

    bench/web/lighthouse_bench.py BUILD_DIR/web [--runs 5] [--npm DIR]

Lighthouse (npm's `lighthouse`, scripts/packages-npm.txt; installed by scripts/web-deps into
DIR/node_modules) runs on this machine's node and starts Debian's chromium itself, headless,
with the flags the tests use, a fresh profile each run; its default settings otherwise (a phone's
screen, a simulated slow network and CPU for the performance figures). The largest contentful
paint is given as Lighthouse simulates it for that network and CPU (its score's figure) and as
it was seen in the run itself."""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
from browser import CHROMIUM, CHROMIUM_FLAGS, MUTE_FLAG, StaticServer  # noqa: E402

CATEGORIES = ("accessibility", "best-practices", "seo", "performance")
TARGETS = {"accessibility": 100, "best-practices": 100, "seo": 100}
# The port is Lighthouse's to choose: the tests' own DevTools settings are left out.
FLAGS = [f for f in CHROMIUM_FLAGS if not f.startswith("--remote-debugging")] + [MUTE_FLAG]
PAGES = (("the page", ""), ("#travel-2, text view open", "#travel-2"))


def run_once(npm, url, scratch, retried=False):
    report = os.path.join(scratch, "report.json")
    cli = os.path.join(npm, "node_modules", "lighthouse", "cli", "index.js")
    run = subprocess.run(["node", cli, url, "--output=json", "--output-path=" + report, "--quiet",
                          "--only-categories=" + ",".join(CATEGORIES), "--chrome-flags=" + " ".join(FLAGS)],
                         env={**os.environ, "CHROME_PATH": CHROMIUM}, capture_output=True, text=True, timeout=300)
    if run.returncode != 0 or not os.path.exists(report):
        # On a busy machine Lighthouse's own waits for the browser now and then run out.
        if not retried:
            print("  (lighthouse gave up on a run, run again: %s)" % (run.stdout + run.stderr).strip()[-200:])
            return run_once(npm, url, scratch, retried=True)
        sys.exit("lighthouse failed on %s:\n%s" % (url, (run.stdout + run.stderr)[-3000:]))
    with open(report) as f:
        result = json.load(f)
    os.remove(report)
    scores = {c: round(result["categories"][c]["score"] * 100) for c in CATEGORIES}
    failed = sorted(a["id"] for c in TARGETS for a in result["categories"][c]["auditRefs"]
                    if result["audits"][a["id"]]["score"] not in (None, 1) and a["weight"] > 0)
    observed = result["audits"]["metrics"]["details"]["items"][0]["observedLargestContentfulPaint"]
    return scores, result["audits"]["largest-contentful-paint"]["numericValue"], failed, observed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", help="the page's folder (BUILD_DIR/web, or scripts/web --out's)")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--npm", default="/var/cache/invitation-web/npm",
                        help="where scripts/web-deps installed the npm packages")
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="lighthouse-")
    with StaticServer(args.folder) as server:
        for label, fragment in PAGES:
            url = server.url("index.html" + fragment)
            runs = [run_once(args.npm, url, scratch) for _ in range(args.runs)]
            print("%s (%s), %d runs:" % (label, url, len(runs)))
            for category in CATEGORIES:
                values = [r[0][category] for r in runs]
                target = " (target %d)" % TARGETS[category] if category in TARGETS else ""
                print("  %-15s median %3d, runs %s%s" % (category, statistics.median(values),
                                                        ", ".join(map(str, values)), target))
            for name, index in (("LCP simulated", 1), ("LCP observed", 3)):
                lcp = [r[index] / 1000 for r in runs]
                print("  %-15s median %.2f s, %.2f to %.2f s" % (name, statistics.median(lcp), min(lcp), max(lcp)))
            failed = sorted({a for r in runs for a in r[2]})
            if failed:
                print("  audits short of full marks in some run: " + ", ".join(failed))
    os.rmdir(scratch)


if __name__ == "__main__":
    main()
