// The preview's overlays: text drawn with the generator's fonts onto panels of their own.
#include "tools/preview/preview_overlay.h"

#include "image/bmp.h"
#include "image/texture.h"
#include "scene/screen.h"

#include <algorithm>

namespace {

constexpr double TEXT_SIZE = 11;
constexpr int32_t LINE_PITCH = 14;
constexpr int32_t PADDING = 4;
constexpr Rgb MISTAKE_PAPER = HexColour(0x3A0A0E);
constexpr Rgb MISTAKE_INK = HexColour(0xFFE2D0);
constexpr Rgb KEYS_PAPER = HexColour(0x10141C);
constexpr Rgb KEYS_INK = HexColour(0xB8C4DA);

constexpr double TEXT_LEFT = 8;

// Long lines broken at spaces to fit across the screen; the following parts indented.
std::vector<std::string> Wrapped(FontLibrary& fonts, const TextStyle& style, const std::vector<std::string>& lines) {
    // Text may run from TEXT_LEFT to an equal margin on the right, so both margins come off the
    // screen's width.
    const double width = SCREEN_WIDTH - 2 * TEXT_LEFT;
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string rest = line;
        while (MeasureText(fonts, style, rest) > width) {
            size_t cut = rest.size();
            // Steps left to the last space before the current cut until the part before it fits or
            // no space is left; the first pass starts from the line's end.
            do cut = rest.rfind(' ', cut - 1);
            while (cut != std::string::npos && cut > 0 && MeasureText(fonts, style, rest.substr(0, cut)) > width);
            // With no usable space the rest stays whole and is pushed as one overlong line, which
            // also ends the loop.
            if (cut == std::string::npos || cut == 0) break;
            out.push_back(rest.substr(0, cut));
            // The space at the cut is dropped and four spaces lead the remainder, and they count
            // when it is measured again.
            rest = "    " + rest.substr(cut + 1);
        }
        out.push_back(rest);
    }
    return out;
}

}  // namespace

int32_t OverlayHeight(int32_t lines) { return lines * LINE_PITCH + 2 * PADDING; }

void SetOverlayText(Scene& scene, FontLibrary& fonts, int32_t panel, const std::vector<std::string>& given,
                    bool mistake, int32_t bottomPixels) {
    const TextStyle style{FontFace::SANS, TEXT_SIZE, 0};
    std::vector<std::string> lines = Wrapped(fonts, style, given);
    // Trimming after wrapping means broken parts count against MESSAGE_LINES too.
    if (lines.size() > static_cast<size_t>(MESSAGE_LINES)) lines.resize(MESSAGE_LINES);
    const int32_t height = OverlayHeight(static_cast<int32_t>(lines.size()));
    Canvas canvas = MakeCanvas(SCREEN_WIDTH, height);
    FillRect(canvas, {0, 0, SCREEN_WIDTH, static_cast<double>(height)}, mistake ? MISTAKE_PAPER : KEYS_PAPER);
    for (size_t i = 0; i < lines.size(); ++i)
        DrawText(canvas, fonts, style, lines[i], TEXT_LEFT, PADDING + LINE_PITCH * (static_cast<double>(i) + 1) - 3,
                 Align::LEFT, mistake ? MISTAKE_INK : KEYS_INK);
    std::vector<uint8_t> top = CanvasBytes(canvas);
    // Textures take rows from the bottom.
    std::vector<uint8_t> rows(top.size());
    const size_t stride = static_cast<size_t>(SCREEN_WIDTH) * 3;
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(top.data() + static_cast<size_t>(height - 1 - y) * stride, stride, rows.data() + y * stride);
    ReplaceTexture(RgbImage{SCREEN_WIDTH, height, rows.data()}, &scene.textures[panel]);
    FreePanelGrid(&scene.panels[panel]);
    // Pixels to the -1..1 range: bottomPixels 0 gives -1, and the panel rises 2 * height /
    // SCREEN_HEIGHT above it; 6 lines give height 6 * 14 + 8 = 92.
    const float bottom = -1.0f + 2.0f * static_cast<float>(bottomPixels) / SCREEN_HEIGHT;
    const float top_ = bottom + 2.0f * static_cast<float>(height) / SCREEN_HEIGHT;
    BuildPanelGrid(&scene.panels[panel], -1.0f, bottom, 1.0f, top_, PANEL_Z, 0.0f, 0.0f, 1.0f, 1.0f, 2, 2, panel,
                   StoreRestPosition);
}

DrawCall OverlayCall(int32_t panel) { return PanelCall(panel, 1.0f, false); }
