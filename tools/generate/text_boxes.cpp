// The boxes of the short texts and how a text is fitted into its box.
#include "tools/generate/text_boxes.h"


#include <algorithm>
#include <cstdlib>

namespace {

// Holds one row per show.txt key, with a style, a room function, a shrink policy and its place for
// messages. PICTURE rows are texts the pictures draw; PAGE rows only name what the web page reads.
// Lookups match a key against '#' patterns in table order, and the first match wins. FitShortText
// measures a drawn key's text at its full size and shrinks it by fixed factors, or in proportion,
// until it fits or reaches the smallest size allowed. It asks for the room again at each size,
// because some rooms depend on the size.
constexpr double BOX_MARGIN = 8;   // kept free at each side of a box as wide as its panel or the screen

// All room functions share one signature so the table can hold a pointer to any of them; most
// ignore the fonts, texts, index and size.
double NameRoom(FontLibrary&, const ShowTexts&, int32_t, double) { return NAME_AREA.right - NAME_AREA.left - 8; }
double YearRoom(FontLibrary&, const ShowTexts&, int32_t, double) {
    return YEAR_AREA.right - YEAR_AREA.left - 2 * BOX_MARGIN;
}
double ScreenRoom(FontLibrary&, const ShowTexts&, int32_t, double) { return SCREEN_WIDTH - 2 * BOX_MARGIN; }
double BlinkRoom(FontLibrary&, const ShowTexts&, int32_t, double) {
    return BLINK_AREA.right - BLINK_AREA.left - 2 * BOX_MARGIN;
}
// Measures every page number again on each call.
double FooterBoxRoom(FontLibrary& fonts, const ShowTexts&, int32_t, double) { return FooterRoom(fonts); }
// A label stands right-aligned in its slot, left of the Next arrow and right of the Back arrow.
double LabelRoom(FontLibrary&, const ShowTexts&, int32_t position, double) {
    // Only the Next page slot gives up room to its arrow.
    double right = LABEL_RIGHT - (position == NEXT_PAGE_POSITION ? NEXT_ARROW_ROOM : 0);
    // The Back page slot starts right of its arrow; every other slot starts 6 px into the slot.
    double left = position == PREVIOUS_PAGE_POSITION ? BACK_ARROW_RIGHT : SLOT_LEFT + 6;
    return right - left;
}
double TitleRoom(FontLibrary&, const ShowTexts&, int32_t, double) { return TITLE_ROOM; }
// The room grows or shrinks with the size: a larger size moves the word's baseline down (top +
// 0.73 × size), and ClearOfName, taken 4 px below it, sets the left edge.
double CreditWordRoom(FontLibrary& fonts, const ShowTexts& texts, int32_t credit, double size) {
    const double nameRight = CreditNameRight(Text(texts, "credit." + std::to_string(credit) + ".name"), fonts);
    return CREDIT_WORD_RIGHT - ClearOfName(CreditWordBaseline(size) + 4, nameRight);
}
double CreditNameRoom(FontLibrary&, const ShowTexts&, int32_t, double) {
    return CREDIT_NAME_AREA.right - BOX_MARGIN - CREDIT_NAME_LEFT;
}

// The fields are key, style, room, smallest size, shrink step, place and use. A row whose smallest
// size equals its style's size never shrinks.
const TextBox TEXT_BOXES[] = {
    {"party.name", {FontFace::SANS_BOLD, 58, 1}, NameRoom, 29, 0, "the intro's logo"},
    {"party.year", {FontFace::SANS_BOLD, 30, 9}, YearRoom, 30, 0, "the intro's logo"},
    {"intro.top", {FontFace::SANS_BOLD, 15, 5}, ScreenRoom, 15, 0, "the intro's upper bar"},
    {"intro.bottom", {FontFace::SANS_BOLD, 14, 2.5}, ScreenRoom, 14, 0, "the intro's lower bar"},
    {"party.footer", FOOTER_STYLE, FooterBoxRoom, 10, 0, "the foot of every page, beside the page number"},
    {"menu.#", {FontFace::SANS_BOLD, 12, 0.6}, LabelRoom, 12, 0, "its slot of the menu"},
    {"title.#", {FontFace::SANS_BOLD, 40, 3}, TitleRoom, 20, 0, "the upright title beside the pages"},
    // Sizes of 64 x 0.96^k down to 64 x 0.96^39.
    {"credit.#.role", {FontFace::SANS_BOLD, 64, 8}, CreditWordRoom, 13, 0.96, "the outro's banner, beside the name"},
    {"credit.#.name", CREDIT_NAME_STYLE, CreditNameRoom, 24, 0, "the outro's name plate"},
    {"outro.blink", {FontFace::SANS_BOLD, 26, 1.5}, BlinkRoom, 26, 0, "the outro's blinking picture"},
    {"party.web", {FontFace::CONDENSED_BOLD, 13, 0.6}, BlinkRoom, 13, 0, "the outro's blinking picture"},
    // Drawn nowhere: the web page says them in words, where no picture does.
    {"party.group", {}, nullptr, 0, 0, "the web page's title, description and start screen", KeyUse::PAGE},
    {"party.dates", {}, nullptr, 0, 0, "the web page's description and start screen", KeyUse::PAGE},
    {"party.place", {}, nullptr, 0, 0, "the web page's description and text view", KeyUse::PAGE},
    {"page.language", {}, nullptr, 0, 0, "the web page's language, a BCP 47 tag", KeyUse::PAGE},
    {"page.description", {}, nullptr, 0, 0, "the web page's description and link preview", KeyUse::PAGE_OPTIONAL},
};

// "menu.#" matches "menu.4", giving 4.
bool KeyMatches(std::string_view pattern, std::string_view key, int32_t& index) {
    // Literal characters must match in order. Each '#' takes one to six digits, so "menu.#" gives
    // 12 for "menu.12" and 4 for "menu.04". It fails on "menu.x", and on "menu.1234567" because a
    // seventh digit is left over.
    index = 0;
    size_t k = 0;
    for (char p : pattern) {
        if (p != '#') {
            if (k >= key.size() || key[k++] != p) return false;
            continue;
        }
        size_t start = k;
        while (k < key.size() && key[k] >= '0' && key[k] <= '9' && k - start < 6) index = index * 10 + (key[k++] - '0');
        if (k == start) return false;
    }
    return k == key.size();
}

}  // namespace

// Searches only PICTURE rows and writes the index only on a match.
const TextBox* FindTextBox(std::string_view key, int32_t* index) {
    int32_t number = 0;
    for (const TextBox& box : TEXT_BOXES)
        if (box.use == KeyUse::PICTURE && KeyMatches(box.key, key, number)) {
            if (index) *index = number;
            return &box;
        }
    return nullptr;
}

const TextBox* FindShowKey(std::string_view key) {
    int32_t number = 0;
    for (const TextBox& box : TEXT_BOXES)
        if (KeyMatches(box.key, key, number)) return &box;
    return nullptr;
}

// Keeps the table's order; required keys come alone when requiredOnly is set.
std::vector<std::string> PageShowKeys(bool requiredOnly) {
    std::vector<std::string> keys;
    for (const TextBox& box : TEXT_BOXES)
        if (box.use == KeyUse::PAGE || (box.use == KeyUse::PAGE_OPTIONAL && !requiredOnly)) keys.push_back(box.key);
    return keys;
}

FittedText FitShortText(FontLibrary& fonts, const ShowTexts& texts, const std::string& key) {
    int32_t index = 0;
    const TextBox* box = FindTextBox(key, &index);
    // Only keys with a PICTURE row may be fitted; any other key ends the program.
    if (!box) std::abort();
    const std::string text = Text(texts, key);
    FittedText fit{box->style};
    // The room is taken again with the width, because a room may depend on the size.
    auto measure = [&] {
        fit.width = MeasureText(fonts, fit.style, text);
        fit.room = box->room(fonts, texts, index, fit.style.size);
    };
    measure();
    if (box->shrinkStep > 0) {
        // Stops before a step would go below the smallest size. For 64 with 0.96: 61.44, then
        // 58.98, and so on down to about 13.03.
        while (fit.width > fit.room && fit.style.size * box->shrinkStep >= box->smallest) {
            fit.style.size *= box->shrinkStep;
            measure();
        }
    } else if (fit.width > fit.room && box->smallest < box->style.size) {
        // In proportion to the overflow, again while the tracking, which keeps its size,
        // still leaves it too wide; what the smallest size cannot fit is judged at that size.
        for (int step = 0; step < 8 && fit.width > fit.room && fit.style.size > box->smallest; ++step) {
            // Width 300 in room 240 at size 40 gives 32; the next pass starts from what the
            // tracking leaves.
            fit.style.size = std::max(box->smallest, fit.style.size * fit.room / fit.width);
            measure();
        }
    }
    // Stays positive when even the smallest size allowed does not fit.
    fit.overflow = std::max(0.0, fit.width - fit.room);
    return fit;
}

double FooterRoom(FontLibrary& fonts) {
    double widest = 0;
    for (const MenuEntry& entry : MENU_ENTRIES)
        for (int32_t page = 0; page <= entry.lastPage; ++page)
            widest = std::max(widest, MeasureText(fonts, FOOTER_STYLE, PageNumberText(page, entry.lastPage)));
    return TEXT_WIDTH - widest - 8;
}
