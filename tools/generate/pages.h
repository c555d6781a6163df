// The text pages: a light markup read from UTF-8 text, laid out in lines.
//
//   # Heading            the page's title
//   ## Subheading        a bold line in the accent colour
//   - item               a bullet, wrapped with a hanging indent; an indented
//                        line below continues it
//   Term :: value        a bold term with its value beside it; the values of
//                        a list of terms share one column
//   anything else        running text; unindented lines join until a blank
//                        line or another kind of line
//   % comment            ignored
//
// Body lines stand at one pitch; the gaps between blocks depend only on the
// kinds of block they separate. A web or mail address is never broken.
#pragma once

#include <functional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

enum class PageBlockKind { HEADING, SUBHEADING, PARAGRAPH, BULLET, TERM, GAP };

struct PageBlock {
    PageBlockKind kind;
    std::string text;    // the term for TERM
    std::string value;   // TERM only
    int sourceLine;      // 1-based, for messages
    // Where each further source line joined into `text` starts in it, and its line.
    std::vector<std::pair<size_t, int>> joins = {};
};

// The source line of the character at `offset` in a block's text.
int SourceLineAt(const PageBlock& block, size_t offset);

std::vector<PageBlock> ParsePage(std::string_view text);

enum class LineRole { HEADING, SUBHEADING, BODY, BULLET, TERM, VALUE };

struct PageLine {
    LineRole role;
    std::string text;
    double x;          // screen pixels from the left edge of the text column
    double baseline;   // screen pixels from the top of the text column
    bool bulletMark;   // the first line of a bullet carries the mark
};

// Width of a line of text in a role, in screen pixels.
using MeasureLine = std::function<double(LineRole role, std::string_view text)>;

// Baseline to baseline within a paragraph or a list, in screen pixels.
constexpr double PAGE_LINE_PITCH = 15;

struct PageMetrics {
    double width;    // of the text column
    double height;   // room from the top of the column to the last baseline
    // Baseline to baseline of a heading's lines when it wraps: its larger letters,
    // accents and descenders included, need more than the body's pitch.
    double headingPitch = PAGE_LINE_PITCH;
};

struct PageLayout {
    std::vector<PageLine> lines;
    double bottom = 0;    // baseline of the last line
    std::string error;    // empty when the page fits and every address has a line of its own room
};

PageLayout LayoutPage(const std::vector<PageBlock>& blocks, const MeasureLine& measure, const PageMetrics& metrics);

// A web or mail address (an at sign, or a dot between a letter or digit and a
// letter): never cut. Sentence punctuation after it (". , ; : ! ?" and closing
// brackets) is not part of it.
bool IsAddress(std::string_view word);
// The word without the sentence's punctuation after it.
std::string_view AddressPart(std::string_view word);

// A line without the punctuation that ends the sentence after an address at its
// end: that punctuation may hang past the line's end, into the column's margin.
std::string_view WithoutHangingPunctuation(std::string_view line);

// Greedy word wrap of running text into lines no wider than `width`. A word too
// long for a line of its own is cut, after its last dot, hyphen, slash or at
// sign that fits; an address is not, and stands alone on a line too wide. A word
// that had to be cut elsewhere (in the middle of its letters) is named in
// `cutWord`, when given, the first one only.
std::vector<std::string> WrapText(std::string_view text, double width,
                                  const std::function<double(std::string_view)>& measure,
                                  std::string* cutWord = nullptr);
