// What the preview lays over the show: a build's mistake and the line of its keys,
// pictures of text on panels of their own beyond the show's.
#pragma once

#include "panel/draw_call.h"
#include "panel/panel.h"
#include "tools/generate/text.h"

#include <cstdint>
#include <string>
#include <vector>

// Panel and texture numbers past every picture of the show.
constexpr int32_t MESSAGE_PANEL = 1000;
constexpr int32_t KEYS_PANEL = 1001;
// Lines shown at most, long ones broken to fit; the terminal has them all.
constexpr int32_t MESSAGE_LINES = 6;

// Draws the lines as a picture across the screen's foot, its lowest edge `bottomPixels`
// (screen pixels of the 640 x 480 picture) above the foot, and puts it on `panel`.
void SetOverlayText(Scene& scene, FontLibrary& fonts, int32_t panel, const std::vector<std::string>& lines,
                    bool mistake, int32_t bottomPixels);
// The overlay's height in screen pixels for that many lines.
int32_t OverlayHeight(int32_t lines);
// The panel drawn over everything before it.
DrawCall OverlayCall(int32_t panel);
