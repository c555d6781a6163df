// Frames of different sizes side by side, for the tests and benchmarks of the show at a scale.
#include "tests/support/frame_compare.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Integer division drops the right columns and bottom rows that do not fill a whole block: a
// 10-pixel-wide frame with factor 3 gives 3 columns, and column 9 is never read. The factor must
// be at least 1.
RgbPicture AverageDown(const RgbPicture& frame, int32_t factor) {
    RgbPicture out{frame.width / factor, frame.height / factor, {}};
    std::vector<int32_t> sums(static_cast<size_t>(out.width) * out.height * 3, 0);
    // The loops cover only out.height * factor rows and out.width * factor columns, so leftover
    // pixels add nothing to any sum.
    for (int32_t y = 0; y < out.height * factor; ++y)
        for (int32_t x = 0; x < out.width * factor; ++x)
            for (int c = 0; c < 3; ++c)
                sums[(static_cast<size_t>(y / factor) * out.width + x / factor) * 3 + c] +=
                    frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3 + c];
    const int32_t count = factor * factor;
    out.rgb.resize(sums.size());
    // Adding half the count before dividing rounds to nearest: with factor 2, a block summing to
    // 1019 gives (1019 + 2) / 4 = 255.
    for (size_t i = 0; i < sums.size(); ++i) out.rgb[i] = static_cast<uint8_t>((sums[i] + count / 2) / count);
    return out;
}

// Each output pixel centre is mapped back into source coordinates and blended from the four
// surrounding source pixels.
RgbPicture EnlargeBilinear(const RgbPicture& frame, int32_t factor) {
    RgbPicture out{frame.width * factor, frame.height * factor, {}};
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    auto at = [&frame](int32_t x, int32_t y, int c) -> double {
        // Clamping repeats the edge pixels for samples that fall just outside the frame.
        x = std::clamp(x, 0, frame.width - 1);
        y = std::clamp(y, 0, frame.height - 1);
        return frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3 + c];
    };
    for (int32_t y = 0; y < out.height; ++y) {
        // Factor 2, y = 0: sy = -0.25, y0 = -1, fy = 0.75. Both rows clamp to row 0, so the edge
        // is copied. For y = 1: sy = 0.25, giving 0.75 of row 0 plus 0.25 of row 1.
        const double sy = (y + 0.5) / factor - 0.5;
        // floor rather than truncation, because sy can be negative and truncating -0.25 would give
        // y0 = 0 and a negative weight.
        const auto y0 = static_cast<int32_t>(std::floor(sy));
        const double fy = sy - y0;
        for (int32_t x = 0; x < out.width; ++x) {
            const double sx = (x + 0.5) / factor - 0.5;
            const auto x0 = static_cast<int32_t>(std::floor(sx));
            const double fx = sx - x0;
            for (int c = 0; c < 3; ++c) {
                const double top = at(x0, y0, c) * (1 - fx) + at(x0 + 1, y0, c) * fx;
                const double bottom = at(x0, y0 + 1, c) * (1 - fx) + at(x0 + 1, y0 + 1, c) * fx;
                out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + c] =
                    static_cast<uint8_t>(std::lround(top * (1 - fy) + bottom * fy));
            }
        }
    }
    return out;
}

// Both frames must hold the same number of bytes, since only a's size bounds the loop.
FrameDifference CompareFrames(const RgbPicture& a, const RgbPicture& b) {
    FrameDifference d;
    size_t far = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) {
        const int32_t difference = std::abs(int32_t{a.rgb[i]} - int32_t{b.rgb[i]});
        d.mean += difference;
        d.most = std::max(d.most, difference);
        // Above 64 means more than a quarter of the 0 to 255 range.
        if (difference > 64) ++far;
    }
    d.mean /= static_cast<double>(a.rgb.size());
    d.overQuarter = static_cast<double>(far) / static_cast<double>(a.rgb.size());
    return d;
}

// Forward differences need x + 1 and y + 1 inside the rectangle, so its last row and column start
// no sample. A rectangle one pixel wide or high gives 0. It must lie inside the frame, because
// luma does not check bounds.
double GradientEnergy(const RgbPicture& frame, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    auto luma = [&frame](int32_t x, int32_t y) {
        const uint8_t* p = &frame.rgb[(static_cast<size_t>(y) * frame.width + x) * 3];
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    double sum = 0;
    int64_t count = 0;
    for (int32_t y = top; y + 1 < bottom; ++y)
        for (int32_t x = left; x + 1 < right; ++x) {
            const double gx = luma(x + 1, y) - luma(x, y), gy = luma(x, y + 1) - luma(x, y);
            sum += gx * gx + gy * gy;
            ++count;
        }
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

// A 1000x1000 pair passes only with at least 995000 close pixels and every channel's mean
// difference at most 1.
bool SameStill(const RgbPicture& a, const RgbPicture& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty()) return false;
    int64_t sums[3] = {0, 0, 0};
    int64_t close = 0;
    for (size_t i = 0; i < a.rgb.size(); i += 3) {
        bool near = true;
        for (size_t c = 0; c < 3; ++c) {
            // The bytes are promoted to int, so the subtraction can go negative before abs.
            const int32_t d = std::abs(a.rgb[i + c] - b.rgb[i + c]);
            sums[c] += d;
            near = near && d <= STILL_CLOSE_LIMIT;
        }
        close += near;
    }
    const double pixels = static_cast<double>(a.rgb.size() / 3);
    for (int64_t sum : sums)
        if (static_cast<double>(sum) / pixels > STILL_MEAN_LIMIT) return false;
    return static_cast<double>(close) / pixels >= STILL_CLOSE_SHARE;
}
