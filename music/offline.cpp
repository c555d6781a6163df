// The music rendered offline, pulled by the caller: no device, and the position
// is exact for any instant, so a capture hears and shows the same show every time.
#include "music/offline.h"

#include "music/clock.h"
#include "music/player.h"

#include <algorithm>
#include <array>
#include <memory>

namespace {

// The frames handed to the caller. One frame more has been rendered and waits
// in `ahead`, so that the position read is that of the frame at the instant
// asked for.
int64_t Emitted;
std::array<int16_t, MUSIC_CHANNELS> Ahead;
bool Notices = true;

// What becomes of a reading offline: its order notices, unless the caller wants none.
void Publish(int32_t starts) {
    if (Notices) WriteOrderNotices(starts);
}

// Renders `count` frames to `out` (or nowhere); the order notices are written as the
// orders begin, for offline the position is exact at every instant.
void RenderFrames(Player& player, int16_t* out, int64_t count) {
    for (int64_t done = 0; done < count;) {
        RenderedPiece piece = RenderPiece(player, out ? out + done * MUSIC_CHANNELS : nullptr, count - done);
        done += piece.frames;
        if (piece.reading) Publish(piece.starts);
    }
}

// Offline: appends `count` frames for the caller, the one rendered ahead
// first; the last one rendered now stays ahead.
void AppendRendered(Player& player, std::vector<int16_t>& target, int64_t count) {
    size_t start = target.size();
    target.resize(start + static_cast<size_t>(count + 1) * MUSIC_CHANNELS);
    int16_t* first = target.data() + start;
    std::copy(Ahead.begin(), Ahead.end(), first);
    RenderFrames(player, first + MUSIC_CHANNELS, count);
    std::copy(target.end() - MUSIC_CHANNELS, target.end(), Ahead.begin());
    target.resize(target.size() - MUSIC_CHANNELS);
}

bool StartPlayer(Player* player, bool notices) {
    if (!player) return false;
    Notices = notices;
    Emitted = 0;
    Ahead = {};
    // Order 0, row 0 at frame 0: the first order begins.
    Publish(TakeReading(*player));
    RenderFrames(*player, Ahead.data(), 1);
    Publish(TakeReading(*player));
    ThePlayer = player;
    return true;
}

}  // namespace

bool StartMusic(const char* path) { return StartMusicAt(path, 0); }

bool StartMusicAt(const char* path, int32_t order) {
    if (ThePlayer) return false;
    return StartPlayer(MakePlayerAt(path, order), true);
}

bool StartMusicFromBytes(const std::vector<char>& bytes, bool notices) {
    if (ThePlayer) return false;
    return StartPlayer(MakePlayerFromBytes(bytes), notices);
}

void StopMusic() {
    Player* player = ThePlayer;
    ThePlayer = nullptr;
    DestroyPlayer(player);
}

void GetMusicPosition(MusicPosition& position) {
    Player* player = ThePlayer;
    if (!player) {
        position = {0, 0, 0};
        return;
    }
    position = {player->current.order, player->current.row, FramesToMilliseconds(Emitted)};
}

void RenderMusicUntil(int64_t frame, std::vector<int16_t>* out) {
    Player* player = ThePlayer;
    if (!player || frame <= Emitted) return;
    int64_t count = frame - Emitted;
    Emitted = frame;
    if (!out) {
        RenderFrames(*player, nullptr, count - 1);
        RenderFrames(*player, Ahead.data(), 1);
    } else {
        AppendRendered(*player, *out, count);
    }
    // The instant asked for, unless a slice boundary just read it.
    if (player->rendered % SLICE_FRAMES != 0) Publish(TakeReading(*player));
}
