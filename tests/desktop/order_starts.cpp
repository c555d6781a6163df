// order-starts MODULE SECONDS: the instants at which the live program's music clock says each
// order after the first begins (milliseconds from the music's first frame, one a line): the
// player's own readings, at the slice boundaries where the live output takes them.
#include "music/clock.h"
#include "music/player.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: order-starts MODULE SECONDS\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    Player* player = in ? MakePlayerFromBytes(std::vector<char>(std::istreambuf_iterator<char>(in), {})) : nullptr;
    if (!player) {
        std::fprintf(stderr, "order-starts: cannot play %s\n", argv[1]);
        return 1;
    }
    TakeReading(*player);
    int64_t end = std::atoll(argv[2]) * MUSIC_MIX_RATE;
    while (player->rendered < end) {
        RenderedPiece piece = RenderPiece(*player, nullptr, SLICE_FRAMES);
        for (int32_t i = 0; i < piece.starts; ++i)
            std::printf("%.3f\n", static_cast<double>(player->rendered) * 1000.0 / MUSIC_MIX_RATE);
    }
    DestroyPlayer(player);
    return 0;
}
