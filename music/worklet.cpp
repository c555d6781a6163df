// The player on the browser's audio thread: compiled for the audio worklet's scope
// (music/worklet_processor.js), it is handed the module's bytes once, renders the
// quanta the processor asks for, and keeps the position readings for the processor to
// report to the page, which keeps the music clock (music/web_audio.cpp).
#include "music/clock.h"
#include "music/player.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The music's first render on a thread costs tens of milliseconds (its code runs for the
// first time): that much is rendered when the module comes, before anything is played,
// and handed out first.
constexpr int64_t FRAMES_AHEAD = 2048;
// A reading for the page: slice, order, row, order starts.
constexpr int32_t READING_FIELDS = 4;

struct Worklet {
    Player* player = nullptr;
    std::vector<int16_t> ahead;
    size_t aheadTaken = 0;
    std::vector<int16_t> samples;   // the last render's
    std::vector<int32_t> readings;  // taken since the processor last collected them
    // A level asked for at a frame not rendered yet; a negative frame when none is.
    float pendingLevel = 1.0f;
    int64_t pendingFrame = -1;
};

Worklet TheWorklet;

void KeepReading(Worklet& worklet) {
    const Player& player = *worklet.player;
    const int32_t reading[READING_FIELDS] = {static_cast<int32_t>(player.rendered / SLICE_FRAMES),
                                             player.current.order, player.current.row,
                                             static_cast<int32_t>(player.orderStarts)};
    worklet.readings.insert(worklet.readings.end(), reading, reading + READING_FIELDS);
}

void Render(Worklet& worklet, int16_t* out, int64_t count) {
    for (int64_t done = 0; done < count;) {
        RenderedPiece piece = RenderPiece(*worklet.player, out + done * MUSIC_CHANNELS, count - done);
        done += piece.frames;
        if (piece.reading) KeepReading(worklet);
    }
}

void Close(Worklet& worklet) {
    DestroyPlayer(worklet.player);
    worklet = {};
}

}  // namespace

extern "C" {

// The module's `size` bytes at `bytes` (the caller's, freed by it). 1 when it plays.
EMSCRIPTEN_KEEPALIVE int worklet_open(const char* bytes, int size) {
    Worklet& worklet = TheWorklet;
    Close(worklet);
    if (!bytes || size <= 0) return 0;
    worklet.player = MakePlayerFromBytes(std::vector<char>(bytes, bytes + size));
    if (!worklet.player) return 0;
    // Order 0, row 0 at frame 0: the first order begins.
    TakeReading(*worklet.player);
    KeepReading(worklet);
    worklet.ahead.resize(FRAMES_AHEAD * MUSIC_CHANNELS);
    Render(worklet, worklet.ahead.data(), FRAMES_AHEAD);
    return 1;
}

EMSCRIPTEN_KEEPALIVE void worklet_close() { Close(TheWorklet); }

// The level from music frame `frame` on (a frame already rendered, or a negative one,
// means the next rendered).
EMSCRIPTEN_KEEPALIVE void worklet_set_level(float level, double frame) {
    Worklet& worklet = TheWorklet;
    if (!worklet.player) return;
    level = std::clamp(level, 0.0f, 1.0f);
    if (frame <= static_cast<double>(worklet.player->rendered)) {
        worklet.player->level.store(level, std::memory_order_relaxed);
        worklet.pendingFrame = -1;
    } else {
        worklet.pendingLevel = level;
        worklet.pendingFrame = static_cast<int64_t>(frame);
    }
}

// The next `count` frames, interleaved 16-bit stereo; null without a module.
EMSCRIPTEN_KEEPALIVE const int16_t* worklet_render(int count) {
    Worklet& worklet = TheWorklet;
    if (!worklet.player || count <= 0) return nullptr;
    worklet.samples.resize(static_cast<size_t>(count) * MUSIC_CHANNELS);
    size_t taken = std::min(worklet.samples.size(), worklet.ahead.size() - worklet.aheadTaken);
    std::copy_n(worklet.ahead.begin() + static_cast<std::ptrdiff_t>(worklet.aheadTaken), taken,
                worklet.samples.begin());
    worklet.aheadTaken += taken;
    int16_t* out = worklet.samples.data() + taken;
    int64_t left = static_cast<int64_t>((worklet.samples.size() - taken) / MUSIC_CHANNELS);
    Player& player = *worklet.player;
    if (worklet.pendingFrame >= 0 && worklet.pendingFrame < player.rendered + left) {
        int64_t before = std::max<int64_t>(0, worklet.pendingFrame - player.rendered);
        Render(worklet, out, before);
        out += before * MUSIC_CHANNELS;
        left -= before;
        player.level.store(worklet.pendingLevel, std::memory_order_relaxed);
        worklet.pendingFrame = -1;
    }
    Render(worklet, out, left);
    return worklet.samples.data();
}

// The readings taken since the last call (READING_FIELDS numbers each), and how many.
EMSCRIPTEN_KEEPALIVE const int32_t* worklet_readings(int* count) {
    static std::vector<int32_t> collected;
    collected.swap(TheWorklet.readings);
    TheWorklet.readings.clear();
    *count = static_cast<int32_t>(collected.size() / READING_FIELDS);
    return collected.data();
}

}  // extern "C"
