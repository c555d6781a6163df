#!/usr/bin/env python3
"""make_site.py: the page's whole folder for the invitation in an assets folder, from a web
build's tools and program (scripts/web; the build's own web/ is this repository's invitation).

    make_site.py --build DIR --assets DIR --out DIR [--url URL] [--watch-stamp-file FILE]

The data folder is made from the assets as `invitation-data build --assets` makes it, packed
(pack_data.py), what the page says is read from the same texts (`invitation-data page`) and the
page made from it (make_page.py); the program, its script and style come from DIR/web.
Nothing is written in the assets folder or in the build."""

import argparse
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_page import make_page  # noqa: E402

# What every invitation's page shares, as the build made it.
SHARED_FILES = ("invitation.js", "invitation.wasm", "music-worklet.js", "music-worklet.wasm", "page.js", "page.css")
PACKAGE = "data.pack.gz"


def run(what, command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit(done.stdout.rstrip() + "\nmake_site.py: %s failed" % what)
    return done.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--url", default="")
    parser.add_argument("--watch-stamp-file", default="")
    args = parser.parse_args()
    tool = lambda name: os.path.join(args.build, name)  # noqa: E731
    built = os.path.join(args.build, "web")
    for name in SHARED_FILES:
        if not os.path.isfile(os.path.join(built, name)):
            sys.exit("make_site.py: %s has no %s: build the web page first (target web-page)" % (built, name))
    os.makedirs(args.out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix=".make-site-", dir=os.path.dirname(os.path.abspath(args.out)))
    try:
        # The texts first: a missing page key stops it before the pictures are drawn.
        page_json = os.path.join(scratch, "page.json")
        run("invitation-data page", [tool("invitation-data"), "page", page_json, "--assets", args.assets])
        data = os.path.join(scratch, "data")
        notes = run("invitation-data build", [tool("invitation-data"), "build", data, "--assets", args.assets])
        print(notes.rstrip())
        run("pack_data.py", [sys.executable, os.path.join(HERE, "pack_data.py"), data, os.path.join(args.out, PACKAGE)])
        for name in SHARED_FILES:
            source, target = os.path.join(built, name), os.path.join(args.out, name)
            if not (os.path.exists(target) and filecmp.cmp(source, target, shallow=False)):
                shutil.copyfile(source, target + ".tmp")
                os.replace(target + ".tmp", target)
        make_page(page_json, os.path.join(HERE, "index.html"), tool("invitation-capture"), data, args.out, args.url,
                  args.watch_stamp_file)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
