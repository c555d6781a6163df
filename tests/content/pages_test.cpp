// Page markup and layout, with a fixed-width measure instead of a font.
#include "tools/generate/pages.h"

#include <gtest/gtest.h>

namespace {

// Measures every byte as 6 units and ignores the font, so a line's width follows from its byte
// count: "aaa bbb" is 42, and a two-byte "é" is 12.
double Chars(std::string_view s) {
    return 6.0 * static_cast<double>(s.size());
}

// Gives the same fixed measure to every line role, so headings, terms and body text all measure
// alike in the layout tests.
MeasureLine Fixed() {
    return [](LineRole, std::string_view s) { return Chars(s); };
}

}  // namespace

TEST(PageMarkup, ReadsEveryKindOfLine) {
    // Expected parse: the "%" line makes no block, indented lines join the block above with one
    // space, and the two blank lines make a single GAP at the first of them. The heading is
    // followed directly by the paragraph, so no GAP comes between them. The CRLF line end is
    // dropped from the value, and the final blank line adds no GAP.
    auto blocks = ParsePage(
        "# Title\n"
        "% a note for the editor\n"
        "First line of running text\n"
        "  joins the second.\n"
        "\n\n"
        "## Sub\n"
        "- one\n"
        "  more of one\n"
        "- two\n"
        "A line after the list\n"
        "  starts a paragraph.\n"
        "When :: Friday 23 July\r\n"
        "\n");
    struct Expected {
        PageBlockKind kind;
        const char* text;
        const char* value;
        int line;
    };
    const Expected expected[] = {
        {PageBlockKind::HEADING, "Title", "", 1},
        {PageBlockKind::PARAGRAPH, "First line of running text joins the second.", "", 3},
        {PageBlockKind::GAP, "", "", 5},
        {PageBlockKind::SUBHEADING, "Sub", "", 7},
        {PageBlockKind::BULLET, "one more of one", "", 8},
        {PageBlockKind::BULLET, "two", "", 10},
        {PageBlockKind::PARAGRAPH, "A line after the list starts a paragraph.", "", 11},
        {PageBlockKind::TERM, "When", "Friday 23 July", 13},
    };
    ASSERT_EQ(blocks.size(), std::size(expected));
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].kind, expected[i].kind) << i;
        EXPECT_EQ(blocks[i].text, expected[i].text) << i;
        EXPECT_EQ(blocks[i].value, expected[i].value) << i;
        EXPECT_EQ(blocks[i].sourceLine, expected[i].line) << i;
    }
}

// These cases show that a line fits when its width equals the limit: 42 holds exactly 7
// characters, so "aaa bbb" fits and "ccc" wraps.
TEST(PageMarkup, WrapsAtWordsAndCutsWordsTooLongForALineButNoAddress) {
    // WrapText takes a measure of the text alone, without the line role that LayoutPage's measure
    // gets.
    auto measure = [](std::string_view s) { return Chars(s); };
    const struct {
        const char* text;
        double width;
        std::vector<std::string> lines;
    } cases[] = {
        {"aaa bbb ccc", 42, {"aaa bbb", "ccc"}},
        {"aaa bbb ccc", 66, {"aaa bbb ccc"}},
        {"  spaced   out  ", 60, {"spaced out"}},
        // An address never breaks: it moves to the next line whole, or stands too wide alone.
        {"web: nightshift-2027.party.example", 180, {"web:", "nightshift-2027.party.example"}},
        {"nightshift-2027.party.example", 60, {"nightshift-2027.party.example"}},
        {"mail orga@night.example now", 60, {"mail", "orga@night.example", "now"}},
        {"sub-sub-sub-division", 60, {"sub-sub-", "sub-", "division"}},
        {"abcdefghijklmnop", 60, {"abcdefghij", "klmnop"}},
        {"é é é", 18, {"é", "é", "é"}},   // two bytes each: a character is never split
        {"", 60, {}},
    };
    // At 60 units (10 characters), "sub-sub-sub-division" breaks after hyphens, and "sub-" stands
    // alone because "sub-division" is 12. A word with no break point is cut at 10 characters. At
    // 18 units only one two-byte "é" fits, and empty text gives no lines.
    for (const auto& c : cases) EXPECT_EQ(WrapText(c.text, c.width, measure), c.lines) << c.text;
}

TEST(PageLayout, PlacesTermsBulletsAndReportsAnOverflowingLine) {
    auto blocks = ParsePage("# T\nWhen :: a b c d e f g h\n- item\n");
    // The width of 120 gives 20 characters at the fixed measure. Layout problems come back in
    // error, not as a failed call.
    PageLayout layout = LayoutPage(blocks, Fixed(), {120, 400});
    ASSERT_TRUE(layout.error.empty()) << layout.error;
    // The value starts beside its term on the term's baseline and wraps in its own column.
    ASSERT_GE(layout.lines.size(), 4u);
    // lines[0] is the heading. lines[1] is the term, lines[2] is the first value line beside it,
    // and lines[3] onward hold the rest of the value wrapped in its column.
    EXPECT_EQ(layout.lines[1].role, LineRole::TERM);
    EXPECT_EQ(layout.lines[2].role, LineRole::VALUE);
    EXPECT_EQ(layout.lines[2].baseline, layout.lines[1].baseline);
    EXPECT_GT(layout.lines[2].x, 0);
    EXPECT_GT(layout.lines[3].baseline, layout.lines[2].baseline);
    EXPECT_EQ(layout.lines.back().role, LineRole::BULLET);
    EXPECT_TRUE(layout.lines.back().bulletMark);

    std::string longPage = "# Long\n";
    // Forty one-word paragraphs, each followed by a blank line, reach past a bottom of 300. The
    // error names the overflow and the source line it starts from, and bottom reports how far the
    // text went.
    for (int i = 0; i < 40; ++i) longPage += "line " + std::to_string(i) + "\n\n";
    PageLayout over = LayoutPage(ParsePage(longPage), Fixed(), {200, 300});
    EXPECT_NE(over.error.find("past the bottom"), std::string::npos);
    EXPECT_NE(over.error.find("from line"), std::string::npos);
    EXPECT_GT(over.bottom, 300);
}

TEST(PageMarkup, AddressesAreWordsWithAnAtSignOrADotBeforeALetter) {
    // A dot counts only when a letter follows it. So "e.g." is an address, but a trailing dot, a
    // dot before digits, or a leading dot alone is not.
    for (const char* word : {"nightshift-2027.party.example", "orga@x", "chat.party.example.", "e.g."})
        EXPECT_TRUE(IsAddress(word)) << word;
    for (const char* word : {"end.", "18.00", "...", ".example", "word"}) EXPECT_FALSE(IsAddress(word)) << word;
}

namespace {

// Collects, in layout order, the baselines of the lines with one role.
std::vector<double> Baselines(const PageLayout& layout, LineRole role) {
    std::vector<double> out;
    for (const PageLine& line : layout.lines)
        if (line.role == role) out.push_back(line.baseline);
    return out;
}

}  // namespace

TEST(PageLayout, LinesOfAParagraphAndOfAListStandAtOnePitch) {
    auto blocks = ParsePage("# T\n"
                            "one two three four five six seven eight nine ten eleven twelve thirteen\n"
                            "- alpha beta gamma delta epsilon\n"
                            "- zeta\n"
                            "- eta theta iota kappa lambda\n");
    // At 20 characters, the 13-word paragraph and the bullets both wrap to at least four lines
    // each. The pitch must also hold from the last line of one bullet to the first line of the
    // next.
    PageLayout layout = LayoutPage(blocks, Fixed(), {120, 400});
    ASSERT_TRUE(layout.error.empty()) << layout.error;
    for (LineRole role : {LineRole::BODY, LineRole::BULLET}) {
        std::vector<double> y = Baselines(layout, role);
        ASSERT_GE(y.size(), 4u);
        for (size_t i = 1; i < y.size(); ++i) EXPECT_EQ(y[i] - y[i - 1], PAGE_LINE_PITCH) << i;
    }
}

TEST(PageLayout, GapsDependOnlyOnTheKindsOfBlockAround) {
    // The same pairs of blocks, written with and without blank lines, in two places of a page.
    auto layout = [](const char* text) { return LayoutPage(ParsePage(text), Fixed(), {300, 600}); };
    PageLayout tight = layout("# T\ntext\n- item\nmore text\n## S\ntext\n- item\nmore text\n");
    // Blank lines only make GAP blocks. If they changed spacing, the loose page's steps would
    // differ from the tight one's.
    PageLayout loose = layout("# T\ntext\n\n- item\n\nmore text\n\n## S\n\ntext\n\n- item\n\nmore text\n");
    ASSERT_EQ(tight.lines.size(), 8u);
    ASSERT_EQ(loose.lines.size(), 8u);
    std::vector<double> steps;
    // steps[i-1] is the distance from line i-1 to line i. Lines run: heading, text, item, more
    // text, subheading, text, item, more text.
    for (size_t i = 1; i < tight.lines.size(); ++i) {
        steps.push_back(tight.lines[i].baseline - tight.lines[i - 1].baseline);
        EXPECT_EQ(steps.back(), loose.lines[i].baseline - loose.lines[i - 1].baseline) << i;
    }
    // paragraph -> list and list -> paragraph: one gap, the same both ways and in both sections.
    EXPECT_EQ(steps[1], steps[2]);
    EXPECT_EQ(steps[1], steps[5]);
    EXPECT_EQ(steps[2], steps[6]);
    EXPECT_GT(steps[1], PAGE_LINE_PITCH);
}

TEST(PageLayout, AParagraphAfterAListIsNoPartOfItsLastItem) {
    // "Book early." is not indented, so it starts a new paragraph rather than continuing "two".
    PageLayout layout = LayoutPage(ParsePage("- one\n- two\nBook early.\n"), Fixed(), {300, 400});
    ASSERT_EQ(layout.lines.size(), 3u);
    EXPECT_EQ(layout.lines[1].text, "two");
    EXPECT_EQ(layout.lines[2].role, LineRole::BODY);
    EXPECT_EQ(layout.lines[2].text, "Book early.");
    EXPECT_EQ(layout.lines[2].x, 0);
    EXPECT_GT(layout.lines[2].baseline - layout.lines[1].baseline, PAGE_LINE_PITCH);
}

TEST(PageLayout, ValuesOfATermListShareOneColumn) {
    // The blank line ends the first term list. "Where" has a value of 45 characters that needs two
    // lines in its column, so the first list has five value lines.
    auto blocks = ParsePage("When :: a\nWhere :: b c d e f g h i j k l m n o p q r s t u v w\nIn advance :: x\n"
                            "Web :: y\n\nA :: short list\nB :: again\n");
    PageLayout layout = LayoutPage(blocks, Fixed(), {220, 400});
    ASSERT_TRUE(layout.error.empty()) << layout.error;
    std::vector<double> first, second;
    bool secondList = false;
    for (const PageLine& line : layout.lines) {
        // The flag turns on at the term "A" and stays on, so every later value is counted in the
        // second list.
        secondList = secondList || line.text == "A";
        if (line.role == LineRole::VALUE) (secondList ? second : first).push_back(line.x);
    }
    ASSERT_EQ(first.size(), 5u);   // the long value wraps once in its column
    for (double x : first) EXPECT_EQ(x, first[0]);
    // "In advance" measures 60, so the shared value column starts past it, even for the shorter
    // terms.
    EXPECT_GT(first[0], Chars("In advance"));   // the widest term of the list sets it
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0], second[1]);
    EXPECT_LT(second[0], first[0]);   // another list has a column of its own
}

TEST(PageLayout, AnAddressTooWideForItsLineStopsTheBuildAndNamesIt) {
    PageLayout layout = LayoutPage(ParsePage("# T\n\nWeb :: nightshift-2027.party.example\n"), Fixed(), {200, 400});
    EXPECT_NE(layout.error.find("nightshift-2027.party.example on line 3"), std::string::npos) << layout.error;
    // As a paragraph at x 0, the address fits on a line of its own within 190. The GAP block adds
    // no line, so the page has three lines: heading, "See", and the address.
    PageLayout fits = LayoutPage(ParsePage("# T\n\nSee nightshift-2027.party.example\n"), Fixed(), {190, 400});
    EXPECT_TRUE(fits.error.empty()) << fits.error;
    ASSERT_EQ(fits.lines.size(), 3u);
    EXPECT_EQ(fits.lines[2].text, "nightshift-2027.party.example");
}

// The sentence's punctuation after an address is not the address's: it may hang past
// the line, and the address alone is judged against the line's room.
TEST(PageLayout, PunctuationAfterAnAddressHangsPastTheLine) {
    // Trailing punctuation is stripped after an address, and a closing parenthesis goes with the
    // full stop. Text without an address, or with nothing after it, is returned unchanged.
    for (const char* line : {"at night.example.", "at night.example,", "(orga@night.example).", "at night.example!"})
        EXPECT_EQ(WithoutHangingPunctuation(line).back(), 'e') << line;
    for (const char* line : {"the end.", "18.00.", "night.example"})
        EXPECT_EQ(WithoutHangingPunctuation(line), line) << line;
    // 29 characters: the address fills its line, the full stop hangs after it.
    const std::string address = "nightshift-2027.party.example";
    // With the width exactly 174, "address." measures 180. It is still accepted, because only the
    // address is judged against the room.
    PageLayout layout = LayoutPage(ParsePage("Tickets at " + address + ".\n"), Fixed(), {Chars(address), 400});
    EXPECT_EQ(layout.error, "");
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(layout.lines[1].text, address + ".");
    PageLayout tooWide = LayoutPage(ParsePage("Tickets at " + address + ".\n"), Fixed(), {Chars(address) - 6, 400});
    EXPECT_NE(tooWide.error.find("the address " + address + " on line 1"), std::string::npos) << tooWide.error;
}

// A word longer than its whole line would be cut in the middle of its letters: the
// layout names it with the source line it stands on. Hyphens, slashes and dots break.
TEST(PageLayout, AWordLongerThanItsLineIsNamedWithItsLine) {
    const std::string word(30, 'w');
    PageLayout layout = LayoutPage(ParsePage("# T\n\nA first line\nthen " + word + " here.\n"), Fixed(), {120, 400});
    EXPECT_NE(layout.error.find("the word " + word + " on line 4"), std::string::npos) << layout.error;
    EXPECT_NE(layout.error.find("hyphen"), std::string::npos);
    // Hyphens and slashes give break points, so these long compounds wrap at 10 characters without
    // an error.
    PageLayout hyphens = LayoutPage(ParsePage("sub-sub-sub-sub-division and/or/and/or\n"), Fixed(), {60, 400});
    EXPECT_EQ(hyphens.error, "");
    std::string cut;
    // The optional last argument receives the word that had to be cut.
    EXPECT_EQ(WrapText("abcdefghijklmnop", 60, [](std::string_view s) { return Chars(s); }, &cut),
              (std::vector<std::string>{"abcdefghij", "klmnop"}));
    EXPECT_EQ(cut, "abcdefghijklmnop");
}
