#!/usr/bin/env python3
"""make_page.py: the page's index.html, its preview picture and its icons, from what
`invitation-data page` says of an invitation's texts and from the show's own frames.

    make_page.py --page-json FILE --template web/index.html --capture TOOL --data DIR --out DIR
                 [--url URL] [--watch-stamp-file FILE]

The preview is a real frame of the show: the capture (TOOL) renders the menu with its first page
open, settled (the moment the JSON names), at the card size of link previews, the 4:3 picture on
the show's black. The icons are the logo's clock, its lit part on black, from the data folder.
With --url (where the page will be served) the preview's address is absolute, as link previews
need; without it, relative. --watch-stamp-file makes a page for `scripts/web --watch`: each
build writes a new stamp into the page and then into FILE (watch.txt beside it), and an open
page reloads itself when the two differ.
Every file is written under a temporary name and renamed into place when complete."""

import argparse
import html
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

# The size link previews show best (a summary card with a large image), and its frame rate:
# the menu's settled frame is the same at any rate, and 10 frames a second cost the least.
PREVIEW_WIDTH, PREVIEW_HEIGHT = 1200, 630
PREVIEW_FPS = 10
PREVIEW_FILE = "preview.png"
ICON_SIZES = {"icon.png": 48, "touch-icon.png": 180}
# A grey level above this is part of the logo, not its black.
LIT = 24


def escape(text):
    return html.escape(text, quote=True)


def frame_at(ms):
    return ms * PREVIEW_FPS // 1000


def capture_preview(capture, data, page, folder):
    """The preview frame as a PNG file in `folder`; the show is left with Escape right after
    it, so that the capture ends through the outro."""
    preview = frame_at(page["previewMs"])
    keys = os.path.join(folder, "preview.keys")
    leave = page["previewMs"] + 200
    with open(keys, "w") as f:
        f.write("%d escape down\n%d escape up\n" % (leave, leave + 200))
    frames = os.path.join(folder, "frames")
    run = subprocess.run([capture, "--data", data, "--size", "%dx%d" % (PREVIEW_WIDTH, PREVIEW_HEIGHT),
                          "--fps", str(PREVIEW_FPS), "--keys", keys, "--frames-dir", frames,
                          "--only-frames", str(preview)],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.exit("make_page.py: the capture of the preview failed: " + run.stderr.strip()[-2000:])
    return os.path.join(frames, "frame-%06d.png" % preview)


def write_preview(frame, target):
    """The frame as PNG again, its rows each predicted the best of PNG's ways and deflated hard:
    the same pixels in three quarters of the capture's bytes (WebP, smaller still, is not
    shown by every site's link preview)."""
    temp = target + ".tmp.png"
    run = subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", frame, "-pix_fmt", "rgb24", "-pred", "mixed",
                          "-compression_level", "100", "-frames:v", "1", temp], stderr=subprocess.PIPE, text=True)
    if run.returncode != 0:
        sys.exit("make_page.py: the preview could not be written: " + run.stderr.strip())
    os.replace(temp, target)


def lit_box(picture):
    """The smallest box (x, y, width, height) around a picture's lit pixels, read through ffmpeg."""
    with open(picture, "rb") as f:
        header = f.read(26)
    width, height = int.from_bytes(header[18:22], "little", signed=True), abs(int.from_bytes(header[22:26], "little",
                                                                                               signed=True))
    run = subprocess.run(["ffmpeg", "-v", "error", "-i", picture, "-f", "rawvideo", "-pix_fmt", "gray", "-"],
                         capture_output=True)
    if run.returncode != 0 or len(run.stdout) != width * height:
        sys.exit("make_page.py: the logo %s could not be read: %s" % (picture, run.stderr.decode(errors="replace")))
    rows = [y for y in range(height) if max(run.stdout[y * width:(y + 1) * width]) > LIT]
    columns = [x for x in range(width) if max(run.stdout[x::width]) > LIT]
    if not rows:
        return 0, 0, width, height
    return columns[0], rows[0], columns[-1] + 1 - columns[0], rows[-1] + 1 - rows[0]


def make_icons(logo, out_dir):
    """The logo's lit part in a black square, made small by averaging (ffmpeg's area scaler)."""
    x, y, width, height = lit_box(logo)
    side = max(width, height)
    for name, size in ICON_SIZES.items():
        target = os.path.join(out_dir, name)
        temp = os.path.join(out_dir, ".%s.tmp.png" % name)
        shape = "crop=%d:%d:%d:%d,pad=%d:%d:(ow-iw)/2:(oh-ih)/2:black,scale=%d:%d:flags=area" % (
            width, height, x, y, side, side, size, size)
        run = subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", logo, "-vf", shape, "-frames:v", "1", temp],
                             stderr=subprocess.PIPE, text=True)
        if run.returncode != 0:
            sys.exit("make_page.py: the icon %s could not be made: %s" % (name, run.stderr.strip()))
        os.replace(temp, target)


def contents_html(page):
    lines = ["  <ul>"]
    for entry in page["entries"]:
        first = entry["pages"][0]["id"]
        lines.append('    <li><a href="#%s">%s</a>' % (first, escape(entry["title"])))
        lines.append("      <ol>")
        for item in entry["pages"]:
            lines.append('        <li><a href="#%s">%s</a></li>' % (item["id"], escape(item["heading"] or item["id"])))
        lines.append("      </ol></li>")
    lines.append("  </ul>")
    return "\n".join(lines)


def pages_html(page):
    out = []
    for e, entry in enumerate(page["entries"]):
        out.append('<section class="entry" aria-labelledby="entry-%s">' % entry["key"])
        out.append('<h2 id="entry-%s">%s</h2>' % (entry["key"], escape(entry["title"])))
        count = len(entry["pages"])
        for p, item in enumerate(entry["pages"]):
            out.append('<section id="%s" class="page" data-entry="%d" data-page="%d" aria-label="%s, %d / %d">'
                       % (item["id"], e, p, escape(entry["title"]), p + 1, count))
            out.append(item["html"].rstrip("\n"))
            out.append("</section>")
        out.append("</section>")
    return "\n".join(out)


def fill(template, page, url, watch_stamp):
    preview_url = (url.rstrip("/") + "/" + PREVIEW_FILE) if url else PREVIEW_FILE
    makers = " · ".join([page["group"]] + ["%s %s" % (m["role"], m["name"]) for m in page["makers"]])
    web = page["web"]
    web_html = '<a href="%s">%s</a>' % (escape(page["webLink"]), escape(web)) if page["webLink"] else escape(web)
    url_tags = ""
    if url:
        url_tags = '<meta property="og:url" content="%s">\n<link rel="canonical" href="%s">\n' % (escape(url),
                                                                                               escape(url))
    watch_tag = '<meta name="invitation-watch" content="%s">\n' % escape(watch_stamp) if watch_stamp else ""
    colours = " ".join("--%s: %s;" % (name, value) for name, value in page["colours"].items())
    values = {
        "language": escape(page["language"]), "title": escape(page["title"]),
        "description": escape(page["description"]), "name": escape(page["name"]), "year": escape(page["year"]),
        "dates": escape(page["dates"]), "place": escape(page["place"]), "makers": escape(makers),
        "web_html": web_html, "preview_url": escape(preview_url), "preview_file": PREVIEW_FILE,
        "preview_type": "image/png", "preview_width": str(PREVIEW_WIDTH), "preview_height": str(PREVIEW_HEIGHT),
        "preview_alt": escape(page["previewAlt"]), "url_tags": url_tags, "watch_tag": watch_tag, "colours": colours,
        "contents": contents_html(page), "pages": pages_html(page),
    }
    out = template
    for key, value in values.items():
        out = out.replace("{{%s}}" % key, value)
    if "{{" in out:
        sys.exit("make_page.py: the template has a field this script does not fill: " +
                 out[out.index("{{"):out.index("{{") + 40])
    return out


def write_text(path, text):
    temp = os.path.join(os.path.dirname(path) or ".", ".%s.tmp-%d" % (os.path.basename(path), os.getpid()))
    with open(temp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temp, path)


def make_page(page_json, template, capture, data, out, url="", watch_stamp_file=""):
    """index.html, the preview and the icons into `out`; then the stamp, when asked for."""
    if url and not (url.startswith("https://") or url.startswith("http://")):
        sys.exit("make_page.py: --url takes the page's whole address, https://..., not \"%s\"" % url)
    with open(page_json, encoding="utf-8") as f:
        page = json.load(f)
    with open(template, encoding="utf-8") as f:
        template_text = f.read()
    os.makedirs(out, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix=".make-page-", dir=out)
    try:
        preview = capture_preview(capture, data, page, scratch)
        make_icons(os.path.join(data, page["logoPicture"]), out)
        write_preview(preview, os.path.join(out, PREVIEW_FILE))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    stamp = "%d-%d" % (time.time_ns(), os.getpid()) if watch_stamp_file else ""
    write_text(os.path.join(out, "index.html"), fill(template_text, page, url, stamp))
    # After the page: an open page that sees the new stamp reloads the new page.
    if watch_stamp_file:
        write_text(watch_stamp_file, stamp + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--page-json", required=True)
    parser.add_argument("--template", required=True)
    parser.add_argument("--capture", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--url", default="")
    parser.add_argument("--watch-stamp-file", default="")
    args = parser.parse_args()
    make_page(args.page_json, args.template, args.capture, args.data, args.out, args.url, args.watch_stamp_file)


if __name__ == "__main__":
    main()
