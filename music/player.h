// The module player both music outputs share: loading, rendering, the level and
// the readings of the position. Internal to music/; the output (the audio device
// or the caller's pulls) is chosen when linking: music_live or music_offline.
#pragma once

#include "music/music.h"
#include "music/module_layout.h"
#include "music/order_watch.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct openmpt_module;

// Frames over which a change of the music's level moves in a straight line: one
// video frame at 60 per second, so a fade heard at any frame rate stays smooth.
constexpr int64_t LEVEL_RAMP_FRAMES = MUSIC_MIX_RATE / 60;

// A change of level taking effect at frame `start`: from `from` (the level of
// the frame before) to `to`, reached `frames` later.
struct LevelRamp {
    int64_t start = 0;
    float from = 1.0f;
    float to = 1.0f;
    int64_t frames = LEVEL_RAMP_FRAMES;
};

// The level of frame `frame` (at or after the ramp's start).
double LevelAt(const LevelRamp& ramp, int64_t frame);

struct Player {
    openmpt_module* module = nullptr;
    std::vector<std::vector<RowFlow>> rowFlows;   // by pattern, then row

    // Owned by whoever renders: the device thread live, the caller offline.
    // A reading of the position after `rendered` frames tells where the last
    // of them was played.
    int64_t rendered = 0;
    OrderWatch watch;
    uint32_t orderStarts = 0;
    PlayReading current{};

    // The level asked for by SetMusicLevel, and the ramp to the last one taken
    // (owned by whoever renders).
    std::atomic<float> level{1.0f};
    LevelRamp ramp;
    // The length of its ramps: LEVEL_RAMP_FRAMES, or, where the level is taken only
    // once a device buffer, that buffer, so that a fade is a line through the levels
    // taken rather than a stair of them.
    int64_t rampFrames = LEVEL_RAMP_FRAMES;
};

// The player in use in a native process; null when no music plays. Set and
// cleared by the output.
extern Player* ThePlayer;

// The module of `path` (as the program writes it), loaded ahead when
// LoadMusicAhead was asked for it, at frame 0 with no reading taken yet.
// Null when it cannot be loaded. (player_load.cpp: native processes only.)
Player* MakePlayer(const char* path);
// MakePlayer played silently up to the first reading at or past order `order`, then
// reset to count frames, readings and order starts from there as from a start.
Player* MakePlayerAt(const char* path, int32_t order);
// The same from a module's bytes already read.
Player* MakePlayerFromBytes(const std::vector<char>& bytes);
// A player of a module made by CreateModule (null gives null), owning it from now on.
Player* MakePlayerOf(openmpt_module* module, std::vector<std::vector<RowFlow>> rowFlows);
// How each row of each pattern moves the song on (by pattern, then row).
std::vector<std::vector<RowFlow>> ReadRowFlows(openmpt_module* module);
void DestroyPlayer(Player* player);

// What one piece of rendering did: the frames it rendered, and whether it ended
// a slice, where it read the position (`starts` orders began with that reading).
struct RenderedPiece {
    int64_t frames;
    bool reading;
    int32_t starts;
};

// Renders up to `count` frames to `out` (or nowhere), stopping at the next slice
// boundary, where it reads the position; applies the level. What becomes of a
// reading is the output's: the caller renders piece by piece and publishes each.
// A level asked for since the last piece takes effect at its first frame, so the
// samples depend only on the frames where the level changed, not on the sizes of
// the pieces asked for.
RenderedPiece RenderPiece(Player& player, int16_t* out, int64_t count);
// Reads the position at `player.rendered` and counts the orders begun: the
// number begun with this reading.
int32_t TakeReading(Player& player);

