// The whole show on the headless platform, frame by frame, with its key script.
#include "tools/capture/headless_run.h"

#include "tools/common/source_text.h"

#include "app/run_program.h"

#include "music/music.h"
#include "music/offline.h"
#include "panel/draw.h"
#include "panel/panel.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "scene/scene_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace {

// Pairs a script word with its virtual key. KEY_SCRIPT_KEYS is the one table that both
// ParseKeyLine and KeyScriptName search, so a key added there can be both parsed and named.
struct KeyScriptKey {
    const char* name;
    int32_t virtualKey;
};

// Names must be lowercase, because SameWord lowers only the script's word and compares it as it
// stands against these names.
constexpr KeyScriptKey KEY_SCRIPT_KEYS[] = {
    {"escape", VK_ESCAPE}, {"space", VK_SPACE}, {"enter", VK_RETURN}, {"up", VK_UP}, {"down", VK_DOWN},
};

// Case-insensitive on `a` only: SameWord("DOWN", "down") is true, but SameWord("down", "DOWN") is
// false, so `b` must already be lowercase.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

std::string Quoted(std::string_view word) {
    std::string quoted = "\"";
    quoted.append(word);
    quoted += '"';
    return quoted;
}

// Empty when the line is good (or blank); otherwise what is wrong with it.
std::string ParseKeyLine(std::string_view line, bool* hasEvent, KeyEvent* event) {
    *hasEvent = false;
    // A `#` anywhere ends the line's content, so "250 space down # open" parses as three words.
    size_t comment = line.find('#');
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    // A CRLF line keeps its '\r' only when there is no comment, so it is stripped here, after the
    // cut; otherwise the last word would be "down\r".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> words = SplitWords(line);
    if (words.empty()) return {};
    // Exactly three words. A blank or comment-only line has already returned as good with no
    // event.
    if (words.size() != 3) return "expected \"<milliseconds> <key> down|up\"";

    // Any time from 0 upward is accepted; 0 is queued before the show's first frame is pumped.
    double milliseconds = 0;
    if (!ParseWholeDouble(words[0], &milliseconds) || milliseconds < 0)
        return "bad time " + Quoted(words[0]) + " (milliseconds from the start of the show, 0 or more)";

    // -1 marks "no match", since the table's codes are all non-negative.
    int32_t virtualKey = -1;
    for (const KeyScriptKey& key : KEY_SCRIPT_KEYS)
        if (SameWord(words[1], key.name)) virtualKey = key.virtualKey;
    if (virtualKey < 0) return "unknown key " + Quoted(words[1]) + " (escape, space, enter, up or down)";

    bool down;
    if (SameWord(words[2], "down"))
        down = true;
    else if (SameWord(words[2], "up"))
        down = false;
    else
        return "expected down or up, not " + Quoted(words[2]);

    *hasEvent = true;
    *event = {milliseconds, virtualKey, down};
    return {};
}

// State shared by FinishFrame across the frame loop. `rgb` and `audio` are reused every frame, and
// HeadlessFrame points into them, so onFrame must copy anything it keeps past its call.
struct HeadlessRunState {
    const HeadlessRunOptions* options;
    std::vector<KeyEvent> keys;   // ordered by time
    size_t nextKey = 0;
    std::vector<uint8_t> rgb;
    std::vector<int16_t> audio;
    DrawList lastDrawn;
    bool drawnOnce = false;
};

// Key events whose time has come reach KeyTable at the next PumpMessages.
void QueueDueKeys(HeadlessRunState& state, double instant) {
    // `nextKey` only moves forward over the sorted events, so each event is scripted once. An
    // event exactly at `instant` counts as due: at 60 fps, one at 16.6 ms is queued after frame 0,
    // since frame 1's instant is 16.67.
    const std::vector<KeyEvent>& keys = state.keys;
    while (state.nextKey < keys.size() && keys[state.nextKey].milliseconds <= instant) {
        ScriptKey(keys[state.nextKey].virtualKey, keys[state.nextKey].down);
        ++state.nextKey;
    }
}

// Draws the frame unless its calls equal the last frame's (most of a show is a
// page being read), reads it back, and renders the music heard from its instant
// to the next frame's, at the level the frame asks for.
HeadlessFrame FinishFrame(HeadlessRunState& state, const Scene& scene, const Frame& shown, int64_t index) {
    const HeadlessRunOptions& options = *state.options;
    HeadlessFrame frame{};
    frame.index = index;
    frame.width = options.width;
    frame.height = options.height;
    // FrameInstant(3, 60) = 50 ms.
    frame.milliseconds = FrameInstant(index, options.fps);
    frame.status = shown.status;
    // `drawnOnce` stops the first frame from being compared with an empty, never-drawn DrawList.
    frame.sameAsLast = state.drawnOnce && shown.calls == state.lastDrawn;
    if (!frame.sameAsLast) {
        DrawFrameCalls(scene, shown.calls);
        state.lastDrawn = shown.calls;
        state.drawnOnce = true;
    }
    if (options.readPixels) {
        // An unchanged frame's pixels are still in the buffer.
        if (!frame.sameAsLast) ReadFrameRgb(state.rgb.data(), options.width, options.height);
        frame.rgb = state.rgb.data();
    }
    // The level is set before rendering, so this frame's slice of music is rendered at this
    // frame's level.
    SetMusicLevel(shown.musicLevel);
    state.audio.clear();
    // Rendering up to the next frame's first sample makes the slices tile without gap or overlap.
    // At 60 fps and 44100 stereo frames a second, frame 0 ends at sample 735 and frame 1 at sample
    // 1470.
    RenderMusicUntil(FrameFirstSample(index + 1, options.fps), &state.audio);
    // The span views state.audio, which the next call clears.
    frame.audio = state.audio;
    return frame;
}

}  // namespace

// Parses into a local vector, so `events` is changed only on success. An empty text gives one
// blank line, no events and true.
bool ParseKeyScript(std::string_view text, std::vector<KeyEvent>* events, std::string* error) {
    std::vector<KeyEvent> parsed;
    int lineNumber = 0;
    size_t start = 0;
    // `<=` lets a last line without '\n' be parsed. A text ending in '\n' yields one extra empty
    // line, which is skipped as blank.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++lineNumber;
        bool hasEvent = false;
        KeyEvent event{};
        std::string problem = ParseKeyLine(text.substr(start, end - start), &hasEvent, &event);
        if (!problem.empty()) {
            // `error` may be null; `events` may not.
            if (error) *error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
        if (hasEvent) parsed.push_back(event);
        start = end + 1;
    }
    // A stable sort keeps file order for equal times, so "100 space down" before "100 space up"
    // stays a press followed by a release.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.milliseconds < b.milliseconds; });
    *events = std::move(parsed);
    return true;
}

const char* KeyScriptName(int32_t virtualKey) {
    for (const KeyScriptKey& key : KEY_SCRIPT_KEYS)
        if (key.virtualKey == virtualKey) return key.name;
    return nullptr;
}

double FrameInstant(int64_t index, int32_t fps) { return static_cast<double>(index) * 1000.0 / fps; }

int64_t FrameFirstSample(int64_t index, int32_t fps) { return index * HEADLESS_MIX_RATE / fps; }

int RunHeadlessShow(const HeadlessRunOptions& options) {
    // Checked before FrameInstant and FrameFirstSample divide by the rate.
    if (options.fps < 1 || options.fps > 1000) {
        std::fprintf(stderr, "Error: frame rate %d is not from 1 to 1000\n", options.fps);
        return HEADLESS_STARTUP_FAILED;
    }
    if (options.width < 1 || options.height < 1) {
        std::fprintf(stderr, "Error: output size %dx%d is empty\n", options.width, options.height);
        return HEADLESS_STARTUP_FAILED;
    }
    ProgramOptions programOptions;
    programOptions.width = options.width;
    programOptions.height = options.height;
    programOptions.dataFolder = options.dataFolder;
    // A show starts with no key held, whatever an earlier run in this process left down.
    ReleaseAllKeys();
    // The clock is at 0 before start-up, so the show's start reads time 0 and key times count from
    // there.
    SetVirtualClock(0.0);
    Program program = StartProgramPictures(programOptions, nullptr);
    // Order 0 starts the music through the program's normal start. Any other order starts the
    // module at that order. If that fails, clearing the window sends the run down the start-up
    // failure path.
    const int32_t musicOrder = ShowStartMusicOrder(options.start);
    if (musicOrder == 0) {
        StartProgramMusic(program);
    } else if (program.window && !StartMusicAt(MUSIC_MODULE_PATH, musicOrder)) {
        ShowErrorMessage(MUSIC_START_FAILURE);
        program.window = nullptr;
    }
    // Whatever the way out, the music, the scene and the window are released.
    auto release = [&program] {
        // Called on each way out: start-up failure, a thrown exception and the normal end.
        StopMusic();
        program.scene.reset();
        CloseDisplayWindow(program.window);
    };
    if (!program.window) {
        release();
        return HEADLESS_STARTUP_FAILED;
    }

    HeadlessRunState state;
    state.options = &options;
    state.keys = options.keys;
    std::stable_sort(state.keys.begin(), state.keys.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.milliseconds < b.milliseconds; });
    // The product is taken in size_t: 3 bytes per pixel, so 640 x 480 needs 921600.
    if (options.readPixels) state.rgb.resize(static_cast<size_t>(options.width) * options.height * 3);
    // Events at 0 ms reach the first PumpMessages.
    QueueDueKeys(state, 0.0);

    int result = HEADLESS_SHOW_ENDED;
    try {
        ShowState show = StartShowAt(options.start, TimeGetTime());
        for (int64_t index = 0; !ShowOver(show); ++index) {
            // Messages, and with them queued keys, are pumped only while the show takes input.
            // Until then, due keys wait in the queue.
            if (ShowTakesInput(show) && PumpMessages() == PumpResult::CLOSE_REQUESTED) {
                result = HEADLESS_CLOSE_REQUESTED;
                break;
            }
            Frame shown = StepShow(show, ReadFrameInput());
            // Frames from the limit on are not handed over: the show must end before it.
            if (FrameInstant(index, options.fps) >= options.limitMilliseconds) {
                result = HEADLESS_LIMIT_REACHED;
                break;
            }
            HeadlessFrame frame = FinishFrame(state, *program.scene, shown, index);
            if (options.onFrame) options.onFrame(frame);
            PresentFrame();
            // The clock moves exactly one frame, and keys due by then are queued before the next
            // pump.
            double next = FrameInstant(index + 1, options.fps);
            SetVirtualClock(next);
            QueueDueKeys(state, next);
        }
    } catch (...) {
        release();
        throw;
    }
    release();
    return result;
}
