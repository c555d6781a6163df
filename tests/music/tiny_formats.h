// Tiny XM, S3M and IT modules made in memory: a few rows of flow commands each,
// written as the trackers store them, with no samples (silence plays the same).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A flow command as the tracker shows it, whatever the format stores.
enum class TinyFlow { NONE, SPEED, JUMP, BREAK, DELAY, LOOP };

// One flow command at a pattern, row and channel. Each builder scans the whole cell list for every
// slot it writes, so cells may come in any order. The value is narrowed to one byte. For DELAY and
// LOOP it is ORed into the low nibble beside the subcommand, so those values stay within 0 to 15.
struct TinyFlowCell {
    int32_t pattern, row, channel;
    TinyFlow flow;
    int32_t value;   // the order, the row, the speed, the delay or loop count
};

// orders holds pattern numbers in play order, and patterns is how many patterns each builder
// writes, counting from 0. BuildTinyXm and BuildTinyIt write rows rows per pattern; BuildTinyS3m
// ignores rows.
struct TinySong {
    std::vector<uint8_t> orders;
    int32_t patterns = 1;
    int32_t rows = 8;   // S3M patterns always have 64
    std::vector<TinyFlowCell> cells;
};

namespace tiny_formats {

// Appends the low 16 bits of v, least significant byte first, as all three formats store numbers:
// 0x0104 becomes 04 01.
inline void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// The low half goes first, so 276 (0x114) becomes 14 01 00 00.
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Overwrites two bytes already in b, little-endian. The builders use it to fill in pattern
// pointers that were reserved before the pattern's offset was known, so at + 1 must lie inside b.
inline void Set16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}
// Writes exactly size bytes: text cut to size, or padded with zeros. A text of exactly size
// characters gets no terminating zero, which is how the XM signature's 17 bytes are written.
inline void PutText(std::vector<uint8_t>& b, const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) b.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// XM and MOD-style effects: F speed, B jump, D break (decimal digits), EEx delay, E6x loop.
// S3M and IT: A speed, B jump, C break (S3M decimal digits, IT plain), SEx delay, SBx loop.
struct Effect {
    // Command and parameter as the file stores them; {0, 0} stands for a cell with no flow
    // command.
    uint8_t command, parameter;
};
// Packs a row number as two decimal digits, one per nibble: row 32 gives (3 << 4) | 2 = 0x32. Only
// rows 0 to 99 fit.
inline uint8_t Decimal(int32_t row) { return static_cast<uint8_t>((row / 10) << 4 | (row % 10)); }
// E commands keep their subcommand in the parameter's high nibble, so a delay of 3 becomes E with
// 0xE3 and a loop of 2 becomes E with 0x62. NONE gives {0, 0}.
inline Effect XmEffect(const TinyFlowCell& c) {
    switch (c.flow) {
    case TinyFlow::SPEED: return {0xF, static_cast<uint8_t>(c.value)};
    case TinyFlow::JUMP: return {0xB, static_cast<uint8_t>(c.value)};
    case TinyFlow::BREAK: return {0xD, Decimal(c.value)};
    case TinyFlow::DELAY: return {0xE, static_cast<uint8_t>(0xE0 | c.value)};
    case TinyFlow::LOOP: return {0xE, static_cast<uint8_t>(0x60 | c.value)};
    case TinyFlow::NONE: break;
    }
    return {0, 0};
}
// Commands are letter numbers counted from A as 1, so A is 1, B 2, C 3 and S 19. The it flag only
// changes the break: row 12 is stored as 0x0C for IT and as 0x12 for S3M.
inline Effect S3mOrItEffect(const TinyFlowCell& c, bool it) {
    auto letter = [](char l) { return static_cast<uint8_t>(l - 'A' + 1); };
    switch (c.flow) {
    case TinyFlow::SPEED: return {letter('A'), static_cast<uint8_t>(c.value)};
    case TinyFlow::JUMP: return {letter('B'), static_cast<uint8_t>(c.value)};
    case TinyFlow::BREAK: return {letter('C'), it ? static_cast<uint8_t>(c.value) : Decimal(c.value)};
    case TinyFlow::DELAY: return {letter('S'), static_cast<uint8_t>(0xE0 | c.value)};
    case TinyFlow::LOOP: return {letter('S'), static_cast<uint8_t>(0xB0 | c.value)};
    case TinyFlow::NONE: break;
    }
    return {0, 0};
}

// BuildTinyXm writes exactly this many channel entries per row, so in XM a cell on channel 4 or
// higher is never written. The S3M and IT builders write each matching cell whatever its channel,
// and S3M enables only these four channels.
constexpr int32_t CHANNELS = 4;

}  // namespace tiny_formats

// Writes the XM header, a 256-entry order table, then each pattern as a nine-byte header plus
// packed cells. With no instruments, the file ends after the last pattern.
inline std::vector<uint8_t> BuildTinyXm(const TinySong& song) {
    using namespace tiny_formats;
    std::vector<uint8_t> b;
    PutText(b, "Extended Module: ", 17);
    PutText(b, "tiny xm", 20);
    // 0x1A follows the 20-byte module name; the 20-byte tracker name comes next.
    b.push_back(0x1A);
    PutText(b, "tiny", 20);
    Put16(b, 0x0104);
    // Header size counted from this field itself: 4 bytes of size, eight 16-bit fields and the
    // 256-byte order table, 4 + 16 + 256 = 276.
    Put32(b, 276);
    Put16(b, static_cast<uint32_t>(song.orders.size()));
    Put16(b, 0);           // restart
    Put16(b, CHANNELS);
    Put16(b, static_cast<uint32_t>(song.patterns));
    Put16(b, 0);           // instruments
    Put16(b, 1);           // linear frequencies
    Put16(b, 6);           // speed
    Put16(b, 125);         // tempo
    // The order table always takes 256 bytes; entries past the song length are zero.
    std::vector<uint8_t> orders(song.orders);
    orders.resize(256, 0);
    b.insert(b.end(), orders.begin(), orders.end());
    for (int32_t p = 0; p < song.patterns; ++p) {
        std::vector<uint8_t> data;
        // Every row writes all CHANNELS cells, even empty ones, at 3 bytes each, so data holds
        // rows × 4 × 3 bytes: 96 for 8 rows.
        for (int32_t row = 0; row < song.rows; ++row)
            for (int32_t ch = 0; ch < CHANNELS; ++ch) {
                Effect e{0, 0};
                // If several cells share a slot, the last one in the list wins.
                for (const TinyFlowCell& c : song.cells)
                    if (c.pattern == p && c.row == row && c.channel == ch) e = XmEffect(c);
                // Packed: only the effect and its parameter follow.
                data.push_back(0x80 | 0x08 | 0x10);
                data.push_back(e.command);
                data.push_back(e.parameter);
            }
        // Pattern header length, counting this field: 4 + 1 packing byte + 2 row count + 2 data
        // size = 9.
        Put32(b, 9);
        b.push_back(0);
        Put16(b, static_cast<uint32_t>(song.rows));
        Put16(b, static_cast<uint32_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}

// Lays out the S3M header, channel settings and order list, and reserves one 16-bit pointer per
// pattern. It then appends each pattern on a 16-byte boundary and patches its pointer.
inline std::vector<uint8_t> BuildTinyS3m(const TinySong& song) {
    using namespace tiny_formats;
    std::vector<uint8_t> b;
    PutText(b, "tiny s3m", 28);
    b.push_back(0x1A);
    // Module type 16 follows the 0x1A, then two reserved bytes.
    b.push_back(16);
    Put16(b, 0);
    std::vector<uint8_t> orders(song.orders);
    if (orders.size() % 2) orders.push_back(255);   // the list's length is even; 255 ends it
    // Counts the padded list, so orders {0} is written as {0, 255} with a count of 2.
    Put16(b, static_cast<uint32_t>(orders.size()));
    Put16(b, 0);   // instruments
    Put16(b, static_cast<uint32_t>(song.patterns));
    Put16(b, 0);        // flags
    Put16(b, 0x1320);   // Scream Tracker 3.20
    Put16(b, 2);        // unsigned samples
    // The signature lands at offset 44: a 28-byte title, 0x1A, the type byte, a reserved word and
    // six 16-bit fields.
    PutText(b, "SCRM", 4);
    b.push_back(64);    // global volume
    b.push_back(6);     // speed
    b.push_back(125);   // tempo
    b.push_back(0xB0);  // stereo, master volume 48
    b.push_back(0);
    b.push_back(0);
    // Eight reserved bytes and a zero special pointer bring the header to 64 bytes, where the 32
    // channel settings start.
    PutText(b, "", 8);
    Put16(b, 0);
    // Channels 0 to 3 get settings 0 to 3, and the other 28 are 255, unused. The order list
    // follows at offset 96.
    for (int32_t ch = 0; ch < 32; ++ch) b.push_back(ch < CHANNELS ? static_cast<uint8_t>(ch) : 255);
    b.insert(b.end(), orders.begin(), orders.end());
    // With no instruments, the pattern pointers follow the orders directly. They hold offset / 16
    // and stay zero until each pattern is placed.
    const size_t pointers = b.size();
    for (int32_t p = 0; p < song.patterns; ++p) Put16(b, 0);
    // The pointer counts 16-byte paragraphs, so each pattern is padded onto a multiple of 16. With
    // one pattern and orders {0}, the pointer ends at byte 100, padding runs to 112, and the
    // pointer becomes 7.
    for (int32_t p = 0; p < song.patterns; ++p) {
        while (b.size() % 16) b.push_back(0);
        Set16(b, pointers + 2 * static_cast<size_t>(p), static_cast<uint32_t>(b.size() / 16));
        std::vector<uint8_t> data;
        // S3M patterns always hold 64 rows, so song.rows is not used here.
        for (int32_t row = 0; row < 64; ++row) {
            // Every matching cell is written, several per row if the list has them.
            for (const TinyFlowCell& c : song.cells)
                if (c.pattern == p && c.row == row) {
                    Effect e = S3mOrItEffect(c, false);
                    // 0x80 in the channel byte says a command and its parameter follow.
                    data.push_back(static_cast<uint8_t>(0x80 | c.channel));
                    data.push_back(e.command);
                    data.push_back(e.parameter);
                }
            // A zero byte ends each row, so an empty pattern is 64 zero bytes.
            data.push_back(0);
        }
        // The packed length counts its own two bytes: an empty pattern stores 66.
        Put16(b, static_cast<uint32_t>(data.size() + 2));
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}

// Lays out the IT header, channel pan and volume tables and order list, and reserves a 32-bit
// pointer per pattern. It then appends each pattern with an 8-byte header and patches its pointer
// to that file offset.
inline std::vector<uint8_t> BuildTinyIt(const TinySong& song) {
    using namespace tiny_formats;
    std::vector<uint8_t> b;
    PutText(b, "IMPM", 4);
    PutText(b, "tiny it", 26);
    Put16(b, 0x1004);
    std::vector<uint8_t> orders(song.orders);
    // A single 255 ends the list and is counted in it: orders {0, 1} are written as three entries.
    orders.push_back(255);
    Put16(b, static_cast<uint32_t>(orders.size()));
    Put16(b, 0);   // instruments
    Put16(b, 0);   // samples
    Put16(b, static_cast<uint32_t>(song.patterns));
    Put16(b, 0x0214);
    Put16(b, 0x0214);
    Put16(b, 0x0009);   // stereo, linear slides
    Put16(b, 0);
    b.push_back(128);   // global volume
    b.push_back(48);    // mix volume
    b.push_back(6);     // speed
    b.push_back(125);   // tempo
    b.push_back(128);   // separation
    b.push_back(0);
    Put16(b, 0);
    Put32(b, 0);
    Put32(b, 0);
    // The 64 channel pans and 64 channel volumes end the header at 192 bytes, where the order list
    // starts.
    for (int32_t ch = 0; ch < 64; ++ch) b.push_back(32);
    for (int32_t ch = 0; ch < 64; ++ch) b.push_back(64);
    b.insert(b.end(), orders.begin(), orders.end());
    // Pattern pointers are absolute 32-bit file offsets, zero until each pattern is placed.
    const size_t pointers = b.size();
    for (int32_t p = 0; p < song.patterns; ++p) Put32(b, 0);
    for (int32_t p = 0; p < song.patterns; ++p) {
        // Points at the pattern's header, which is written next, not at its packed data.
        Set32(b, pointers + 4 * static_cast<size_t>(p), static_cast<uint32_t>(b.size()));
        std::vector<uint8_t> data;
        for (int32_t row = 0; row < song.rows; ++row) {
            for (const TinyFlowCell& c : song.cells)
                if (c.pattern == p && c.row == row) {
                    Effect e = S3mOrItEffect(c, true);
                    // The channel byte holds channel + 1 with 0x80 set, saying a mask byte
                    // follows, so channel 0 is 0x81. Mask 0x08 says only the command and parameter
                    // follow.
                    data.push_back(static_cast<uint8_t>(0x80 | (c.channel + 1)));
                    data.push_back(0x08);
                    data.push_back(e.command);
                    data.push_back(e.parameter);
                }
            // A zero byte ends each row.
            data.push_back(0);
        }
        // The packed length leaves out the 8-byte header of length, row count and 4 reserved
        // bytes.
        Put16(b, static_cast<uint32_t>(data.size()));
        Put16(b, static_cast<uint32_t>(song.rows));
        Put32(b, 0);
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}
