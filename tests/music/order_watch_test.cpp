// Order starts told from position readings: songs laid out row by row, read
// every few hundred frames as the player reads them.
#include "music/order_watch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Frames a second of the laid-out songs and of every reading; at tempo 125 a tick is 44100 * 5 /
// 250 = 882 frames.
constexpr int32_t RATE = 44100;

// One row of a laid-out song: where it is, the flow commands it carries, and the speed and tempo
// its length is worked out from.
struct SongRow {
    int32_t order;
    int32_t row;
    RowFlow flow;
    int32_t speed = 6;
    int32_t tempo = 125;
    // Frames of the row's first tick when it differs (a tempo change on the
    // row takes effect from its second tick).
    double firstTick = 0;
};

// A -1 leaves that part of the flow unset: Jump(1) sets only the order, and Jump(0, 20) also sets
// a break row, as a Bxx with a Dxx on the same row does.
RowFlow Jump(int32_t order, int32_t row = -1) { return {order, row, false, 0}; }
RowFlow Break(int32_t row) { return {-1, row, false, 0}; }
RowFlow Loop() { return {-1, -1, true, 0}; }

// Reads the laid-out song every `step` frames from frame 0 to its end and
// returns the order starts counted.
int32_t CountStarts(const std::vector<SongRow>& song, int32_t orderCount, int32_t step) {
    // Start frames are floored from a running double, not summed as rounded row lengths, so
    // fractional ticks never add up to drift.
    std::vector<int64_t> starts;   // first frame of every row
    double at = 0;
    for (const SongRow& row : song) {
        starts.push_back(static_cast<int64_t>(std::floor(at)));
        // Tick length in frames: tempo 125 gives 882, tempo 32 gives 3445.3125 and tempo 255 about
        // 432.35.
        double tick = RATE * 5.0 / (2.0 * row.tempo);
        // A pattern delay repeats the row: EE2 at speed 6 makes 6 * 3 = 18 ticks.
        double ticks = row.speed * (1 + row.flow.delay);
        at += row.firstTick > 0 ? row.firstTick + (ticks - 1) * tick : ticks * tick;
    }
    auto end = static_cast<int64_t>(std::floor(at));
    OrderWatch watch;
    watch.orderCount = orderCount;
    int32_t counted = 0;
    size_t index = 0;
    // Readings come every `step` frames, never at row starts as such, so a short row can fall
    // between two readings.
    for (int64_t frame = 0; frame < end; frame += step) {
        while (index + 1 < starts.size() && starts[index + 1] <= frame) ++index;
        const SongRow& row = song[index];
        // WatchOrders gets only the position the player reports, the row's flow and the frame, and
        // returns how many order starts it tells from them.
        counted += WatchOrders(watch, {row.order, row.row, row.speed, row.tempo}, row.flow, frame, RATE);
    }
    return counted;
}

// Rows first to last inclusive, with an empty flow.
void AddRows(std::vector<SongRow>& song, int32_t order, int32_t first, int32_t last) {
    for (int32_t row = first; row <= last; ++row) song.push_back({order, row, {}});
}

struct WatchCase {
    const char* name;
    std::vector<SongRow> song;
    int32_t orderCount;
    int32_t expected;
};

std::vector<WatchCase> WatchCases() {
    std::vector<WatchCase> cases;
    {
        WatchCase c{"two orders in a row: the first counts at the start", {}, 2, 2};
        AddRows(c.song, 0, 0, 63);
        AddRows(c.song, 1, 0, 63);
        cases.push_back(c);
    }
    {
        WatchCase c{"a pattern loop goes back within its order: nothing new", {}, 1, 1};
        AddRows(c.song, 0, 0, 4);
        c.song.push_back({0, 5, Loop()});
        AddRows(c.song, 0, 0, 4);
        c.song.push_back({0, 5, Loop()});   // done looping: on to row 6
        AddRows(c.song, 0, 6, 10);
        cases.push_back(c);
    }
    {
        WatchCase c{"Bxx back to the start of its own order, twice", {}, 2, 3};
        for (int pass = 0; pass < 3; ++pass) {
            AddRows(c.song, 0, 0, 2);
            c.song.push_back({0, 3, Jump(0)});
        }
        cases.push_back(c);
    }
    {
        WatchCase c{"Bxx forward into its own order (with Dxx)", {}, 1, 2};
        AddRows(c.song, 0, 0, 2);
        c.song.push_back({0, 3, Jump(0, 20)});
        AddRows(c.song, 0, 20, 25);
        cases.push_back(c);
    }
    {
        WatchCase c{"a one-order song wraps around", {}, 1, 3};
        for (int pass = 0; pass < 3; ++pass) AddRows(c.song, 0, 0, 63);
        cases.push_back(c);
    }
    {
        WatchCase c{"Dxx in a one-order song lands on the order it left", {}, 1, 2};
        AddRows(c.song, 0, 0, 9);
        c.song.push_back({0, 10, Break(0)});
        AddRows(c.song, 0, 0, 12);
        cases.push_back(c);
    }
    {
        // Order 0, then order 1; row 4 is passed five times, and each pass after the first starts
        // order 1 anew: 2 + 4.
        WatchCase c{"a row jumping onto itself: every pass is an order", {}, 2, 2 + 4};
        AddRows(c.song, 0, 0, 0);
        AddRows(c.song, 1, 0, 3);
        for (int pass = 0; pass < 5; ++pass) c.song.push_back({1, 4, Jump(1, 4)});
        cases.push_back(c);
    }
    {
        // Each pass lasts 18 ticks; the first pass counts as the song's start and the three later
        // ones as new starts: 1 + 3.
        WatchCase c{"a row jumping onto itself with a pattern delay (EE2)", {}, 1, 1 + 3};
        for (int pass = 0; pass < 4; ++pass) c.song.push_back({0, 0, RowFlow{0, -1, false, 2}});
        cases.push_back(c);
    }
    {
        // Tempo 32 gives a fractional tick, so rounded row starts would slip against the readings
        // over 40 passes.
        WatchCase c{"a row jumping onto itself at tempo 32 for 40 passes: no drift", {}, 1, 40};
        for (int pass = 0; pass < 40; ++pass) c.song.push_back({0, 0, Jump(0), 6, 32});
        cases.push_back(c);
    }
    {
        WatchCase c{"a row jumping onto itself at speed 1, tempo 255 (the shortest row)", {}, 1, 30};
        for (int pass = 0; pass < 30; ++pass) c.song.push_back({0, 7, Jump(0, 7), 1, 255});
        cases.push_back(c);
    }
    {
        // Tempo 255 is set on the row, but its first tick still runs at the
        // old tempo 32: the row lasts longer than its speed and tempo say.
        WatchCase c{"a jump elsewhere from a row longer than it reads", {}, 2, 2};
        // 3445.3125 is exactly one tick at tempo 32.
        c.song.push_back({0, 0, Jump(1), 6, 255, 3445.3125});
        AddRows(c.song, 1, 0, 3);
        cases.push_back(c);
    }
    return cases;
}

// 256 puts readings on slice boundaries; 173 shares no factor with the row lengths, so readings
// land at odd places within rows.
TEST(OrderWatch, CountsOrderStartsOfLaidOutSongs) {
    for (const WatchCase& c : WatchCases()) {
        // Readings on slice boundaries, and at the odd instants of offline frames.
        EXPECT_EQ(CountStarts(c.song, c.orderCount, 256), c.expected) << c.name << " (every 256 frames)";
        EXPECT_EQ(CountStarts(c.song, c.orderCount, 173), c.expected) << c.name << " (every 173 frames)";
    }
}

TEST(OrderWatch, RowFlowFromThePlayersCommands) {
    // Short names for the command codes, so the case table stays on one line each.
    constexpr uint8_t JUMP = COMMAND_POSITION_JUMP, BREAK = COMMAND_PATTERN_BREAK, MODX = COMMAND_MOD_EXTENDED,
                      S3MX = COMMAND_S3M_EXTENDED;
    struct FlowCase {
        const char* name;
        std::vector<CommandCell> cells;
        bool mod;
        RowFlow expected;
    };
    const FlowCase cases[] = {
        {"no flow commands", {{0, 0}, {COMMAND_SPEED, 3}, {11, 0x20}}, true, {}},
        {"position jump", {{JUMP, 0x05}}, false, {5, -1, false, 0}},
        {"pattern break", {{BREAK, 12}}, false, {-1, 12, false, 0}},
        {"MOD: break then jump, the jump clears the row", {{BREAK, 10}, {JUMP, 0x01}}, true, {1, -1, false, 0}},
        {"XM, S3M, IT: break then jump keep both", {{BREAK, 10}, {JUMP, 0x01}}, false, {1, 10, false, 0}},
        {"jump then break: both", {{JUMP, 0x01}, {BREAK, 0x04}}, true, {1, 4, false, 0}},
        {"E60 marks a loop start only", {{MODX, 0x60}}, true, {}},
        {"E63 loops", {{MODX, 0x63}}, true, {-1, -1, true, 0}},
        {"SB2 loops", {{S3MX, 0xB2}}, false, {-1, -1, true, 0}},
        {"SB0 marks a loop start only", {{S3MX, 0xB0}}, false, {}},
        {"EE2 delays", {{MODX, 0xE2}}, true, {-1, -1, false, 2}},
        {"SE3 delays", {{S3MX, 0xE3}}, false, {-1, -1, false, 3}},
        {"other extended commands", {{MODX, 0x12}, {MODX, 0x91}, {S3MX, 0x63}, {S3MX, 0x81}}, false, {}},
    };
    for (const FlowCase& c : cases) {
        RowFlow flow;
        // Cells are fed in the order given, since a break before a jump reads differently on MOD
        // than on the other formats.
        for (CommandCell cell : c.cells) AddCommandToRowFlow(flow, cell, c.mod);
        EXPECT_EQ(flow.jumpOrder, c.expected.jumpOrder) << c.name;
        EXPECT_EQ(flow.breakRow, c.expected.breakRow) << c.name;
        EXPECT_EQ(flow.loops, c.expected.loops) << c.name;
        EXPECT_EQ(flow.delay, c.expected.delay) << c.name;
    }
}

}  // namespace
