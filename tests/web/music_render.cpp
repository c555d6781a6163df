// music-render MODULE OUT [QUANTUM]: the module rendered offline by the show's own player at
// 60 frames a second, a fade to silence included, as 16-bit interleaved samples, so that a
// native and a wasm build of the player, or the browser's audio worklet, can be compared
// sample for sample. With QUANTUM the player is asked for its frames in pieces that end
// where the worklet's quanta of that many frames end (libopenmpt's own samples differ by
// one in a few of a million with the sizes it is asked for), the levels set as before.
#include "music/offline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int64_t FRAMES_PER_PICTURE = MUSIC_MIX_RATE / 60;   // 735: 60 pictures a second
constexpr int32_t PLAIN_PICTURES = 480;                       // 8 s as written
constexpr int32_t FADE_PICTURES = 120;                        // then 2 s down to silence
constexpr int32_t SILENT_PICTURES = 30;

// Renders up to `instant`; with a quantum, in pieces that end on its multiples. The
// offline output has rendered one frame past the instant asked for: the pieces end a
// frame before the quanta's ends.
void RenderTo(int64_t instant, int64_t quantum, int64_t& at, std::vector<int16_t>& samples) {
    if (quantum > 0)
        for (int64_t end = (at + 1) / quantum * quantum + quantum; end - 1 < instant; end += quantum) {
            RenderMusicUntil(end - 1, &samples);
            at = end - 1;
        }
    RenderMusicUntil(instant, &samples);
    at = instant;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: music-render MODULE OUT [QUANTUM]\n");
        return 2;
    }
    int64_t quantum = argc == 4 ? std::atoll(argv[3]) : 0;
    if (!StartMusic(argv[1])) {
        std::fprintf(stderr, "music-render: cannot play %s\n", argv[1]);
        return 1;
    }
    std::vector<int16_t> samples;
    int64_t at = 0;
    int32_t picture = 0;
    for (; picture < PLAIN_PICTURES; ++picture) RenderTo((picture + 1) * FRAMES_PER_PICTURE, quantum, at, samples);
    // As the outro does: a level set at every picture, reached by the next one's instant.
    for (int32_t step = 1; step <= FADE_PICTURES; ++step, ++picture) {
        float level = 1.0f - static_cast<float>(step) / FADE_PICTURES;
        SetMusicLevel(level);
        RenderTo((picture + 1) * FRAMES_PER_PICTURE, quantum, at, samples);
    }
    for (int32_t step = 0; step < SILENT_PICTURES; ++step, ++picture)
        RenderTo((picture + 1) * FRAMES_PER_PICTURE, quantum, at, samples);
    MusicPosition position{};
    GetMusicPosition(position);
    StopMusic();
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out || std::fwrite(samples.data(), 2, samples.size(), out) != samples.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "music-render: cannot write %s\n", argv[2]);
        return 1;
    }
    // The position the clock gives at the end belongs to the comparison too.
    std::fprintf(stderr, "music-render: %zu frames, order %d row %d at %d ms\n", samples.size() / MUSIC_CHANNELS,
                 position.order, position.row, position.milliseconds);
    return 0;
}
