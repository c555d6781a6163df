// The music played through Web Audio in the browser, with the clock of what is heard.
//
// The player runs on the browser's audio thread, in an audio worklet (music/worklet.cpp);
// this side only reads the module's bytes and hands them over (web_audio.js), passes on
// the level, and keeps the readings the worklet reports in the ring of slices. What is
// heard now comes from the audio context's output timestamp and where the music began on
// its timeline. No libopenmpt here: the page's program does not carry the player.
#include "music/clock.h"
#include "music/music.h"
#include "platform/data_folder.h"
#include "platform/web.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

extern "C" {
// From web_audio.js.
int web_audio_open(const char* bytes, int size, int rate, int channels);
void web_audio_start();
void web_audio_close();
void web_audio_set_level(float level);
double web_audio_heard_frame();
}

namespace {

struct WebOutput {
    SliceRing ring;
    int64_t heard = 0;   // never goes backwards
    uint16_t noticesWritten = 0;
};

WebOutput* TheOutput;

int64_t HeardFrame(WebOutput& output) {
    output.heard = std::max(output.heard, static_cast<int64_t>(web_audio_heard_frame()));
    return output.heard;
}

// The order notices of what has been heard, as the desktop writes them.
void WriteHeardNotices(WebOutput& output, const SliceRecord& heard) {
    auto starts = static_cast<uint16_t>(heard.orderStarts);
    WriteOrderNotices(static_cast<uint16_t>(starts - output.noticesWritten));
    output.noticesWritten = starts;
}

}  // namespace

// A reading the worklet reported: the position at the first frame of `slice`.
extern "C" EMSCRIPTEN_KEEPALIVE void web_audio_reading(int slice, int order, int row, int starts) {
    if (TheOutput) PublishSlice(TheOutput->ring, {slice, order, row, static_cast<uint32_t>(starts)});
}

// Without threads nothing is loaded ahead: the bytes are read when the music starts.
void LoadMusicAhead(const char*) {}
void DropMusicAhead() {}

bool StartMusic(const char* path) {
    if (TheOutput || !path) return false;
    std::string failure;
    std::vector<char> bytes = ReadModuleFile(NativePath(path), &failure);
    if (bytes.empty()) return false;
    auto* output = new WebOutput;
    TheOutput = output;
    if (!web_audio_open(bytes.data(), static_cast<int>(bytes.size()), MUSIC_MIX_RATE, MUSIC_CHANNELS)) {
        TheOutput = nullptr;
        delete output;
        return false;
    }
    web_audio_start();
    MarkPageTime("musicStarted");
    return true;
}

void StopMusic() {
    if (!TheOutput) return;
    web_audio_close();
    delete TheOutput;
    TheOutput = nullptr;
}

void SetMusicLevel(float level) {
    if (TheOutput) web_audio_set_level(std::clamp(level, 0.0f, 1.0f));
}

void GetMusicPosition(MusicPosition& position) {
    if (!TheOutput) {
        position = {0, 0, 0};
        return;
    }
    WebOutput& output = *TheOutput;
    int64_t heard = HeardFrame(output);
    SliceRecord slice = HeardSlice(output.ring, heard);
    WriteHeardNotices(output, slice);
    position = {slice.order, slice.row, FramesToMilliseconds(heard)};
}
