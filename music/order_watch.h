// Order starts of the playing module, told from readings of its position.
// The player reads (order, row) at least every SLICE_FRAMES frames, and no row
// of a MOD is shorter than that (one tick at tempo 255 is 432 frames), so every
// row is seen. A new order starts when the order index changes, when a row with
// a position jump or pattern break (Bxx, Dxx) is followed by any other row or
// by itself again, and when the song wraps around to the order it is in. A
// pattern loop (E6x) going back within its pattern starts nothing. Pure.
#pragma once

#include <cstdint>

// What a row of a pattern does to the flow of the song, from its effects.
struct RowFlow {
    int32_t jumpOrder = -1;   // position jump: the order jumped to; -1 for none
    int32_t breakRow = -1;    // pattern break: the row the next order starts at; -1 for none
    bool loops = false;       // a pattern loop going back (E6x, SBx with x > 0)
    int32_t delay = 0;        // pattern delay (EEx, SEx): the row plays 1 + x times
};

// The module's position as read after rendering up to a frame.
struct PlayReading {
    int32_t order;
    int32_t row;
    int32_t speed;   // ticks per row
    int32_t tempo;   // classic tempo: a tick lasts 2.5 / tempo seconds
};

struct OrderWatch {
    int32_t orderCount = 1;   // the length of the order list, for Dxx at its end
    bool started = false;
    PlayReading last{};
    RowFlow lastFlow{};
    int64_t rowSeenAt = 0;    // frame of the first reading of the current row
    int32_t replays = 0;      // restarts of a row that jumps onto itself
};

// Takes the reading at `frame` (frames counted at `rate` per second) and the
// flow of the row it shows; returns how many orders started since the last
// reading. The first reading counts as the start of the first order.
int32_t WatchOrders(OrderWatch& watch, const PlayReading& reading, const RowFlow& flow, int64_t frame,
                    int32_t rate);

// The player's own numbers for the commands that move the song, the same
// whatever format the module was saved in (libopenmpt's pattern reading gives
// them; a pattern break's row is a plain number there, whatever digits the
// format stores).
enum PlayerCommand : uint8_t {
    COMMAND_POSITION_JUMP = 12,
    COMMAND_PATTERN_BREAK = 14,
    COMMAND_SPEED = 16,
    COMMAND_MOD_EXTENDED = 19,   // MOD and XM Exy: E6x loop, EEx delay
    COMMAND_S3M_EXTENDED = 20,   // S3M and IT Sxy: SBx loop, SEx delay
};

struct CommandCell {
    uint8_t command;
    uint8_t parameter;
};

// Adds a cell's command to its row's flow; cells are taken in channel order.
// `jumpClearsBreak`: in a MOD, a later position jump clears the row of an
// earlier pattern break, as ProTracker does; the other formats keep both.
void AddCommandToRowFlow(RowFlow& flow, CommandCell cell, bool jumpClearsBreak);
