"""The page as the party's home on the web, made by `scripts/web --assets` from a test assets
folder with texts of its own (not this repository's): its head as a link preview's crawler reads
it, the preview picture against the capture's frame of the same moment, every line of every page
in the text view with its addresses as links, the headings in Chromium's accessibility tree,
axe-core on the start screen, the text view, the show's controls and the end, a link to a page
(#travel-2) opening it in the text view and in the show, the address following the page opened
by keys and by a tap, and `scripts/web --watch` reloading the open page after a save.

    site_test.py SOURCE_ROOT BUILD_DIR FRAME_JUDGE AXE_SCRIPT SHOTS_DIR

BUILD_DIR is a web build (its web/ folder, invitation-data, invitation-capture), used as it is
through INVITATION_WEB_BUILD."""

import csv
import html.parser
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from browser import Browser, StaticServer  # noqa: E402

ROOT = BUILD = FRAME_JUDGE = AXE = SHOTS = None
URL = "https://testfest.example/invite/"
# The test folder's own texts: each differs from this repository's.
TEXTS = {
    "party.name": "TESTFEST", "party.year": "2031", "party.group": "Quillon", "party.dates": "2–4 May 2031",
    "party.place": "Harbour Hall, Quay 3, Vellmark", "page.language": "en-GB",
    "page.description": "Quillon invites you to Testfest 2031 in the Harbour Hall of Vellmark, 2–4 May.",
}
TRAVEL_2 = ("# The harbour hall\n"
            "Ferries stop at Quay 3; ask ferry@testfest.example or see https://maps.testfest.example/hall.\n\n"
            "Hall :: the big screen and 200 seats\n"
            "Web :: testfest.example\n\n"
            "## Food\n"
            "- Soup round the clock\n"
            "- Breakfast from 08:00\n")
MENU, OUTRO = 2, 3
TRAVEL_POSITION, COMPOS_POSITION = 4, 1
LABEL_X = 0.72
LABEL_Y = {position: 0.633 + offset for position, offset in enumerate((-0.05, -0.3, -0.65, -0.95, -1.25, -1.55))}
ADDRESS = re.compile(r"(?:https?://)?[\w.+-]+@[a-z0-9-]+(?:\.[a-z0-9-]+)*\.[a-z]{2,}|"
                     r"(?:https?://)?[a-z0-9-]+(?:\.[a-z0-9-]+)*\.[a-z]{2,}(?:/[^\s]*[^\s.,;:!?)])?", re.I)


def make_assets(folder):
    shutil.copytree(os.path.join(ROOT, "assets"), folder)
    path = os.path.join(folder, "show.txt")
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    lines = [line for line in lines if line.split("=")[0].strip() not in TEXTS]
    lines += ["%s = %s" % item for item in TEXTS.items()]
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    with open(os.path.join(folder, "pages", "travel-2.txt"), "w", encoding="utf-8") as f:
        f.write(TRAVEL_2)


def scripts_web(*arguments, **options):
    return subprocess.run([os.path.join(ROOT, "scripts", "web"), *arguments],
                          env={**os.environ, "INVITATION_WEB_BUILD": BUILD}, capture_output=True, text=True,
                          timeout=600, **options)


INLINE = {"a", "span", "em", "strong", "b", "i", "code"}


class Document(html.parser.HTMLParser):
    """What a crawler takes from a page: the head's tags, and the text and links of an element."""

    def __init__(self, text_id):
        super().__init__(convert_charrefs=True)
        self.meta, self.links, self.title, self.lang = {}, [], "", None
        self.text_id, self.depth, self.text, self.anchors = text_id, 0, [], []
        self._in_title, self._anchor = False, None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "html":
            self.lang = a.get("lang")
        elif tag == "meta" and ("property" in a or "name" in a):
            self.meta[a.get("property") or a.get("name")] = a.get("content")
        elif tag == "link":
            self.links.append(a)
        elif tag == "title":
            self._in_title = True
        if self.depth or a.get("id") == self.text_id:
            if tag not in ("meta", "link", "img", "br", "input"):
                self.depth += 1
            if tag == "a":
                self._anchor = [a.get("href"), ""]

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False
        if self.depth:
            self.depth -= 1
            if tag not in INLINE:
                self.text.append(" ")
            if tag == "a" and self._anchor:
                self.anchors.append(tuple(self._anchor))
                self._anchor = None

    def handle_data(self, data):
        if self._in_title:
            self.title += data
        if self.depth:
            self.text.append(data)
            if self._anchor:
                self._anchor[1] += data

    def plain_text(self):
        return " ".join("".join(self.text).split())


def source_parts(line):
    """The words of a page source's line as the page shows them, without its markup."""
    line = line.strip()
    for mark in ("## ", "# ", "- "):
        if line.startswith(mark):
            return [line[len(mark):].strip()]
    return [part.strip() for part in line.split(" :: ")] if " :: " in line else [line]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def capture_log(folder, data, *extra):
    """The native capture of the built-in tour with its log; the rows, each a dict of ints."""
    os.makedirs(folder, exist_ok=True)
    run = subprocess.run([os.path.join(BUILD, "invitation-capture"), "--data", data, "--frames-dir",
                          os.path.join(folder, "frames"), "--log", os.path.join(folder, "log.csv"), *extra],
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=600)
    if run.returncode != 0:
        raise RuntimeError("the capture failed: " + run.stderr[-2000:])
    with open(os.path.join(folder, "log.csv")) as f:
        return [{k: v if k == "phase" else float(v) if k == "time_ms" else int(v) for k, v in row.items()}
                for row in csv.DictReader(f)]


def judge(native, web, label):
    folder = tempfile.mkdtemp(prefix="judge-", dir=SITE.dir)
    listing = os.path.join(folder, "list.txt")
    with open(listing, "w") as f:
        f.write("still %s %s %s\n" % (native, web, label))
    run = subprocess.run([FRAME_JUDGE, "--save", SHOTS, listing], capture_output=True, text=True, timeout=120)
    return run.returncode == 0, run.stdout + run.stderr


class Site:
    """The test folder's page, made once for all the tests."""
    dir = None


def setUpModule():
    Site.dir = tempfile.mkdtemp(prefix="invitation-site-")
    Site.assets = os.path.join(Site.dir, "assets")
    make_assets(Site.assets)
    Site.out = os.path.join(Site.dir, "site")
    Site.made = scripts_web("--assets", Site.assets, "--url", URL, "--out", Site.out)
    if Site.made.returncode != 0:
        raise RuntimeError("scripts/web --assets failed:\n" + Site.made.stdout + Site.made.stderr)
    Site.data = os.path.join(Site.dir, "data")
    subprocess.run([os.path.join(BUILD, "invitation-data"), "build", Site.data, "--assets", Site.assets],
                   check=True, stdout=subprocess.DEVNULL, timeout=300)
    Site.server = StaticServer(Site.out).__enter__()
    with urllib.request.urlopen(Site.server.url("index.html"), timeout=30) as answer:
        Site.html = answer.read().decode("utf-8")
    Site.document = Document("text")
    Site.document.feed(Site.html)


def tearDownModule():
    if Site.dir:
        Site.server.close()
        shutil.rmtree(Site.dir, ignore_errors=True)


SITE = Site


class HeadTest(unittest.TestCase):
    def test_a_link_preview_as_a_crawler_reads_it(self):
        d, meta = Site.document, Site.document.meta
        self.assertEqual(d.lang, "en-GB")
        self.assertEqual(d.title, "TESTFEST 2031 · Quillon")
        self.assertEqual(meta["description"], TEXTS["page.description"])
        for prefix in ("og:", "twitter:"):
            self.assertEqual(meta[prefix + "title"], d.title)
            self.assertEqual(meta[prefix + "description"], TEXTS["page.description"])
            self.assertEqual(meta[prefix + "image"], URL + "preview.png")
            self.assertIn("TESTFEST 2031", meta[prefix + "image:alt"])
        self.assertEqual(meta["twitter:card"], "summary_large_image")
        self.assertEqual(meta["og:url"], URL)
        self.assertEqual((meta["og:image:width"], meta["og:image:height"]), ("1200", "630"))
        self.assertEqual(png_size(os.path.join(Site.out, "preview.png")), (1200, 630))
        self.assertRegex(meta["theme-color"], r"^#[0-9a-f]{6}$")
        icons = {link["rel"]: link for link in d.links if "icon" in link["rel"]}
        for rel, side in (("icon", 48), ("apple-touch-icon", 180)):
            self.assertEqual(png_size(os.path.join(Site.out, icons[rel]["href"])), (side, side), rel)
        # Without --url the preview's address is relative, and scripts/web says what it costs.
        self.assertNotIn("Link previews", Site.made.stderr)
        bare = scripts_web("--assets", Site.assets, "--out", os.path.join(Site.dir, "bare"))
        self.assertEqual(bare.returncode, 0, bare.stderr)
        self.assertIn("Link previews", bare.stderr)
        with open(os.path.join(Site.dir, "bare", "index.html"), encoding="utf-8") as f:
            self.assertIn('<meta property="og:image" content="preview.png">', f.read())

    def test_the_preview_is_the_captures_frame_of_the_settled_menu(self):
        folder = os.path.join(Site.dir, "preview-capture")
        keys = os.path.join(Site.dir, "leave.keys")
        with open(keys, "w") as f:
            f.write("15000 escape down\n15200 escape up\n")   # once the menu has settled, on to the end
        log = capture_log(folder, Site.data, "--size", "1200x630", "--keys", keys, "--only-frames", "0")
        menu_start = next(row["time_ms"] for row in log if row["phase"] == "menu")
        # The menu's first page, three seconds after the menu began: pointer and page settled.
        frame = next(row for row in log if row["time_ms"] >= menu_start + 3000)
        self.assertEqual((frame["phase"], frame["entry"], frame["page"]), ("menu", 0, 0))
        shutil.rmtree(folder)
        capture_log(folder, Site.data, "--size", "1200x630", "--keys", keys, "--only-frames", str(frame["frame"]))
        native = os.path.join(folder, "frames", "frame-%06d.png" % frame["frame"])
        passed, report = judge(native, os.path.join(Site.out, "preview.png"), "preview")
        self.assertTrue(passed, report)


class TextTest(unittest.TestCase):
    def test_every_line_of_every_page_is_in_the_text_view_with_its_addresses_as_links(self):
        text = Site.document.plain_text()
        anchors = Site.document.anchors
        pages = sorted(os.listdir(os.path.join(Site.assets, "pages")))
        self.assertEqual(len(pages), 17)
        linked = {label: href for href, label in anchors}
        for name in pages:
            with open(os.path.join(Site.assets, "pages", name), encoding="utf-8") as f:
                for number, line in enumerate(f.read().splitlines(), 1):
                    if not line.strip() or line.strip().startswith("%"):
                        continue
                    for part in source_parts(line):
                        self.assertIn(" ".join(part.split()), text, "%s line %d" % (name, number))
                    for address in ADDRESS.findall(line):
                        self.assertIn(address, linked, "%s line %d: %s is no link" % (name, number, address))
                        want = "mailto:" + address if "@" in address else (
                            address if address.startswith("http") else "https://" + address)
                        self.assertEqual(linked[address], want)
        for href, label in anchors:
            self.assertRegex(href, r"^(https:|mailto:|#)", label)
        for fact in (TEXTS["party.dates"], TEXTS["party.place"], "Quillon", "The harbour hall"):
            self.assertIn(fact, text)


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = Browser(640, 480).__enter__()
        with open(AXE, encoding="utf-8") as f:
            cls.axe = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def open(self, fragment=""):
        self.browser.set_viewport(640, 480)
        # A new document each time: only a fragment's change would not load the page again.
        self.browser.navigate("about:blank")
        self.browser.navigate(Site.server.url("index.html" + fragment))
        return self.browser.wait_until("document.body.dataset.state !== 'loading' && document.body.dataset.state",
                                       timeout=60)

    def click_element(self, selector):
        r = self.browser.evaluate("document.querySelector(%r).getBoundingClientRect().toJSON()" % selector)
        self.browser.click(r["x"] + r["width"] / 2, r["y"] + r["height"] / 2)

    def click_picture(self, x, y):
        left, bottom, width, height = self.browser.evaluate(
            "(() => { const p = invitation.picture; return [p.x, p.y, p.width, p.height]; })()")
        self.browser.click(left + (x + 1) / 2 * width, 480 - (bottom + (y + 1) / 2 * height))

    def press(self, key, code, key_code):
        """A key held over a few frames, as a person presses it: the show reads the key table once
        a frame, and a press released within the same frame is never seen."""
        for kind in ("keyDown", "keyUp"):
            self.browser.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                              windowsVirtualKeyCode=key_code, nativeVirtualKeyCode=key_code)
            time.sleep(0.15)

    def status(self):
        return self.browser.evaluate("invitation.status && Array.from(invitation.status)")

    def wait_for_page(self, entry, page, timeout=40):
        return self.browser.wait_until(
            "(s => s && s[invitation.STATUS.PHASE] === %d && s[invitation.STATUS.ENTRY] === %d &&"
            " s[invitation.STATUS.PAGE] === %d)(invitation.status)" % (MENU, entry, page), timeout=timeout)

    def violations(self, what):
        """axe-core's violations on the page as it is now, one line each."""
        if not self.browser.evaluate("typeof axe === 'object'"):
            self.browser.evaluate(self.axe + "\n;true")
        found = self.browser.evaluate(
            "axe.run(document).then(r => r.violations.map(v => v.id + ': ' + v.nodes.map(n => n.target.join(' '))"
            ".join(', ')))", timeout=120)
        return ["%s: %s" % (what, v) for v in found]

    def test_headings_are_in_the_accessibility_tree(self):
        self.open()
        self.browser.call("Accessibility.enable")
        nodes = self.browser.call("Accessibility.getFullAXTree")["nodes"]
        headings = {n.get("name", {}).get("value") for n in nodes if n.get("role", {}).get("value") == "heading"}
        for name in sorted(os.listdir(os.path.join(Site.assets, "pages"))):
            with open(os.path.join(Site.assets, "pages", name), encoding="utf-8") as f:
                for line in f.read().splitlines():
                    if line.startswith("# ") or line.startswith("## "):
                        self.assertIn(line.split(" ", 1)[1].strip(), headings, name)
        self.assertIn("TESTFEST 2031", headings)

    def test_the_text_reads_at_a_phones_width_and_prints_alone(self):
        self.browser.set_viewport(360, 640)
        self.browser.navigate("about:blank")
        self.browser.navigate(Site.server.url("index.html#faq-8"))
        self.browser.wait_until("document.body.dataset.state === 'ready'", timeout=60)
        text = "document.getElementById('text')"
        # Nothing wider than the phone: no line to scroll sideways for.
        self.assertLessEqual(self.browser.evaluate(text + ".scrollWidth"), self.browser.evaluate(text + ".clientWidth"))
        self.assertLessEqual(self.browser.evaluate("document.getElementById('faq-8').getBoundingClientRect().right"), 360)
        # Printed: the text in the page's flow, all of it, the show and its screens left out.
        self.browser.call("Emulation.setEmulatedMedia", media="print")
        try:
            self.assertEqual(self.browser.evaluate("getComputedStyle(%s).position" % text), "static")
            self.assertEqual(self.browser.evaluate("getComputedStyle(document.getElementById('start')).display"), "none")
            self.assertGreater(self.browser.evaluate("document.documentElement.scrollHeight"), 640 * 10)
        finally:
            self.browser.call("Emulation.setEmulatedMedia", media="")

    def test_no_accessibility_violations_and_a_link_to_a_page(self):
        found = []
        self.assertEqual(self.open(), "ready")
        found += self.violations("start screen")
        self.click_element(".card .read-button")
        self.browser.wait_until("!document.getElementById('text').classList.contains('closed')")
        found += self.violations("text view")
        self.click_element("#text-close")

        # A link to a page: the text view there at once, the show there after Start.
        history = self.browser.evaluate("history.length")
        self.assertEqual(self.open("#travel-2"), "ready")
        top = self.browser.evaluate("document.getElementById('travel-2').getBoundingClientRect().top")
        self.assertTrue(0 <= top < 80, "the text view is at #travel-2: its top at %s" % top)
        self.click_element("#text-close")
        self.click_element("#start-button")
        self.browser.wait_until("document.body.dataset.state === 'running'")
        self.browser.evaluate("document.body.classList.remove('idle')")
        found += self.violations("the show's controls")
        self.wait_for_page(2, 1)
        self.assertEqual(self.browser.evaluate("location.hash"), "#travel-2")
        time.sleep(1.5)   # the cross-fade and the lit Next button over
        self.browser.evaluate("document.getElementById('controls').style.visibility = 'hidden'")
        web = os.path.join(Site.dir, "travel-2-web.png")
        self.browser.screenshot(web)
        self.browser.evaluate("document.getElementById('controls').style.visibility = ''")
        # The native frame of that page, settled, from the built-in tour: the same pointer (Next).
        folder = os.path.join(Site.dir, "travel-capture")
        log = capture_log(folder, Site.data, "--only-frames", "0")
        rows = [r for r in log if r["phase"] == "menu" and r["entry"] == 2 and r["page"] == 1]
        self.assertTrue(rows, "the tour opens travel-2")
        frame = rows[-1]["frame"] - 60
        shutil.rmtree(folder)
        capture_log(folder, Site.data, "--only-frames", str(frame))
        passed, report = judge(os.path.join(folder, "frames", "frame-%06d.png" % frame), web, "travel-2")
        self.assertTrue(passed, report)

        # The address follows the page opened by a key and by a tap, replacing the entry.
        self.press(" ", "Space", 32)
        self.wait_for_page(2, 2, timeout=5)
        self.browser.wait_until("location.hash === '#travel-3'", timeout=5)
        self.click_picture(LABEL_X, LABEL_Y[COMPOS_POSITION])
        self.wait_for_page(1, 0, timeout=5)
        self.browser.wait_until("location.hash === '#compos-1'", timeout=5)
        self.assertEqual(self.browser.evaluate("history.length"), history + 2, "an entry for each load, none per page")

        # The end: Escape, the outro, the end screen and its own way to the text.
        self.press("Escape", "Escape", 27)
        self.browser.wait_until("document.body.dataset.state === 'ended'", timeout=30)
        found += self.violations("end")
        self.click_element("#end .read-button")
        self.browser.wait_until("!document.getElementById('text').classList.contains('closed')")
        self.assertEqual(found, [])


class WatchTest(unittest.TestCase):
    def test_scripts_web_watch_reloads_the_open_page_after_a_save(self):
        assets = os.path.join(Site.dir, "watched")
        make_assets(assets)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        watcher = subprocess.Popen([os.path.join(ROOT, "scripts", "web"), "--assets", assets, "--watch", "--port",
                                    str(port)], env={**os.environ, "INVITATION_WEB_BUILD": BUILD},
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
        try:
            url = "http://127.0.0.1:%d/index.html" % port
            deadline = time.monotonic() + 300
            while True:
                try:
                    urllib.request.urlopen(url, timeout=5).close()
                    break
                except OSError:
                    if watcher.poll() is not None or time.monotonic() > deadline:
                        self.fail("scripts/web --watch did not serve the page: " + watcher.stdout.read())
                    time.sleep(0.5)
            with Browser(640, 480) as browser:
                browser.navigate(url + "#travel-2")
                browser.wait_until("document.body.dataset.state === 'ready'", timeout=60)
                first = browser.evaluate("performance.timeOrigin")
                with open(os.path.join(assets, "pages", "travel-2.txt"), "w", encoding="utf-8") as f:
                    f.write(TRAVEL_2.replace("The harbour hall", "The harbour hall, rebuilt"))
                browser.wait_until("performance.timeOrigin !== %r" % first, timeout=120, interval=0.5)
                browser.wait_until("document.readyState === 'complete'", timeout=30)
                self.assertIn("The harbour hall, rebuilt",
                              browser.evaluate("document.getElementById('travel-2').textContent"))
                self.assertEqual(browser.evaluate("location.hash"), "#travel-2")
                self.assertFalse(browser.evaluate("document.getElementById('text').classList.contains('closed')"))
        finally:
            os.killpg(watcher.pid, signal.SIGTERM)
            watcher.wait(timeout=30)


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    ROOT, BUILD, FRAME_JUDGE, AXE, SHOTS = (os.path.abspath(a) for a in sys.argv[1:6])
    os.makedirs(SHOTS, exist_ok=True)
    unittest.main(argv=sys.argv[:1] + sys.argv[6:], verbosity=2)   # further arguments: unittest's
