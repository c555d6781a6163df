// Every key of show.txt: for a short text of the pictures, the box on screen it is drawn
// into and what happens when it does not fit; for the web page's texts, what they say.
// The drawing, the build's check and the page's build all read this table.
#pragma once

#include "tools/generate/artwork.h"
#include "tools/generate/pages.h"

#include <string>
#include <string_view>
#include <vector>

// The boxes' edges, from the scene table's places and the screen.
constexpr ScreenRect NAME_AREA = PanelOnScreen(SceneRole::LOGO_NAME);
constexpr ScreenRect YEAR_AREA = PanelOnScreen(SceneRole::LOGO_YEAR);
constexpr ScreenRect BLINK_AREA = PanelOnScreen(SceneRole::BLINK);
constexpr double BLINK_MIDDLE = (BLINK_AREA.left + BLINK_AREA.right) / 2;
// The open entry's title stands upright left of the text box, at most this long.
constexpr int32_t TITLE_ROOM = 400;
// The credits (credits.cpp): a name on its plate, its word on the banner beside it.
constexpr ScreenRect CREDIT_WORD_AREA = PanelOnScreen(SceneRole::CREDIT_WORD);
constexpr ScreenRect CREDIT_NAME_AREA = PanelOnScreen(SceneRole::CREDIT_NAME);
constexpr double CREDIT_NAME_LEFT = CREDIT_NAME_AREA.left + 4;
constexpr double CREDIT_WORD_TOP = CREDIT_WORD_AREA.top + 8;
constexpr double CREDIT_WORD_RIGHT = CREDIT_WORD_AREA.right - 80;   // at rest; on screen while the word is bright
// The credits move against each other: through a stage the word slides one unit
// of the screen (half its width) to the right while its name rises one (half its
// height), so seen from the word the name travels a straight line from a quarter
// of the screen right and below its rest to a quarter left and above. The name
// keeps to the left of its plate and the word to the upper right of its banner,
// clear of that path, so a name never covers its word.
constexpr double CREDIT_WORD_SLIDE = SCREEN_WIDTH / 2;
constexpr double CREDIT_NAME_RISE = SCREEN_HEIGHT / 2;
constexpr TextStyle CREDIT_NAME_STYLE = {FontFace::SANS_BOLD, 24, 1.5};
constexpr double CREDIT_NAME_BASELINE = CREDIT_NAME_AREA.bottom - 13;
constexpr double CREDIT_NAME_TOP = CREDIT_NAME_BASELINE - 21;   // the name's ink with its glow
constexpr double CREDIT_MARGIN = 12;        // between the word's ink, glow included, and the name's path
// Where a name's plate ends, and the leftmost point of row y (at rest) that its ink never reaches.
double CreditNameRight(const std::string& name, FontLibrary& fonts);
double ClearOfName(double y, double nameRight);
constexpr double CreditWordBaseline(double size) { return CREDIT_WORD_TOP + size * 0.73; }
// The arrows of the page buttons (menu_pictures.cpp) take this much of their slots.
constexpr double BACK_ARROW_RIGHT = SLOT_LEFT + 18;
constexpr double NEXT_ARROW_ROOM = 14;

// What a key is for: a text drawn into a picture (every build needs it), or a text only the
// web page shows (its head and start screen; a page build needs it, or may go without).
enum class KeyUse { PICTURE, PAGE, PAGE_OPTIONAL };

struct TextBox {
    const char* key;   // "menu.#": '#' stands for the number of a position, an entry or a credit
    TextStyle style;   // at its full size
    // Screen pixels the text may be wide when drawn at `size`; `index` is the number '#' stood for.
    double (*room)(FontLibrary& fonts, const ShowTexts& texts, int32_t index, double size);
    // Shrinking to fit: the least size (the style's own: it never shrinks), and the
    // factor of each step (0: in one step, in proportion to the overflow).
    double smallest;
    double shrinkStep;
    const char* where;   // for messages: its place on screen, or what the page makes of it
    KeyUse use = KeyUse::PICTURE;   // the page's rows have no style, room or sizes
};

// The row of a key a picture draws; null for any other key.
const TextBox* FindTextBox(std::string_view key, int32_t* index = nullptr);
// The row of any key the invitation knows; null for a key it does not.
const TextBox* FindShowKey(std::string_view key);
// The keys only the web page reads, in the table's order: those a page build needs, or all.
std::vector<std::string> PageShowKeys(bool requiredOnly);

struct FittedText {
    TextStyle style;       // as drawn
    double width = 0;      // at that size, screen pixels
    double room = 0;       // at that size
    double overflow = 0;   // pixels past the room at the smallest size allowed; 0 when it fits
};

// The style a key's text is drawn in: its box's, shrunk as its policy allows.
FittedText FitShortText(FontLibrary& fonts, const ShowTexts& texts, const std::string& key);

// What is left of the page footer's line beside the widest page number.
double FooterRoom(FontLibrary& fonts);
constexpr TextStyle FOOTER_STYLE = {FontFace::CONDENSED_BOLD, 10, 0.8};
// The style of each kind of line of a text page, and its colour.
TextStyle PageStyle(LineRole role);
Rgb PageInk(LineRole role);
// The page footer's colour.
constexpr Rgb FOOTER_INK = HexColour(0x7C8AA6);
// A text page laid out in its column; the reason in its error when it does not fit.
PageLayout LayOutTextPage(const PictureSources& sources, int32_t textPage, FontLibrary& fonts);
// "2 / 3" at the right of a page's footer.
std::string PageNumberText(int32_t page, int32_t lastPage);
