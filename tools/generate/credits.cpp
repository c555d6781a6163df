// The outro's pictures: the credit banners, the names and the blinking picture.
#include "tools/generate/text_boxes.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds the role word of credit `credit` on a 512 x 256 panel. Its left edge is pushed right of
// the name's slanted path at the word's own height, so a long name moves the word over. The ink
// cycles by the picture's role index: 0 amber, 1 cyan, 2 magenta, 3 amber again.
Canvas DrawCreditBanner(const ShowTexts& texts, int32_t credit, FontLibrary& fonts, int32_t number, int32_t scale) {
    Canvas canvas = PanelCanvas(number, 512, 256, scale);
    const std::string key = "credit." + std::to_string(credit);
    const std::string word = Text(texts, key + ".role");
    double nameRight = CreditNameRight(Text(texts, key + ".name"), fonts);
    // As large as fits between the name's path and the right edge.
    const TextStyle style = FitShortText(fonts, texts, key + ".role").style;
    const double baseline = CreditWordBaseline(style.size);
    const double left = ClearOfName(baseline + 4, nameRight);
    // Neon tubes: a faint body inside a bright rim, over a soft glow.
    const Rgb inks[3] = {AMBER, CYAN, MAGENTA};
    Rgb ink = inks[SceneRoleIndex(number) % 3];
    TextMask text = RenderText(fonts, style, word, canvas);
    // Screen to texel through the canvas's map, less the mask's own origin, so the text's pen
    // start lands on `left`. With originX 100 and scaleX 2, left 150 gives texel 100 before the
    // mask offset.
    auto x = static_cast<int32_t>(std::lround((left - canvas.originX) * canvas.scaleX)) - text.originX;
    auto top = static_cast<int32_t>(std::lround((baseline - canvas.originY) * canvas.scaleY)) - text.baseline;
    auto colour = [ink](int32_t, int32_t) { return ink; };
    // The order matters because each OVER blit covers what went before. The glow goes down first,
    // the dark body then fills the letters over it, and the bright rim lands last around them.
    BlitGlow(canvas, text.mask, x, top, 3, colour, 0.35);
    BlitMask(canvas, text.mask, x, top, Blend::OVER, [ink](int32_t, int32_t) { return Scale(ink, 0.22); });
    // Two texels at picture scale 1, four at scale 2, so the rim keeps its width on screen.
    int32_t rim = MaskTexels(canvas, 2);
    // The outline mask is blitted `rim` texels up and to the left so that its shapes sit around
    // the letters they were grown from.
    BlitMask(canvas, OutlineMask(text.mask, rim), x - rim, top - rim, Blend::OVER, colour);
    // An underline that stops short of the name's path.
    double underline = baseline + 9;
    // The underline's left end is taken two pixels below the line itself. Because the name's path
    // slants, it starts further right the lower it runs.
    FadingLine(canvas, ClearOfName(underline + 2, nameRight), CREDIT_WORD_AREA.right, underline, 1.5, ink, ink,
               0.8);
    return canvas;
}

Canvas DrawCreditName(const std::string& name, FontLibrary& fonts, int32_t number, int32_t scale) {
    Canvas canvas = PanelCanvas(number, 256, 32, scale);
    DrawTextShaded(canvas, fonts, CREDIT_NAME_STYLE, name, CREDIT_NAME_LEFT, CREDIT_NAME_BASELINE, Align::LEFT,
                   [](double, double) { return HexColour(0xFFFFFF); }, 2, 0.5);
    // Runs from 4 pixels left of the name to 4 past CreditNameRight, which already adds 3 to the
    // measured width.
    FadingLine(canvas, CREDIT_NAME_LEFT - 4, CreditNameRight(name, fonts) + 4, CREDIT_NAME_BASELINE + 7, 1.2,
               AMBER, AMBER, 0.9);
    return canvas;
}

// Draws one of the two blink frames. The lit frame has full amber words, a glow and cyan web text;
// the dim frame has darker amber and no glow.
Canvas DrawBlink(const ShowTexts& texts, FontLibrary& fonts, bool lit, int32_t number, int32_t scale) {
    Canvas canvas = PanelCanvas(number, 256, 256, scale);
    Rgb ink = lit ? AMBER : Scale(AMBER, 0.55);
    DrawTextShaded(canvas, fonts, FindTextBox("outro.blink")->style, Text(texts, "outro.blink"), BLINK_MIDDLE,
                   BLINK_AREA.bottom - 52, Align::CENTRE, [ink](double, double) { return ink; }, lit ? 3 : 0, 0.6);
    DrawText(canvas, fonts, FindTextBox("party.web")->style, Text(texts, "party.web"), BLINK_MIDDLE,
             BLINK_AREA.bottom - 26, Align::CENTRE, lit ? CYAN : Scale(AMBER, 0.4));
    // Stars that swap places between the two frames: the twinkle of the blink.
    Lcg random{lit ? 5u : 6u};
    for (int i = 0; i < 14; ++i) {
        double x = BLINK_AREA.left + 20 + random.Next() * (BLINK_AREA.right - BLINK_AREA.left - 40),
               y = BLINK_AREA.bottom - 86 + random.Next() * 80;
        // None on the words.
        if (y > BLINK_AREA.bottom - 74 && y < BLINK_AREA.bottom - 18 && x > BLINK_AREA.left + 30 &&
            x < BLINK_AREA.right - 30)
            continue;
        Glow(canvas, x, y, 1.0 + random.Next() * 0.8, lit ? PALE : Scale(AMBER, 0.7), 0.9);
    }
    return canvas;
}

}  // namespace

double CreditNameRight(const std::string& name, FontLibrary& fonts) {
    return CREDIT_NAME_LEFT + MeasureText(fonts, CREDIT_NAME_STYLE, name) + 3;
}

double ClearOfName(double y, double nameRight) {
    // The height is clamped to half a rise either side of the name's top. The horizontal shift
    // therefore stays within half of CREDIT_WORD_SLIDE of nameRight. At y equal to CREDIT_NAME_TOP
    // the result is nameRight plus CREDIT_MARGIN.
    double rise = std::clamp((y - CREDIT_NAME_TOP) / CREDIT_NAME_RISE, -0.5, 0.5);
    return nameRight + CREDIT_WORD_SLIDE * rise + CREDIT_MARGIN;
}

bool DrawCreditsPicture(const PictureSources& sources, FontLibrary& fonts, GeneratedPicture& out, std::string&) {
    const int32_t n = out.number;
    const SceneRole role = FindScenePicture(n)->role;
    // A credit's stage, or the blink's lit (0) and dim (1) picture.
    const int32_t index = SceneRoleIndex(n);
    const std::string credit = "credit." + std::to_string(index);
    Canvas canvas;
    if (role == SceneRole::CREDIT_WORD) {
        canvas = DrawCreditBanner(sources.texts, index, fonts, n, out.scale);
    } else if (role == SceneRole::CREDIT_NAME) {
        canvas = DrawCreditName(Text(sources.texts, credit + ".name"), fonts, n, out.scale);
        // Names are drawn only in white and amber, so they fit an 8-bit palette. The dim blink
        // frame fits a 4-bit one.
        out.kind = BmpKind::PALETTE8;
    } else {
        canvas = DrawBlink(sources.texts, fonts, index == 0, n, out.scale);
        if (index == 1) out.kind = BmpKind::PALETTE4;
    }
    out.picture = ToPicture(canvas, false);
    // The colours are snapped to the inks each kind was drawn with, so that the smaller palettes
    // can hold them.
    if (out.kind == BmpKind::PALETTE8) QuantiseToInks(out.picture, {HexColour(0xFFFFFF), AMBER}, 120);
    if (out.kind == BmpKind::PALETTE4) QuantiseToInks(out.picture, {AMBER}, 15);
    return true;
}
