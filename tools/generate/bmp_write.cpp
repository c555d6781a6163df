// Writing pictures as BMP files of the kinds the program's loader reads.
#include "tools/generate/bmp_write.h"

#include "image/bmp.h"
#include "tools/common/little_endian.h"

#include <algorithm>
#include <cstddef>
#include <map>

namespace {

// Little-endian fields of 2 and 4 bytes, as the BMP headers store them.
void Put16(std::vector<uint8_t>& out, uint32_t value) { PutLittleEndian(out, value, 2); }
void Put32(std::vector<uint8_t>& out, uint32_t value) { PutLittleEndian(out, value, 4); }

// The pixel's red, green and blue are packed into 0xRRGGBB; (0x12, 0x34, 0x56) gives 0x123456.
uint32_t ColourAt(const RgbPicture& picture, size_t pixel) {
    const uint8_t* p = &picture.rgb[pixel * 3];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// The table in ascending colour order, so the same picture always gives the same file.
std::vector<uint32_t> PaletteOf(const RgbPicture& picture) {
    // Every pixel's colour is gathered, then sorted and deduplicated, so the vector briefly holds
    // one entry per pixel.
    std::vector<uint32_t> colours;
    size_t count = static_cast<size_t>(picture.width) * picture.height;
    colours.reserve(count);
    for (size_t i = 0; i < count; ++i) colours.push_back(ColourAt(picture, i));
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return colours;
}

// Indices per row, bottom row first.
std::vector<std::vector<uint8_t>> IndexRows(const RgbPicture& picture, const std::vector<uint32_t>& palette) {
    // A colour that appears more than once in the table, as the padding zeros do, maps to its last
    // position; at() finds every pixel, since the table was made from the same picture.
    std::map<uint32_t, uint8_t> index;
    for (size_t i = 0; i < palette.size(); ++i) index[palette[i]] = static_cast<uint8_t>(i);
    // rows[0] is the picture's bottom row, the order a BMP with a positive height stores.
    std::vector<std::vector<uint8_t>> rows(picture.height);
    for (int32_t r = 0; r < picture.height; ++r) {
        int32_t source = picture.height - 1 - r;
        rows[r].resize(picture.width);
        for (int32_t c = 0; c < picture.width; ++c)
            rows[r][c] = index.at(ColourAt(picture, static_cast<size_t>(source) * picture.width + c));
    }
    return rows;
}

// One row in BMP run-length form: runs of equal indices as (count, index);
// stretches without runs as absolute groups of at least three, padded to a word.
void EncodeRleRow(const std::vector<uint8_t>& row, std::vector<uint8_t>& out) {
    // A run is capped at 255 because its count is a single byte.
    size_t i = 0, n = row.size();
    auto runAt = [&](size_t at) {
        size_t end = at;
        while (end < n && row[end] == row[at] && end - at < 255) ++end;
        return end - at;
    };
    while (i < n) {
        size_t run = runAt(i);
        // A row 5 5 5 7 gives the run (3, 5), and then, with fewer than three indices left, (1,
        // 7).
        if (run >= 3 || n - i < 3) {
            // A short tail goes as runs: absolute groups need three indices.
            run = std::max<size_t>(run, 1);
            out.push_back(static_cast<uint8_t>(run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        size_t end = i;
        while (end < n && end - i < 255 && runAt(end) < 3) ++end;
        size_t length = end - i;
        // A 0 followed by 0, 1 or 2 is an RLE8 escape (end of line, end of picture, delta), so
        // groups shorter than three go as runs of one.
        if (length < 3) {
            for (size_t k = i; k < end; ++k) {
                out.push_back(1);
                out.push_back(row[k]);
            }
        } else {
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(length));
            out.insert(out.end(), row.begin() + static_cast<ptrdiff_t>(i), row.begin() + static_cast<ptrdiff_t>(end));
            // Absolute data is padded to a 2-byte boundary: the row 1 2 3 4 4 4 gives 0, 3, 1, 2,
            // 3, 0 and then the run 3, 4.
            if (length % 2) out.push_back(0);
        }
        i = end;
    }
}

}  // namespace

// A value outside the listed kinds falls to "?".
const char* BmpKindName(BmpKind kind) {
    switch (kind) {
    case BmpKind::RGB24: return "24-bit";
    case BmpKind::PALETTE8: return "8-bit palette";
    case BmpKind::PALETTE8_FULL: return "8-bit palette of 256";
    case BmpKind::RLE8: return "8-bit run-length";
    case BmpKind::PALETTE4: return "4-bit palette";
    case BmpKind::CORE8: return "8-bit, 12-byte header";
    }
    return "?";
}

// The result is the whole file's bytes, or an empty vector with `error` set when the colours do
// not fit the chosen table.
std::vector<uint8_t> EncodeBmp(const RgbPicture& picture, BmpKind kind, std::string& error) {
    std::vector<uint8_t> out;
    // RGB24 is 24 bits per pixel, PALETTE4 is 4, and every other kind is 8.
    int bits = kind == BmpKind::RGB24 ? 24 : kind == BmpKind::PALETTE4 ? 4 : 8;
    std::vector<uint32_t> palette;
    size_t tableEntries = 0;
    if (kind != BmpKind::RGB24) {
        palette = PaletteOf(picture);
        size_t room = bits == 4 ? 16 : 256;
        if (palette.size() > room) {
            error = std::to_string(palette.size()) + " colours do not fit a " + BmpKindName(kind) + " table";
            return {};
        }
        // PALETTE8 writes only the colours used. The other palette kinds write the full 16 or 256
        // entries, with black filling the rest.
        tableEntries = kind == BmpKind::PALETTE8 ? palette.size() : room;
        palette.resize(tableEntries, 0);
    }
    bool core = kind == BmpKind::CORE8;
    uint32_t headerSize = core ? BMP_CORE_HEADER_SIZE : BMP_INFO_HEADER_SIZE;
    uint32_t entrySize = core ? 3 : 4;
    // The pixels start after both headers and the colour table, and each table entry is 3 bytes in
    // the core form and 4 in the info form.
    uint32_t pixelOffset = BMP_FILE_HEADER_SIZE + headerSize + entrySize * static_cast<uint32_t>(tableEntries);

    // File header; the file size is patched in at the end.
    out.push_back('B');
    out.push_back('M');
    // This holds the file size until it is patched at the end; the next four bytes are reserved.
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, pixelOffset);
    // imageSizeAt stays 0 for the core header, which has no image-size field, so the patch below
    // is skipped for it.
    size_t imageSizeAt = 0;
    if (core) {
        Put32(out, BMP_CORE_HEADER_SIZE);
        // The core header keeps the width and height in 16 bits each.
        Put16(out, static_cast<uint32_t>(picture.width));
        Put16(out, static_cast<uint32_t>(picture.height));
        Put16(out, 1);
        Put16(out, static_cast<uint32_t>(bits));
    } else {
        Put32(out, BMP_INFO_HEADER_SIZE);
        Put32(out, static_cast<uint32_t>(picture.width));
        Put32(out, static_cast<uint32_t>(picture.height));
        Put16(out, 1);
        Put16(out, static_cast<uint32_t>(bits));
        Put32(out, kind == BmpKind::RLE8 ? BMP_COMPRESSION_RLE8 : BMP_COMPRESSION_NONE);
        imageSizeAt = out.size();
        Put32(out, 0);
        Put32(out, 2835);   // 72 dots per inch
        Put32(out, 2835);
        // The colours-used count is set only for PALETTE8, whose table is shorter than the bits
        // allow; 0 stands for the full table.
        Put32(out, kind == BmpKind::PALETTE8 ? static_cast<uint32_t>(tableEntries) : 0);
        Put32(out, 0);
    }
    // Each entry is stored blue, green, red, followed by a zero byte in the info form only.
    for (uint32_t colour : palette) {
        out.push_back(static_cast<uint8_t>(colour));
        out.push_back(static_cast<uint8_t>(colour >> 8));
        out.push_back(static_cast<uint8_t>(colour >> 16));
        if (!core) out.push_back(0);
    }
    size_t pixelStart = out.size();
    if (kind == BmpKind::RGB24) {
        // Rows run bottom first, with each pixel's bytes reversed to blue, green, red, and each
        // row padded to a multiple of 4 bytes.
        for (int32_t r = picture.height - 1; r >= 0; --r) {
            for (int32_t c = 0; c < picture.width; ++c) {
                const uint8_t* p = &picture.rgb[(static_cast<size_t>(r) * picture.width + c) * 3];
                out.push_back(p[2]);
                out.push_back(p[1]);
                out.push_back(p[0]);
            }
            while ((out.size() - pixelStart) % 4) out.push_back(0);
        }
    } else {
        auto rows = IndexRows(picture, palette);
        for (size_t r = 0; r < rows.size(); ++r) {
            const auto& row = rows[r];
            if (kind == BmpKind::RLE8) {
                EncodeRleRow(row, out);
                out.push_back(0);
                // RLE rows are not padded; each ends with 0 0, and the last ends with 0 1 instead.
                out.push_back(r + 1 < rows.size() ? 0 : 1);   // end of line, or of the picture
                continue;
            }
            size_t rowStart = out.size();
            if (bits == 8) {
                out.insert(out.end(), row.begin(), row.end());
            } else {
                for (size_t c = 0; c < row.size(); c += 2) {
                    // Two pixels share a byte, the first in the high nibble, so indices 3 and 10
                    // give 0x3A; an odd last pixel gets a zero low nibble.
                    uint8_t high = row[c], low = c + 1 < row.size() ? row[c + 1] : 0;
                    out.push_back(static_cast<uint8_t>((high << 4) | low));
                }
            }
            while ((out.size() - rowStart) % 4) out.push_back(0);
        }
    }
    // The image size is every byte written after pixelStart.
    if (imageSizeAt) PatchLittleEndian(out, imageSizeAt, static_cast<uint32_t>(out.size() - pixelStart), 4);
    PatchLittleEndian(out, 2, static_cast<uint32_t>(out.size()), 4);
    return out;
}
