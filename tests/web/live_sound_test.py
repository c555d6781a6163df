"""The page played live by Chromium into pulseaudio: its sound and music clock against what was heard.

Headless Chromium plays the show as a person starts it (its real clock, Web Audio) into
pulseaudio's null sink while parec records the sink's monitor: Start is clicked, Escape goes
down and up at instants of the music heard, the outro plays to its end and the page offers
the show again. The native capture plays the same show (Escape released at the same instant
of the music) and its audio.wav must be what was heard, window by window (sound-compare,
which must also hear a 50 ms dropout). The page's music clock must be what the sink has
played: the median of their difference within one frame.

    with-pulseaudio live_sound_test.py CAPTURE_TOOL SOUND_COMPARE DATA_DIR WEB_DIR SHOTS_DIR [--main-thread]

The recording and the capture's audio.wav are kept in SHOTS_DIR when the sound differs.
With --main-thread the page's music worklet is run on its main thread instead, fed by a
script node (tests/web/main_thread_music.js, a fixture): then the show must still play to its
end, and the sound must differ from the capture's where the main thread was held.
Under tests/support/with-pipewire, the same through PipeWire's PulseAudio server."""

import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from browser import Browser, StaticServer, die_with_parent  # noqa: E402

RATE, FRAME_BYTES = 44100, 4
# Small: SwiftShader draws the page's WebGL on the cores the sound needs, which a person's
# GPU would leave alone. What is drawn is web.same-show's to check.
WIDTH, HEIGHT = 320, 240
VK_ESCAPE = 27
# Released in the menu, as the desktop's sound test does: the show lasts about 20 s.
ESCAPE_MS = 10500
ESCAPE_DOWN_MS = ESCAPE_MS - 200
FRAME_MS = 1000 / 60
# As a visitor's machine runs it: no raised priority for Chromium or the recorder (the sound
# server keeps its own, as a desktop's does), two other processes keeping both cores busy during
# the show, and in the menu a task holding the page's main thread this long (a phone's garbage
# collection, a slow layout, another script of the page). The music is made on the audio
# thread and must not hear it.
BUSY_PROCESSES = 2
MAIN_THREAD_TASK_MS = 300
MAIN_THREAD_TASK_FROM_MS = 7000
MENU_PHASE = 2
RECORDER_PRIORITY = 8
# Chromium's device buffer at its largest the page's own choice allows (the page asks for
# "playback" latency): the audio service writes to the server in 46 ms pieces. Its threads
# that write to the server are not real-time (its renderers' audio threads make themselves
# so): the server holds this much of what it was given, as a desktop's sound server may be
# set to, so that a busy machine's turns of other work are not heard.
CHROMIUM_SOUND_FLAGS = ["--audio-buffer-size=2048"]
SERVER_LATENCY_MS = 200
# parec hands over what the monitor gives it in pieces this long at most; the null sink then
# renders ahead by no more than this either (the monitor's latency bounds the sink's).
RECORDER_LATENCY_MS = 5
SAMPLE_EVERY_S = 0.05
SHOW_TIMEOUT_S = 90
ARGS = None

# Run before the click, so that it is the first animation frame callback of every frame, before
# the page's loop body: a key it sends is read by that frame's input, as a key event between
# two frames is. Escape down, then up, at the first frame whose music heard has reached it.
ESCAPE_SCRIPT = """
window.liveEscape = [];
window.liveTask = [];
(function watch() {
  const program = invitation.program;
  if (document.body.dataset.state === "running") {
    const ms = program._web_music_ms(), sent = window.liveEscape;
    if (sent.length === 0 && ms >= %(down)d) { program._web_key(%(key)d, 1); sent.push(ms); }
    else if (sent.length === 1 && ms >= %(up)d) { program._web_key(%(key)d, 0); sent.push(ms); }
    if (window.liveTask.length === 0 && ms >= %(task_from)d && invitation.status[1] === %(menu)d) {
      const start = performance.now();
      while (performance.now() - start < %(task)d) {}
      window.liveTask.push(ms, performance.now() - start);
    }
  }
  if (window.liveEscape.length < 2) requestAnimationFrame(watch);
})();
"""


def escape_script():
    """ESCAPE_SCRIPT with this run's instants (a benchmark may change the task's length)."""
    return ESCAPE_SCRIPT % {"down": ESCAPE_DOWN_MS, "up": ESCAPE_MS, "key": VK_ESCAPE,
                            "task_from": MAIN_THREAD_TASK_FROM_MS,
                            "menu": MENU_PHASE, "task": MAIN_THREAD_TASK_MS}

# The page's wall time around its music clock (epoch ms, the clock time.time() reads).
SAMPLE = """(() => {
  const before = performance.timeOrigin + performance.now();
  const ms = invitation.program._web_music_ms();
  const after = performance.timeOrigin + performance.now();
  return [before, ms, after, document.body.dataset.state];
})()"""


# Chromium's own count of the sound its audio output had to make up (silence played because
# the page's audio was late), where it offers one.
PLAYBACK_STATS = """(() => {
  const stats = invitation.audio.playbackStats;
  return stats ? [stats.underrunEvents, stats.underrunDuration * 1000, stats.totalDuration] : null;
})()"""


def recorder_start():
    """parec's preexec_fn: it dies with the test and runs real-time, as the sound server it
    records from does (the measuring instrument, not the page; the priority Chromium gives
    its renderers' audio threads), where that is allowed."""
    die_with_parent()
    try:
        os.sched_setscheduler(0, os.SCHED_RR, os.sched_param(RECORDER_PRIORITY))
    except PermissionError:
        pass


def busy():
    """A process that keeps a core busy until it is stopped or the test ends."""
    return subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=die_with_parent)


def sink_latency_ms():
    """The null sink's configured latency: how far ahead of what it has played it renders."""
    listing = subprocess.run(["pactl", "list", "sinks"], capture_output=True, text=True, timeout=10).stdout
    found = re.search(r"Latency: \d+ usec, configured (\d+) usec", listing)
    return int(found.group(1)) / 1000 if found else None


def compare(capture_wav, recording):
    run = subprocess.run([ARGS["compare"], capture_wav, recording], capture_output=True, text=True, timeout=120)
    return run.returncode, run.stdout + run.stderr


class LiveSoundTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="live-sound-")
        cls.capture_wav = os.path.join(cls.dir, "frames", "audio.wav")
        cls.recording = os.path.join(cls.dir, "recording.raw")
        try:
            keys = os.path.join(cls.dir, "show.keys")
            with open(keys, "w") as f:
                f.write("%d escape down\n%d escape up\n" % (ESCAPE_DOWN_MS, ESCAPE_MS))
            capture = subprocess.run([ARGS["capture"], "--frames-dir", os.path.join(cls.dir, "frames"),
                                      "--only-frames", "0", "--keys", keys, "--data", ARGS["data"]],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=300)
            if capture.returncode != 0:
                raise RuntimeError("the capture failed: " + capture.stderr[-2000:])
            cls.live_show()
            cls.sound = compare(cls.capture_wav, cls.recording)
            cls.clock_errors = cls.clock_errors_from(cls.sound[1])
        except BaseException:
            # tearDownClass does not run then.
            shutil.rmtree(cls.dir, ignore_errors=True)
            raise

    @classmethod
    def live_show(cls):
        cls.samples, cls.unsure_samples, cls.sink_latency = [], 0, None
        recorder, busy_processes = None, []
        os.environ["PULSE_LATENCY_MSEC"] = str(SERVER_LATENCY_MS)
        try:
            with StaticServer(ARGS["web"]) as server, \
                    Browser(WIDTH, HEIGHT, sound=True, flags=CHROMIUM_SOUND_FLAGS) as browser:
                # Chromium's alone: the recorder keeps its own small latency.
                del os.environ["PULSE_LATENCY_MSEC"]
                if ARGS["main_thread"]:
                    with open(os.path.join(HERE, "main_thread_music.js")) as f:
                        browser.call("Page.addScriptToEvaluateOnNewDocument", source=f.read())
                browser.navigate(server.url("index.html"))
                browser.wait_until("document.body.dataset.state === 'ready'", timeout=120)
                # Recording from before the click: the music's start is found in it by sound-compare.
                with open(cls.recording, "wb") as out, open(os.path.join(cls.dir, "parec.log"), "wb") as log:
                    recorder = subprocess.Popen(
                        ["parec", "--device=invitation.monitor", "--format=s16le", "--rate=%d" % RATE, "--channels=2",
                         "--raw", "--latency-msec=%d" % RECORDER_LATENCY_MS],
                        stdout=out, stderr=log, preexec_fn=recorder_start)
                deadline = time.monotonic() + 10
                while os.path.getsize(cls.recording) == 0:
                    if recorder.poll() is not None or time.monotonic() > deadline:
                        raise RuntimeError("parec records nothing from the null sink's monitor")
                    time.sleep(0.02)
                browser.evaluate(escape_script())
                box = browser.evaluate("(() => { const r = document.getElementById('start-button')"
                                       ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
                browser.click(*box)
                browser.wait_until("document.body.dataset.state === 'running'", timeout=30, interval=0.01)
                busy_processes = [busy() for _ in range(BUSY_PROCESSES)]
                cls.sample_until_the_end(browser)
                for process in busy_processes:
                    process.kill()
                cls.sink_latency = cls.sink_latency or sink_latency_ms()
                cls.end = browser.evaluate("[document.body.dataset.state, document.getElementById('end').hidden,"
                                           " invitation.status, window.liveEscape, window.liveTask]")
                cls.playback = browser.evaluate(PLAYBACK_STATS)
                cls.console = browser.console
                # The last of the sound reaches the monitor the sink's latency later.
                time.sleep(0.5)
        finally:
            for process in busy_processes:
                process.kill()
                process.wait()
            if recorder:
                recorder.terminate()
                recorder.wait()

    @classmethod
    def sample_until_the_end(cls, browser):
        """Pairs (the page's music clock, what the recording held) at instants spread over the show."""
        deadline = time.monotonic() + SHOW_TIMEOUT_S
        while time.monotonic() < deadline:
            asked_at = time.time() * 1000
            before_page, music_ms, after_page, state = browser.evaluate(SAMPLE)
            before_read = time.time() * 1000
            size = os.path.getsize(cls.recording)
            read_at = time.time() * 1000
            if state == "ended":
                return
            if state == "running" and music_ms > 0:
                page_at = (before_page + after_page) / 2
                # The file's size is known to within a millisecond, and the page's wall clock
                # is this process's: else the sample says nothing.
                if read_at - before_read > 1 or not asked_at - 1 <= page_at <= before_read + 1:
                    cls.unsure_samples += 1
                else:
                    # What the recording held at the page's instant: the file grows at the rate.
                    recorded_ms = size / FRAME_BYTES / RATE * 1000 - ((before_read + read_at) / 2 - page_at)
                    cls.samples.append((music_ms, recorded_ms))
                if cls.sink_latency is None and len(cls.samples) == 20:
                    cls.sink_latency = sink_latency_ms()
            # Not in step with the sink's blocks or the page's frames.
            time.sleep(SAMPLE_EVERY_S * random.uniform(0.5, 1.5))
        raise RuntimeError("the show did not end within %d s of the click" % SHOW_TIMEOUT_S)

    @classmethod
    def clock_errors_from(cls, compared):
        """The page's music clock minus the music the sink had played, per sample (ms)."""
        found = re.search(r"the capture starts (-?[\d.]+) ms into the recording", compared)
        if not found or not cls.samples or cls.sink_latency is None:
            return []
        start_ms = float(found.group(1))
        # The null sink renders a block (its latency) ahead of what it has played, and the
        # monitor hands each block to parec as it is rendered: the file holds what was played
        # and up to a block more, half a block at an instant taken at random. (parec's own
        # latency is no more than that block; its delivery, at real-time priority, well under
        # a millisecond.) The page's clock counts whole milliseconds, rounded down.
        lead_ms = cls.sink_latency / 2
        return [music_ms + 0.5 - (recorded_ms - lead_ms - start_ms) for music_ms, recorded_ms in cls.samples]

    @classmethod
    def tearDownClass(cls):
        print("\n--- the page live through pulseaudio")
        print(cls.sound[1].rstrip())
        escape = cls.end[3]
        if len(escape) == 2:
            print("Escape went down at %d ms and up at %d ms of the music heard (the capture's: %d and %d)"
                  % (escape[0], escape[1], ESCAPE_DOWN_MS, ESCAPE_MS))
        if len(cls.end[4]) == 2:
            print("the page's main thread was held %.0f ms from %d ms of the music heard, in the menu"
                  % (cls.end[4][1], cls.end[4][0]))
        if cls.playback:
            print("Chromium made up %d times for late sound (%.0f ms) in %.1f s of output" % tuple(cls.playback))
        errors = sorted(cls.clock_errors)
        if errors:
            print("the music clock minus what the sink had played, %d samples (%d unsure left out): median %+.1f ms,"
                  " 10%% %+.1f, 90%% %+.1f, from %+.1f to %+.1f ms (the sink renders %.1f ms ahead, half of it counted)"
                  % (len(errors), cls.unsure_samples, statistics.median(errors), errors[len(errors) // 10],
                     errors[len(errors) * 9 // 10], errors[0], errors[-1], cls.sink_latency))
        shutil.rmtree(cls.dir, ignore_errors=True)

    def keep(self):
        shutil.rmtree(ARGS["shots"], ignore_errors=True)
        os.makedirs(ARGS["shots"])
        for path in (self.recording, self.capture_wav, os.path.join(self.dir, "parec.log")):
            if os.path.exists(path):
                shutil.copy(path, ARGS["shots"])
        return "(the recording and the capture's audio.wav are kept in %s)" % ARGS["shots"]

    def test_the_show_plays_to_its_end_and_offers_itself_again(self):
        state, end_hidden, status, escape, task = self.end
        self.assertEqual(state, "ended", "console: %s" % self.console[-10:])
        self.assertFalse(end_hidden, "the Play again box is hidden")
        self.assertEqual(status[0], 1, "the show's last status is not 'over'")
        self.assertEqual(len(escape), 2, "Escape was not pressed and released")
        self.assertEqual(len(task), 2, "the page's main thread was not held in the menu")

    def test_the_sound_heard_is_the_captures(self):
        status, text = self.sound
        if ARGS["main_thread"]:
            self.main_thread_task_is_heard()
            return
        if status != 0:
            self.fail("the sound heard is not the capture's:\n%s\n%s" % (text, self.keep()))
        cut = RATE * FRAME_BYTES * 5
        dropout = os.path.join(self.dir, "dropout.raw")
        with open(self.recording, "rb") as f, open(dropout, "wb") as out:
            recorded = f.read()
            out.write(recorded[:cut] + bytes(RATE // 20 * FRAME_BYTES) + recorded[cut:])
        status, text = compare(self.capture_wav, dropout)
        self.assertEqual(status, 1, "a recording with a 50 ms dropout passed the comparison:\n" + text)

    def main_thread_task_is_heard(self):
        """With the music made on the main thread, the task holding it must be heard: the
        comparison fails (not for bad input), at a window from the task's instant to a
        second after it, unless the busy machine already broke the sound from its start on
        (the main thread's other work does that too)."""
        status, text = self.sound
        task = self.end[4]
        self.assertEqual(len(task), 2, "the page's main thread was not held in the menu")
        self.assertEqual(status, 1, "the task on the main thread was not heard:\n" + text)
        if "sound dropped from the start on" in text:
            return
        failed_at = [float(at) * 1000 for at in re.findall(r"^ +at +([\d.]+) s:", text, re.MULTILINE)]
        self.assertTrue(any(task[0] - 250 <= at <= task[0] + 1000 for at in failed_at),
                        "no window near the main thread's task at %d ms failed:\n%s" % (task[0], text))

    def test_the_music_clock_is_what_the_sink_has_played(self):
        if self.sound[0] != 0:
            # Sound dropped or made up moves the music in the recording: no measure then.
            self.skipTest("the recording is not the capture's sound")
        errors = self.clock_errors
        self.assertGreater(len(errors), 50, "too few samples of the clock (%d unsure; the sink's latency: %s)"
                           % (self.unsure_samples, self.sink_latency))
        self.assertLessEqual(abs(statistics.median(errors)), FRAME_MS,
                             "the page's music clock is off by more than one frame")


if __name__ == "__main__":
    names = ["capture", "compare", "data", "web", "shots"]
    main_thread = "--main-thread" in sys.argv[1:]
    given = [arg for arg in sys.argv[1:] if arg != "--main-thread"]
    if len(given) != len(names):
        sys.exit(__doc__)
    ARGS = dict(zip(names, given), main_thread=main_thread)
    unittest.main(argv=[sys.argv[0], "-v"])
