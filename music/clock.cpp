// The music clock: the record of rendered slices and the position heard now.
#include "music/clock.h"

#include "music/music.h"

#include <algorithm>
#include <cstdio>

namespace {

// Estimates the frame heard now from the device's counters, and keeps a ring of slice records that
// a reader can look up without locks. Each record is packed into one 64-bit atomic: the low 22
// bits tag the slice, then 16 bits of order, 10 of row, and the top 16 of order starts. The
// renderer publishes a record at each slice boundary, and readers turn a heard frame into a slice
// and decode the slot whose tag matches it.
constexpr int TAG_BITS = 22;
constexpr int ORDER_BITS = 16;
constexpr int ROW_BITS = 10;
constexpr uint64_t TAG_MASK = (uint64_t{1} << TAG_BITS) - 1;
constexpr uint64_t ORDER_MASK = (uint64_t{1} << ORDER_BITS) - 1;
constexpr uint64_t ROW_MASK = (uint64_t{1} << ROW_BITS) - 1;
constexpr int ORDER_SHIFT = TAG_BITS;
constexpr int ROW_SHIFT = ORDER_SHIFT + ORDER_BITS;
constexpr int STARTS_SHIFT = ROW_SHIFT + ROW_BITS;

// Clamps so that a field never spills into its neighbour: row 1500 packs as 1023, and order -1 as
// 0.
uint64_t Field(int32_t value, uint64_t mask) {
    return static_cast<uint64_t>(std::clamp<int64_t>(value, 0, static_cast<int64_t>(mask)));
}

}  // namespace

int64_t EstimateHeardFrame(const DeviceClock& clock, int64_t previous) {
    int64_t elapsed = std::max<int64_t>(0, clock.nowMicros - clock.callbackMicros);
    // The time since the last callback counts forward at the device rate: 10000 microseconds at
    // 44100 adds 441 frames.
    int64_t heard = clock.framesHandedOut - clock.latencyFrames + elapsed * clock.rate / 1000000;
    heard = std::clamp<int64_t>(heard, 0, std::max<int64_t>(0, clock.framesHandedOut));
    // Taking the larger of this and the last answer keeps the heard frame from going backwards.
    return std::max(heard, previous);
}

uint64_t PackSlice(const SliceRecord& record) {
    return (static_cast<uint64_t>(record.slice) & TAG_MASK) | Field(record.order, ORDER_MASK) << ORDER_SHIFT |
           Field(record.row, ROW_MASK) << ROW_SHIFT | static_cast<uint64_t>(record.orderStarts & 0xFFFF)
                                                          << STARTS_SHIFT;
}

SliceRecord UnpackSlice(uint64_t packed, int64_t slice) {
    return {slice, static_cast<int32_t>(packed >> ORDER_SHIFT & ORDER_MASK),
            static_cast<int32_t>(packed >> ROW_SHIFT & ROW_MASK), static_cast<uint32_t>(packed >> STARTS_SHIFT)};
}

bool PackedSliceIs(uint64_t packed, int64_t slice) {
    // A slot is reused every 1024 slices, so only the tag tells slice 5 from slice 1029.
    return (packed & TAG_MASK) == (static_cast<uint64_t>(slice) & TAG_MASK);
}

void PublishSlice(SliceRing& ring, const SliceRecord& record) {
    uint64_t packed = PackSlice(record);
    ring.slots[record.slice % RING_SLICES].store(packed, std::memory_order_release);
    ring.latest.store(packed, std::memory_order_release);
    ring.latestSlice.store(record.slice, std::memory_order_release);
}

bool FindSlice(const SliceRing& ring, int64_t heard, SliceRecord* record) {
    // Frame 1000 lies in slice 3, which is stored in slot 3.
    int64_t slice = heard / SLICE_FRAMES;
    uint64_t packed = ring.slots[slice % RING_SLICES].load(std::memory_order_acquire);
    if (!PackedSliceIs(packed, slice)) return false;
    *record = UnpackSlice(packed, slice);
    return true;
}

SliceRecord HeardSlice(const SliceRing& ring, int64_t heard) {
    SliceRecord record;
    if (FindSlice(ring, heard, &record)) return record;
    int64_t latestSlice = ring.latestSlice.load(std::memory_order_acquire);
    // This is the fallback when the slot holds another slice: the newest record published.
    return UnpackSlice(ring.latest.load(std::memory_order_acquire), latestSlice);
}

void WriteOrderNotices(int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Each notice is flushed on its own, so it reaches the output whole.
        std::fputs(MUSIC_ORDER_NOTICE, stdout);
        std::fflush(stdout);
    }
}

// 44100 frames give 1000 ms.
int32_t FramesToMilliseconds(int64_t frames) { return static_cast<int32_t>(frames * 1000 / MUSIC_MIX_RATE); }
