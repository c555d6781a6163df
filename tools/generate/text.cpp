// Text through FreeType: glyph masks, measuring and drawing lines.
#include "tools/generate/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>

// Loads six FreeType faces into one library, turns UTF-8 into code points and lays out one line of
// text at a time. SetPens places each glyph's pen in 26.6 fixed point, with kerning and tracking,
// and RenderText rasterises the glyphs at the canvas's full scale while keeping the pens computed
// at picture scale 1. It then merges every bitmap into one mask that carries its baseline row and
// pen origin. MeasureText reads the same pens at scale 1 for screen widths, and DrawTextShaded
// places the mask by its alignment and blits it. The faces keep the last size set on them, so each
// function that loads glyphs or reads metrics sets the size first.
struct FontLibrary {
    FT_Library library = nullptr;
    // Indexed by the FontFace value, in the same order as FONT_FILES.
    std::array<FT_Face, 6> faces{};
};

// Faces are freed before the library that made them, and null slots are skipped, so a library
// whose opening stopped partway can still be destroyed.
void FontLibraryDeleter::operator()(FontLibrary* fonts) const {
    if (!fonts) return;
    for (FT_Face face : fonts->faces)
        if (face) FT_Done_Face(face);
    if (fonts->library) FT_Done_FreeType(fonts->library);
    delete fonts;
}

namespace {

struct FontFile {
    const char* name;
    const char* package;   // the Debian package that holds it, for the message when it is missing
};

// The order must match FontFace, because faces[i] and FaceFileName both index by the enum's value.
constexpr std::array<FontFile, 6> FONT_FILES = {{
    {"DejaVuSans.ttf", "fonts-dejavu-core"},
    {"DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {"DejaVuSansCondensed.ttf", "fonts-dejavu-extra"},
    {"DejaVuSansCondensed-Bold.ttf", "fonts-dejavu-extra"},
    {"DejaVuSansMono-Bold.ttf", "fonts-dejavu-core"},
    {"DejaVuSerif-Bold.ttf", "fonts-dejavu-core"},
}};

struct PlacedGlyph {
    // left already includes the pen scaled to the picture and rounded, plus FreeType's
    // bitmap_left.
    int32_t left, top;   // texels from the pen start and the baseline (top upwards)
    int32_t width, rows;
    std::vector<uint8_t> coverage;
};

}  // namespace

// On any failure it returns null, and the handle's deleter releases the library and whatever faces
// were already opened.
FontLibraryHandle OpenFonts(const std::string& directory, std::string& error) {
    FontLibraryHandle fonts(new FontLibrary);
    if (FT_Init_FreeType(&fonts->library) != 0) {
        error = "FreeType cannot start";
        return nullptr;
    }
    for (size_t i = 0; i < FONT_FILES.size(); ++i) {
        std::string path = directory + "/" + FONT_FILES[i].name;
        if (FT_New_Face(fonts->library, path.c_str(), 0, &fonts->faces[i]) != 0) {
            // Keeps the slot null so the deleter skips it.
            fonts->faces[i] = nullptr;
            error = "cannot read the font " + path + " (Debian package " + FONT_FILES[i].package + ")";
            return nullptr;
        }
    }
    return fonts;
}

std::u32string DecodeUtf8(std::string_view utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the number of continuation bytes: 0xC3 >> 5 == 6 gives 1, 0xE2 >> 4
        // == 14 gives 2, 0xF0 >> 3 == 30 gives 3. A stray continuation byte (0x80–0xBF) or 0xF8
        // and above gives -1.
        int extra = byte < 0x80 ? 0 : (byte >> 5) == 6 ? 1 : (byte >> 4) == 14 ? 2 : (byte >> 3) == 30 ? 3 : -1;
        // For a multi-byte lead, every continuation byte must lie inside the text: "\xC3" alone
        // has i + 1 >= 1 and becomes U+FFFD. For ASCII the added 1 makes the test always false.
        if (extra < 0 || i + extra >= utf8.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);
            // Skipping just the lead byte lets decoding resynchronise at the very next byte.
            ++i;
            continue;
        }
        // 0x3F >> extra keeps the lead's payload bits: 0x1F, 0x0F or 0x07. For "é" (C3 A9): 0x03
        // << 6 | 0x29 = 0xE9.
        char32_t code = extra == 0 ? byte : byte & (0x3F >> extra);
        bool good = true;
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) good = false;
            code = (code << 6) | (next & 0x3F);
        }
        if (!good) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(code);
        i += extra + 1;
    }
    return out;
}

bool FaceHasCharacter(FontLibrary& fonts, FontFace face, char32_t code) {
    // Glyph index 0 is the face's missing-glyph slot, so any other index means the face maps the
    // character.
    return FT_Get_Char_Index(fonts.faces[static_cast<size_t>(face)], code) != 0;
}

const char* FaceFileName(FontFace face) {
    return FONT_FILES[static_cast<size_t>(face)].name;
}

namespace {

// Where each glyph's pen stands (26.6 texels) with the face set to `scaleX` x
// `scaleY` texels per screen pixel, and where the pen ends; no glyph for a code
// the face cannot load.
struct PenPositions {
    std::vector<FT_UInt> indices;
    std::vector<long> pens;
    long end = 0;
};

// The size is set in 26.6 at 72 dpi, so points equal pixels times the scale. Kerning for the pair
// (previous, index) moves the pen before the glyph is placed. previous changes only after a
// successful load, so a skipped code does not kern.
PenPositions SetPens(FT_Face face, const TextStyle& style, std::string_view utf8, double scaleX, double scaleY) {
    FT_Set_Char_Size(face, std::lround(style.size * scaleX * 64), std::lround(style.size * scaleY * 64), 72, 72);
    PenPositions out;
    long pen = 0;
    FT_UInt previous = 0;
    // Tracking is in 26.6 at the horizontal scale and is added after each glyph.
    long tracking = std::lround(style.tracking * scaleX * 64);
    for (char32_t code : DecodeUtf8(utf8)) {
        FT_UInt index = FT_Get_Char_Index(face, code);
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) pen += kern.x;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) continue;
        out.indices.push_back(index);
        out.pens.push_back(pen);
        // advance.x is the hinted advance in 26.6.
        pen += face->glyph->advance.x + tracking;
        previous = index;
    }
    // Drops the tracking after the last glyph. With two glyphs of advance 448 and a tracking of
    // 64: the pens are 0 and 512, and the end is 960 (15 px).
    out.end = pen - tracking;
    return out;
}

}  // namespace

TextMask RenderText(FontLibrary& fonts, const TextStyle& style, std::string_view utf8, const Canvas& canvas) {
    FT_Face face = fonts.faces[static_cast<size_t>(style.face)];
    const double scaleX = canvas.scaleX, scaleY = canvas.scaleY;
    const int32_t pictureScale = canvas.pictureScale;
    // The pens stand where they stand in the picture at scale 1, so that hinted
    // advances, rounded at each size, do not move the words at a larger scale.
    PenPositions pens = SetPens(face, style, utf8, scaleX / pictureScale, scaleY / pictureScale);
    // SetPens left the face at scale / pictureScale; the bitmaps must be rendered at the full
    // canvas scale.
    FT_Set_Char_Size(face, std::lround(style.size * scaleX * 64), std::lround(style.size * scaleY * 64), 72, 72);
    std::vector<PlacedGlyph> glyphs;
    for (size_t i = 0; i < pens.indices.size(); ++i) {
        // Reloads each glyph at the new size, because the face holds only one loaded glyph at a
        // time.
        if (FT_Load_Glyph(face, pens.indices[i], FT_LOAD_DEFAULT) != 0) continue;
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        PlacedGlyph glyph;
        // Scales the 26.6 pen up to the picture and rounds it (+32, >> 6). A pen of 960 at
        // pictureScale 2 gives (1920 + 32) >> 6 = 30 texels.
        glyph.left = static_cast<int32_t>((pens.pens[i] * pictureScale + 32) >> 6) + face->glyph->bitmap_left;
        // bitmap_top counts upwards from the baseline.
        glyph.top = face->glyph->bitmap_top;
        glyph.width = static_cast<int32_t>(bitmap.width);
        glyph.rows = static_cast<int32_t>(bitmap.rows);
        glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
        // Copies row by row through the pitch, so any padding past the width is dropped.
        for (int32_t r = 0; r < glyph.rows; ++r)
            std::copy_n(bitmap.buffer + static_cast<ptrdiff_t>(r) * bitmap.pitch, glyph.width,
                        glyph.coverage.begin() + static_cast<ptrdiff_t>(r) * glyph.width);
        glyphs.push_back(std::move(glyph));
    }
    TextMask text;
    // The advance is in texels at the picture scale, matching the pens.
    text.advance = static_cast<double>(pens.end * pictureScale) / 64.0;
    // The box starts as the 1×1 cell just above the baseline at the pen's start, so an empty line
    // still gives a mask containing the origin.
    int32_t left = 0, right = 1, top = 1, bottom = 0;
    for (const PlacedGlyph& g : glyphs) {
        // Glyphs without ink, such as spaces, leave the box alone.
        if (g.width == 0 || g.rows == 0) continue;
        left = std::min(left, g.left);
        right = std::max(right, g.left + g.width);
        top = std::max(top, g.top);
        // g.top - g.rows is the height of the glyph's lowest edge, negative below the baseline.
        bottom = std::min(bottom, g.top - g.rows);
    }
    text.mask.width = right - left;
    text.mask.height = top - bottom;
    text.mask.coverage.assign(static_cast<size_t>(text.mask.width) * text.mask.height, 0);
    // A glyph row at height h above the baseline lands in mask row top - h, so the baseline is row
    // top.
    text.baseline = top;
    text.originX = -left;
    for (const PlacedGlyph& g : glyphs)
        for (int32_t r = 0; r < g.rows; ++r)
            for (int32_t c = 0; c < g.width; ++c) {
                uint8_t& cell = text.mask.coverage[static_cast<size_t>(top - g.top + r) * text.mask.width +
                                                   (g.left - left + c)];
                // Takes the maximum, so kerned glyphs that overlap never add up past full
                // coverage.
                cell = std::max(cell, g.coverage[static_cast<size_t>(r) * g.width + c]);
            }
    return text;
}

double MeasureText(FontLibrary& fonts, const TextStyle& style, std::string_view utf8) {
    FT_Face face = fonts.faces[static_cast<size_t>(style.face)];
    // At scale 1 the 26.6 end divided by 64 is in screen pixels.
    return static_cast<double>(SetPens(face, style, utf8, 1, 1).end) / 64.0;
}

double LinePitch(FontLibrary& fonts, const TextStyle& style) {
    FT_Face face = fonts.faces[static_cast<size_t>(style.face)];
    FT_Set_Char_Size(face, std::lround(style.size * 64), std::lround(style.size * 64), 72, 72);
    // The descender is negative, so this is the full ascender-to-descender span, rounded up: 928 -
    // (-236) = 1164 gives 18.19, which becomes 19.
    return std::ceil(static_cast<double>(face->size->metrics.ascender - face->size->metrics.descender) / 64.0);
}

void DrawTextShaded(Canvas& canvas, FontLibrary& fonts, const TextStyle& style, std::string_view utf8, double x,
                    double baseline, Align align, const std::function<Rgb(double, double)>& colourAt,
                    int32_t glowRadius, double glowStrength, Blend blend) {
    TextMask text = RenderText(fonts, style, utf8, canvas);
    // Converts the screen x to texels; the alignment shifts by the texel advance.
    double penX = (x - canvas.originX) * canvas.scaleX;
    if (align == Align::CENTRE) penX -= text.advance / 2;
    if (align == Align::RIGHT) penX -= text.advance;
    // Subtracting originX puts the pen's start column at penX.
    auto left = static_cast<int32_t>(std::lround(penX)) - text.originX;
    // Puts the mask's baseline row on the canvas row of the screen baseline.
    auto top = static_cast<int32_t>(std::lround((baseline - canvas.originY) * canvas.scaleY)) - text.baseline;
    // Maps the texel's centre back to screen coordinates for the colour callback.
    auto colour = [&](int32_t column, int32_t row) {
        return colourAt(canvas.originX + (column + 0.5) / canvas.scaleX,
                        canvas.originY + (row + 0.5) / canvas.scaleY);
    };
    // The glow goes first, so the text is drawn over it.
    if (glowRadius > 0) BlitGlow(canvas, text.mask, left, top, glowRadius, colour, glowStrength);
    BlitMask(canvas, text.mask, left, top, blend, colour);
}

void DrawText(Canvas& canvas, FontLibrary& fonts, const TextStyle& style, std::string_view utf8, double x,
              double baseline, Align align, Rgb colour, Blend blend) {
    // A constant colour through the shaded path, with no glow.
    DrawTextShaded(canvas, fonts, style, utf8, x, baseline, align, [colour](double, double) { return colour; }, 0,
                   0, blend);
}
