#!/usr/bin/env python3
"""The program's sound through a desktop's sound server, as a visitor's machine plays it.

The program runs on the X display it is given and plays through SDL's DRIVER into the server's
null sink, whose monitor parec records, while the show is driven with xdotool: the intro, the
menu, Escape, the outro to its own end. Nothing of the program is raised in priority (the sound
server keeps its own, as a desktop's does), and two other processes keep both cores busy
during the show. The capture plays the same show (Escape released at the same instant of the
show, timed live from the menu's order notice) and its audio.wav must be what was heard: every
250 ms window with music correlates at 0.9 or more, none is silent, nothing dropped or inserted
(sound-compare, which must also hear a 50 ms dropout). The program's music clock must be what
the sink has played: it writes each order's notice when its clock reaches the order, and the
recording says what the sink had played then; their difference at the notice least late
within one frame.

    with-xvfb 640x480 with-pulseaudio|with-pipewire sound_test.py BUILD_DIR DRIVER NAME

(both in tests/support; DRIVER: SDL's pulseaudio or pipewire). The recording and the capture's
audio.wav are kept in BUILD_DIR/desktop-shots/NAME when the sound differs. Exit status 77:
skipped (no data folder in BUILD_DIR). A missing tool is a failure."""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RATE, FRAME_BYTES = 44100, 4
FRAME_MS = 1000 / 60
# Released late in the menu, so that the clock is checked at four order notices (the orders
# are 7.7 s long): the show lasts about 33 s.
ESCAPE_MS = 23500
ESCAPE_DOWN_MS = ESCAPE_MS - 200
BUSY_PROCESSES = 2
NOTICE = "Order Callback"
WINDOW_NAME = ".* - a party-invitation by Mirvald$"
# The measuring instruments (the recorder, and the thread that notes when the program's notices
# arrive) run real-time where that is allowed, as the server they record from does: what is
# judged is the program's timing, not theirs.
INSTRUMENT_PRIORITY = 8
# parec asks the server for pieces this short, so that the file's size says to a few
# milliseconds what the sink has rendered. PipeWire runs its whole graph in cycles as short as
# the shortest latency any client asks for, and SDL 2.26's pipewire driver hands over a whole
# buffer of the program's each cycle whatever the cycle's length: a recorder asking for 5 ms
# garbles that driver's sound as any other client asking for so little would (a desktop's
# usually ask 20 ms or more). Under PipeWire the recorder asks no less than the program.
RECORDER_LATENCY_MS = 5
PIPEWIRE_RECORDER_LATENCY_MS = 100
# How long the music is looked through for order starts: longer than the show.
SHOW_SECONDS = 60
MIN_CLOCK_SAMPLES = 3


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def die_with_parent():
    import ctypes
    import signal
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL, 0, 0, 0)   # PR_SET_PDEATHSIG


def instrument():
    try:
        os.sched_setscheduler(0, os.SCHED_RR, os.sched_param(INSTRUMENT_PRIORITY))
    except PermissionError:
        pass


def recorder_start():
    die_with_parent()
    instrument()


def sink_latency_ms():
    """The null sink's configured latency: how far ahead of what it has played it renders."""
    listing = subprocess.run(["pactl", "list", "sinks"], capture_output=True, text=True, timeout=10).stdout
    found = re.search(r"Latency: \d+ usec, configured (\d+) usec", listing)
    return int(found.group(1)) / 1000 if found else 0.0


class Notices:
    """Notes, for every order notice the program writes, when it came and how much the
    recording held then."""

    def __init__(self, stream, recording):
        self.stream, self.recording = stream, recording
        self.arrivals = []
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        instrument()
        for line in self.stream:
            if line.strip() == NOTICE:
                self.arrivals.append((time.monotonic(), os.path.getsize(self.recording)))

    def wait_for(self, count, program, seconds):
        deadline = time.monotonic() + seconds
        while len(self.arrivals) < count:
            if program.poll() is not None:
                return "the program ended before its order notice %d" % count
            if time.monotonic() > deadline:
                return "no order notice %d within %d s" % (count, seconds)
            time.sleep(0.005)
        return None


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    build, driver, name = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    os.chdir(build)
    if not os.path.isfile("data/phatfunk.mod"):
        print("SKIP: no data/phatfunk.mod in %s (build the data target)" % build)
        sys.exit(77)
    for tool in ("parec", "pactl", "xdotool"):
        if not shutil.which(tool):
            fail("%s is missing (scripts/packages.txt installs it)" % tool)
    if not os.environ.get("DISPLAY"):
        fail("no X display (run under tests/support/with-xvfb)")
    if not os.environ.get("PULSE_SERVER"):
        fail("no sound server (run under tests/support/with-pulseaudio or with-pipewire)")
    work = tempfile.mkdtemp(prefix="desktop-sound-")
    try:
        run(build, driver, name, work)
    finally:
        if os.environ.get("KEEP"):
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


def run(build, driver, name, work):
    recording = os.path.join(work, "recording.raw")
    capture_wav = os.path.join(work, "frames", "audio.wav")

    def keep():
        kept = os.path.join(build, "desktop-shots", name)
        shutil.rmtree(kept, ignore_errors=True)
        os.makedirs(kept)
        for path in (recording, capture_wav):
            if os.path.exists(path):
                shutil.copy(path, kept)
        for log in ("stderr", "parec.log"):
            path = os.path.join(work, log)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    print("--- %s:\n%s" % (log, "".join(f.readlines()[-30:])))
        server_log = os.environ.get("PULSEAUDIO_SERVER_LOG") or os.environ.get("PIPEWIRE_SERVER_LOG")
        if server_log and os.path.exists(server_log):
            with open(server_log, errors="replace") as f:
                print("--- the server's log:\n" + "".join(f.readlines()[-30:]))
        return "(the recording and the capture's audio.wav are kept in %s)" % kept

    # The capture first: its show, Escape released at ESCAPE_MS, and the instant the music's
    # second order (the menu) begins in it, from its log (frame,time_ms,phase,order,...).
    keys = os.path.join(work, "show.keys")
    with open(keys, "w") as f:
        f.write("%d escape down\n%d escape up\n" % (ESCAPE_DOWN_MS, ESCAPE_MS))
    log = os.path.join(work, "show.csv")
    capture = subprocess.run(["./invitation-capture", "--frames-dir", os.path.join(work, "frames"), "--keys", keys,
                              "--log", log], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if capture.returncode != 0:
        fail("the capture failed:\n" + capture.stderr[-2000:])
    with open(log) as f:
        rows = [line.split(",") for line in f.read().splitlines()[1:]]
    menu_ms = next((int(float(row[1])) for row in rows if int(row[3]) == 1), None)
    if menu_ms is None:
        fail("the capture's log has no frame of the music's second order")
    starts = subprocess.run(["./order-starts", "data/phatfunk.mod", str(SHOW_SECONDS)], capture_output=True,
                            text=True, check=True).stdout.split()
    order_starts = [float(ms) for ms in starts]

    server = subprocess.run(["pactl", "info"], capture_output=True, text=True).stdout
    recorder_latency = PIPEWIRE_RECORDER_LATENCY_MS if "PipeWire" in server else RECORDER_LATENCY_MS
    busy, recorder, program = [], None, None
    try:
        with open(recording, "wb") as out, open(os.path.join(work, "parec.log"), "wb") as parec_log:
            recorder = subprocess.Popen(
                ["parec", "--device=invitation.monitor", "--format=s16le", "--rate=%d" % RATE, "--channels=2", "--raw",
                 "--latency-msec=%d" % recorder_latency], stdout=out, stderr=parec_log, preexec_fn=recorder_start)
        # llvmpipe draws with one thread a core and the program draws without pause (Xvfb has
        # no vertical sync), as a desktop's GPU would not: one drawing thread. The two busy
        # processes stand for the rest of a visitor's machine.
        busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"], preexec_fn=die_with_parent)
                for _ in range(BUSY_PROCESSES)]
        with open(os.path.join(work, "stderr"), "wb") as err:
            program = subprocess.Popen(["./invitation"], stdout=subprocess.PIPE, stderr=err, text=True,
                                       env={**os.environ, "LP_NUM_THREADS": "1", "SDL_AUDIODRIVER": driver})
        notices = Notices(program.stdout, recording)
        window = None
        deadline = time.monotonic() + 30
        while not window:
            found = subprocess.run(["xdotool", "search", "--name", WINDOW_NAME], capture_output=True, text=True)
            window = found.stdout.split()[0] if found.stdout.split() else None
            if not window and (program.poll() is not None or time.monotonic() > deadline):
                fail("no window, or the program ended before it appeared")
            time.sleep(0.1)
        # The second order notice is written when that order becomes audible: the show's clock,
        # live, is known from then on.
        why = notices.wait_for(2, program, 90)
        if why:
            fail(why)
        menu_began = notices.arrivals[1][0]
        subprocess.run(["xdotool", "windowfocus", window], stderr=subprocess.DEVNULL)
        # Escape down as in the capture, released at the same instant of the show: the menu
        # takes the key at its release.
        for at_ms, action in ((ESCAPE_DOWN_MS, "keydown"), (ESCAPE_MS, "keyup")):
            time.sleep(max(0.0, menu_began + (at_ms - menu_ms) / 1000 - time.monotonic()))
            subprocess.run(["xdotool", action, "Escape"])
        try:
            status = program.wait(timeout=30)
        except subprocess.TimeoutExpired:
            fail("the program did not end after the outro")
        if status != 0:
            fail("exit status %d, expected 0" % status)
        latency = sink_latency_ms()
        # The last of the sound reaches the monitor a device buffer and the server's latency later.
        time.sleep(0.5)
    finally:
        for process in busy + [program, recorder]:
            if process and process.poll() is None:
                process.kill()
                process.wait()

    print("the menu begins %d ms into the show; %d bytes recorded through SDL's %s driver"
          % (menu_ms, os.path.getsize(recording), driver))
    compare = subprocess.run(["./sound-compare", capture_wav, recording], capture_output=True, text=True)
    print(compare.stdout.rstrip())
    if compare.returncode != 0:
        fail("the sound heard is not the capture's %s" % keep())
    # The comparison hears a dropout: the same recording with 50 ms of silence 5 s in must fail.
    dropout = os.path.join(work, "dropout.raw")
    with open(recording, "rb") as f, open(dropout, "wb") as out:
        recorded = f.read()
        cut = RATE * FRAME_BYTES * 5
        out.write(recorded[:cut] + bytes(RATE // 20 * FRAME_BYTES) + recorded[cut:])
    if subprocess.run(["./sound-compare", capture_wav, dropout], capture_output=True).returncode == 0:
        fail("a recording with a 50 ms dropout passed the comparison")

    # The clock: at each notice after the first, the program's clock had reached that order's
    # start. The null sink renders a block (its latency) ahead of what it has played and the
    # monitor hands each block to parec as it is rendered: the file holds what was played and
    # half a block more at an instant taken at random. The notices are looked for every 4 ms.
    start_ms = float(re.search(r"the capture starts (-?[\d.]+) ms into the recording", compare.stdout).group(1))
    errors = sorted(order_ms - (size / FRAME_BYTES / RATE * 1000 - latency / 2 - start_ms)
                    for order_ms, (_, size) in zip(order_starts, notices.arrivals[1:]))
    # A notice is written by a thread of the program's own at the normal priority, which the busy
    # machine may keep waiting: a late notice says nothing of the clock. None comes early but
    # by the clock, so the one least late (the largest difference) is the clock's.
    if len(errors) < MIN_CLOCK_SAMPLES:
        fail("only %d order notices to check the clock with" % len(errors))
    print("the music clock minus what the sink had played, at %d order notices: %+.1f ms at the notice least late"
          " (median %+.1f, the lowest %+.1f ms; the sink renders %.1f ms ahead, half of it counted)"
          % (len(errors), errors[-1], statistics.median(errors), errors[0], latency))
    if abs(errors[-1]) > FRAME_MS:
        fail("the program's music clock is off by more than one frame")
    print("PASS: the program's sound through SDL's %s driver is the capture's, its clock what was heard" % driver)


if __name__ == "__main__":
    main()
