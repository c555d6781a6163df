// The order notices of XM, S3M and IT modules made here (a speed, a pattern
// delay, a pattern break, a position jump into the order it leaves, a pattern
// loop), at the instants libopenmpt's own position shows each order begin.
#include "music/module_file.h"
#include "music/offline.h"
#include "tests/music/stdout_tap.h"
#include "tests/music/tiny_formats.h"
#include "tests/music/tiny_mod.h"

#include <libopenmpt/libopenmpt.h>

#include <gtest/gtest.h>

#include <utility>

namespace {

// The first order breaks into the second at row 2 after a delayed row; the
// second jumps into itself (row 4 to row 6: only its commands tell that an
// order began) and then to the third, which loops rows 0-2 once (no new order)
// and jumps back to the first.
TinySong FlowSong() {
    TinySong song;
    song.orders = {0, 1, 2};
    song.patterns = 3;
    song.cells = {
        {0, 0, 0, TinyFlow::SPEED, 3}, {0, 1, 1, TinyFlow::DELAY, 2}, {0, 3, 2, TinyFlow::BREAK, 2},
        {1, 4, 0, TinyFlow::JUMP, 1},  {1, 4, 1, TinyFlow::BREAK, 6}, {1, 7, 0, TinyFlow::JUMP, 2},
        {2, 0, 3, TinyFlow::LOOP, 0},  {2, 2, 3, TinyFlow::LOOP, 1},  {2, 3, 0, TinyFlow::JUMP, 0},
    };
    return song;
}

// Where each order begins, in playing order, as the song is written.
const std::pair<int32_t, int32_t> ORDER_STARTS[] = {{0, 0}, {1, 2}, {1, 6}, {2, 0}};
constexpr int64_t UNTIL = 2 * 18 * 2646 + 3 * 2646;   // two passes of 18 rows, and three more
constexpr int64_t STEP = 735;                          // a 60 Hz capture's frames

// The frames at which libopenmpt's own position first shows each order start, read every 16 frames.
std::vector<int64_t> PlayersStarts(const std::vector<uint8_t>& bytes) {
    std::vector<int64_t> starts;
    openmpt_module* module = CreateModule(std::vector<char>(bytes.begin(), bytes.end()));
    if (!module) return starts;
    std::vector<int16_t> scratch(2 * 16);
    std::pair<int32_t, int32_t> last{-1, -1};
    size_t next = 0;
    for (int64_t frame = 0; frame < UNTIL; frame += 16) {
        std::pair<int32_t, int32_t> now{openmpt_module_get_current_order(module),
                                        openmpt_module_get_current_row(module)};
        if (now != last && now == ORDER_STARTS[next % std::size(ORDER_STARTS)]) {
            starts.push_back(frame);
            ++next;
        }
        last = now;
        openmpt_module_read_interleaved_stereo(module, MUSIC_MIX_RATE, 16, scratch.data());
    }
    openmpt_module_destroy(module);
    return starts;
}

// The frames by which the show's notices were written, rendered a capture's frame at a time.
std::vector<int64_t> NoticeFrames(const std::string& path, bool* started) {
    std::vector<int64_t> frames;
    std::vector<std::string> written;
    {
        StdoutTap tap;
        *started = StartMusic(path.c_str());
        written.push_back(tap.Take());
        for (int64_t frame = STEP; *started && frame < UNTIL; frame += STEP) {
            RenderMusicUntil(frame, nullptr);
            written.push_back(tap.Take());
        }
        StopMusic();
    }
    for (size_t i = 0; i < written.size(); ++i)
        for (int n = CountNotices(written[i], MUSIC_ORDER_NOTICE); n > 0; --n)
            frames.push_back(static_cast<int64_t>(i) * STEP);
    return frames;
}

TEST(ModuleFormats, OrderNoticesWhereThePlayerShowsEachOrderBegin) {
    struct Format {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Format formats[] = {
        {"tiny.xm", BuildTinyXm(FlowSong())},
        {"tiny.s3m", BuildTinyS3m(FlowSong())},
        {"tiny.it", BuildTinyIt(FlowSong())},
    };
    for (const Format& format : formats) {
        const std::vector<int64_t> expected = PlayersStarts(format.bytes);
        ASSERT_EQ(expected.size(), 2 * std::size(ORDER_STARTS) + 1) << format.name << ": the song plays as written";
        bool started = false;
        const std::vector<int64_t> notices = NoticeFrames(WriteTempFile(format.name, format.bytes), &started);
        ASSERT_TRUE(started) << format.name;
        ASSERT_EQ(notices.size(), expected.size()) << format.name;
        for (size_t k = 0; k < expected.size(); ++k) {
            // Written by the end of the capture frame that holds the start, a reading's slice later at most.
            EXPECT_GE(notices[k], expected[k]) << format.name << ", order start " << k;
            EXPECT_LE(notices[k], expected[k] + STEP + 256) << format.name << ", order start " << k;
        }
    }
}

}  // namespace
