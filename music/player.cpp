// The module player: rendering, the level and the position readings, whichever
// output plays them (the desktop's device, the capture, the browser's audio worklet).
#include "music/player.h"

#include "music/clock.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

// Builds one RowFlow per row of each pattern by feeding every channel's effect command and
// parameter to AddCommandToRowFlow; a negative pattern or row count from libopenmpt gives an empty
// list instead.
std::vector<std::vector<RowFlow>> ReadRowFlows(openmpt_module* module) {
    std::vector<std::vector<RowFlow>> flows(std::max(0, openmpt_module_get_num_patterns(module)));
    const char* type = openmpt_module_get_metadata(module, "type");
    // Only a module whose "type" metadata reads exactly "mod" has a jump clear a break on the same
    // row.
    const bool jumpClearsBreak = type && std::string(type) == "mod";
    openmpt_free_string(type);
    int32_t channels = openmpt_module_get_num_channels(module);
    for (int32_t pattern = 0; pattern < static_cast<int32_t>(flows.size()); ++pattern) {
        flows[pattern].resize(std::max(0, openmpt_module_get_pattern_num_rows(module, pattern)));
        for (int32_t row = 0; row < static_cast<int32_t>(flows[pattern].size()); ++row) {
            for (int32_t channel = 0; channel < channels; ++channel) {
                uint8_t command = openmpt_module_get_pattern_row_channel_command(module, pattern, row, channel,
                                                                                 OPENMPT_MODULE_COMMAND_EFFECT);
                uint8_t parameter = openmpt_module_get_pattern_row_channel_command(module, pattern, row, channel,
                                                                                   OPENMPT_MODULE_COMMAND_PARAMETER);
                AddCommandToRowFlow(flows[pattern][row], {command, parameter}, jumpClearsBreak);
            }
        }
    }
    return flows;
}

namespace {

// Maps the order to its pattern and returns that row's flow; an order, pattern or row outside the
// table gives a default RowFlow.
RowFlow FlowAt(const Player& player, int32_t order, int32_t row) {
    int32_t pattern = openmpt_module_get_order_pattern(player.module, order);
    if (pattern < 0 || pattern >= static_cast<int32_t>(player.rowFlows.size())) return {};
    const std::vector<RowFlow>& rows = player.rowFlows[pattern];
    if (row < 0 || row >= static_cast<int32_t>(rows.size())) return {};
    return rows[row];
}

// Takes the level asked for at the next frame rendered, then scales the samples
// of `count` frames from there by the square of their level.
void ApplyLevel(Player& player, int64_t first, int16_t* frames, int64_t count) {
    float wanted = player.level.load(std::memory_order_relaxed);
    // A new target starts a ramp at `first` from the level of the frame before it, so a change in
    // the middle of a ramp carries on from where the sound already is.
    if (wanted != player.ramp.to) {
        float now = static_cast<float>(LevelAt(player.ramp, first - 1));
        player.ramp = {first, now, wanted, player.rampFrames};
    }
    const LevelRamp& ramp = player.ramp;
    // The ramp is updated even when nothing is written, so silent rendering keeps the same level
    // timing as audible rendering.
    if (!frames || count <= 0) return;
    // Skips the scaling when the level is 1 and the ramp has either ended or never moved.
    if (ramp.to == 1.0f && (ramp.from == 1.0f || first >= ramp.start + ramp.frames)) return;
    for (int64_t i = 0; i < count; ++i) {
        double level = LevelAt(ramp, first + i);
        for (int32_t c = 0; c < MUSIC_CHANNELS; ++c) {
            int16_t& sample = frames[i * MUSIC_CHANNELS + c];
            // Scales by the square of the level: a level of 0.5 multiplies each sample by 0.25.
            sample = static_cast<int16_t>(std::lround(sample * level * level));
        }
    }
}

}  // namespace

double LevelAt(const LevelRamp& ramp, int64_t frame) {
    // `into` is 1 at the start frame. For a ramp {start 100, from 1, to 0.5, frames 4}, frame 100
    // gives 0.875, frame 103 gives 0.5, and frame 99 gives 1.
    int64_t into = frame - ramp.start + 1;
    if (into >= ramp.frames) return ramp.to;
    if (into <= 0) return ramp.from;
    return ramp.from + (ramp.to - ramp.from) * static_cast<double>(into) / static_cast<double>(ramp.frames);
}


int32_t TakeReading(Player& player) {
    openmpt_module* module = player.module;
    PlayReading reading{openmpt_module_get_current_order(module), openmpt_module_get_current_row(module),
                        openmpt_module_get_current_speed(module), openmpt_module_get_current_tempo(module)};
    // The reading belongs to the last frame rendered, which is why `rendered - 1` is passed.
    int32_t starts = WatchOrders(player.watch, reading, FlowAt(player, reading.order, reading.row),
                                 player.rendered - 1, MUSIC_MIX_RATE);
    player.orderStarts += starts;
    player.current = reading;
    return starts;
}

RenderedPiece RenderPiece(Player& player, int16_t* out, int64_t count) {
    std::array<int16_t, SLICE_FRAMES * MUSIC_CHANNELS> scratch;
    int64_t first = player.rendered;
    // Stops at the next slice boundary. For example, 3 frames past a boundary the piece is at most
    // SLICE_FRAMES - 3 frames long.
    int64_t chunk = std::min<int64_t>(SLICE_FRAMES - first % SLICE_FRAMES, std::max<int64_t>(0, count));
    if (chunk == 0) return {0, false, 0};
    // With no output, the frames go to scratch so the module still advances.
    int16_t* target = out ? out : scratch.data();
    size_t made = openmpt_module_read_interleaved_stereo(player.module, MUSIC_MIX_RATE, static_cast<size_t>(chunk),
                                                         target);
    // Frames libopenmpt did not produce are filled with silence.
    std::fill(target + made * MUSIC_CHANNELS, target + chunk * MUSIC_CHANNELS, int16_t{0});
    player.rendered += chunk;
    // `out` is passed rather than `target`, so scratch frames are never scaled but the ramp still
    // advances.
    ApplyLevel(player, first, out, chunk);
    // A position reading is taken only when the piece ends exactly on a slice boundary.
    if (player.rendered % SLICE_FRAMES != 0) return {chunk, false, 0};
    return {chunk, true, TakeReading(player)};
}

Player* MakePlayerOf(openmpt_module* module, std::vector<std::vector<RowFlow>> rowFlows) {
    // A null module gives null, and `rowFlows` is dropped.
    if (!module) return nullptr;
    Player* player = new Player;
    player->module = module;
    player->rowFlows = std::move(rowFlows);
    player->watch.orderCount = openmpt_module_get_num_orders(module);
    return player;
}

Player* MakePlayerFromBytes(const std::vector<char>& bytes) {
    openmpt_module* module = CreateModule(bytes);
    return module ? MakePlayerOf(module, ReadRowFlows(module)) : nullptr;
}

void DestroyPlayer(Player* player) {
    if (!player) return;
    // The player owns its module, so it is destroyed here along with the player.
    if (player->module) openmpt_module_destroy(player->module);
    delete player;
}

