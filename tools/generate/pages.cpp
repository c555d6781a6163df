// Reading the page markup and laying the pages out in lines.
#include "tools/generate/pages.h"

#include "tools/common/source_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

// Vertical rhythm of a page: the advance from the last baseline of one block to
// the first of the next, in screen pixels, by the kinds of the two.
constexpr double HEADING_ASCENT = 20;       // to a heading at the top of the page
// Both first-line ascents count from the top of the text area, since the running baseline starts
// at 0.
constexpr double FIRST_ASCENT = 12;         // to any other first line
constexpr double AFTER_HEADING = 27;
constexpr double BEFORE_HEADING = 32;
constexpr double BEFORE_SUBHEADING = 26;
constexpr double AFTER_SUBHEADING = 17;
// Example: two paragraphs sit PAGE_LINE_PITCH + 7 apart, baseline to baseline.
constexpr double PARAGRAPH_GAP = 7;         // added to the pitch between other blocks
constexpr double BULLET_INDENT = 12;
// Term room is never less than this; a list with a wider term gets that term's width plus
// TERM_GAP.
constexpr double TERM_COLUMN = 50;          // the least room for the terms of a list
constexpr double TERM_GAP = 6;

bool StartsWith(std::string_view s, std::string_view prefix) {
    // substr clamps to the string's length, so a string shorter than the prefix just compares
    // unequal.
    return s.substr(0, prefix.size()) == prefix;
}

// Byte length of the UTF-8 character starting at `at`.
size_t CharLength(std::string_view s, size_t at) {
    auto byte = static_cast<unsigned char>(s[at]);
    // Length comes from the lead byte's high bits, e.g. 0xC3 gives 2 and 0xE2 gives 3; a
    // continuation or invalid byte counts as 1, and the result never runs past the end, so
    // stepping by it always moves forward.
    size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 1;
    return std::min(length, s.size() - at);
}

bool IsListItem(PageBlockKind kind) { return kind == PageBlockKind::BULLET || kind == PageBlockKind::TERM; }

// The checks run in order of precedence: after a heading the gap is AFTER_HEADING even before a
// subheading. Example: two bullets with no blank line between them are one PAGE_LINE_PITCH apart;
// with a blank line, or a bullet followed by a term, the paragraph gap is added.
double AdvanceBetween(const PageBlock* previous, const PageBlock& next, bool blankBetween) {
    if (!previous) return next.kind == PageBlockKind::HEADING ? HEADING_ASCENT : FIRST_ASCENT;
    if (previous->kind == PageBlockKind::HEADING) return AFTER_HEADING;
    if (next.kind == PageBlockKind::HEADING) return BEFORE_HEADING;
    if (next.kind == PageBlockKind::SUBHEADING) return BEFORE_SUBHEADING;
    if (previous->kind == PageBlockKind::SUBHEADING) return AFTER_SUBHEADING;
    if (previous->kind == next.kind && IsListItem(next.kind) && !blankBetween) return PAGE_LINE_PITCH;
    return PAGE_LINE_PITCH + PARAGRAPH_GAP;
}

}  // namespace

std::vector<PageBlock> ParsePage(std::string_view text) {
    std::vector<PageBlock> blocks;
    // What an unmarked line continues: nothing, a paragraph, or (indented only) a bullet.
    enum class Open { NOTHING, PARAGRAPH, BULLET } open = Open::NOTHING;
    int lineNumber = 0;
    while (!text.empty()) {
        std::string_view raw = TakeLine(text, lineNumber);
        std::string_view line = Trim(raw);
        bool indented = !raw.empty() && (raw.front() == ' ' || raw.front() == '\t');
        // Comment lines leave `open` as it is, so a paragraph continues across them.
        if (StartsWith(line, "%")) continue;
        if (line.empty()) {
            // A run of blank lines becomes one GAP, and none is made before the first block.
            if (!blocks.empty() && blocks.back().kind != PageBlockKind::GAP)
                blocks.push_back({PageBlockKind::GAP, "", "", lineNumber});
            open = Open::NOTHING;
            continue;
        }
        if (StartsWith(line, "## ")) {
            blocks.push_back({PageBlockKind::SUBHEADING, std::string(Trim(line.substr(3))), "", lineNumber});
            open = Open::NOTHING;
        } else if (StartsWith(line, "# ")) {
            blocks.push_back({PageBlockKind::HEADING, std::string(Trim(line.substr(2))), "", lineNumber});
            open = Open::NOTHING;
        } else if (StartsWith(line, "- ")) {
            blocks.push_back({PageBlockKind::BULLET, std::string(Trim(line.substr(2))), "", lineNumber});
            open = Open::BULLET;
        } else if (size_t split = line.find(" :: "); split != std::string_view::npos) {
            blocks.push_back({PageBlockKind::TERM, std::string(Trim(line.substr(0, split))),
                              std::string(Trim(line.substr(split + 4))), lineNumber});
            open = Open::NOTHING;
        } else if (open == Open::PARAGRAPH || (open == Open::BULLET && indented)) {
            blocks.back().text += ' ';
            // The join records where the continued text starts in the block's text and its source
            // line, for SourceLineAt.
            blocks.back().joins.push_back({blocks.back().text.size(), lineNumber});
            blocks.back().text += line;
        } else {
            blocks.push_back({PageBlockKind::PARAGRAPH, std::string(line), "", lineNumber});
            open = Open::PARAGRAPH;
        }
    }
    while (!blocks.empty() && blocks.back().kind == PageBlockKind::GAP) blocks.pop_back();
    return blocks;
}

int SourceLineAt(const PageBlock& block, size_t offset) {
    int line = block.sourceLine;
    for (const auto& [start, number] : block.joins)
        if (start <= offset) line = number;
    return line;
}

namespace {

constexpr std::string_view SENTENCE_END = ".,;:!?)]}";

}  // namespace

std::string_view AddressPart(std::string_view word) {
    while (!word.empty() && SENTENCE_END.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
    return word;
}

std::string_view WithoutHangingPunctuation(std::string_view line) {
    size_t space = line.rfind(' ');
    std::string_view last = line.substr(space == std::string_view::npos ? 0 : space + 1);
    // Only an address hangs its trailing punctuation: "see a@b." is measured as "see a@b", while
    // ordinary words keep theirs.
    if (!IsAddress(last)) return line;
    return line.substr(0, line.size() - (last.size() - AddressPart(last).size()));
}

// A word counts as an address if it has '@' or a dot between a letter or digit and a letter, e.g.
// "a.b"; "3.5" fails on the digit after the dot, and "end." has no dot left after stripping.
bool IsAddress(std::string_view word) {
    word = AddressPart(word);
    if (word.find('@') != std::string_view::npos) return true;
    auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
    auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 1; i + 1 < word.size(); ++i)
        if (word[i] == '.' && alnum(word[i - 1]) && alpha(word[i + 1])) return true;
    return false;
}

// Greedy wrap: each word joins the current line while the line still fits, measured without
// hanging punctuation; otherwise the line is closed and the word starts the next one.
std::vector<std::string> WrapText(std::string_view text, double width,
                                  const std::function<double(std::string_view)>& measure, std::string* cutWord) {
    std::vector<std::string> lines;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) lines.push_back(current);
        current.clear();
    };
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at >= text.size()) break;
        size_t end = text.find(' ', at);
        std::string_view word = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end;
        std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
        if (measure(WithoutHangingPunctuation(candidate)) <= width) {
            current = candidate;
            continue;
        }
        flush();
        // A word wider than the whole line is cut where it no longer fits, after
        // its last dot, hyphen, slash or at sign that fits if it has one.
        while (!IsAddress(word) && measure(word) > width) {
            size_t cut = 0;
            // Finds the longest prefix of whole UTF-8 characters that fits the width.
            while (cut < word.size()) {
                size_t next = cut + CharLength(word, cut);
                if (measure(word.substr(0, next)) > width) break;
                cut = next;
            }
            // A joint at the first character is ignored, so a piece is never just that one
            // character.
            size_t joint = word.substr(0, cut).find_last_of(".-/@");
            if (joint != std::string_view::npos && joint > 0)
                cut = joint + 1;
            else if (cutWord && cutWord->empty())
                *cutWord = std::string(word);
            // Each piece takes at least one character, so the loop ends even when one character is
            // wider than the line.
            if (cut == 0) cut = CharLength(word, 0);
            lines.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        // The remainder, which fits or is an address, starts the next line and may take more
        // words.
        current = std::string(word);
    }
    flush();
    return lines;
}

PageLayout LayoutPage(const std::vector<PageBlock>& blocks, const MeasureLine& measure, const PageMetrics& metrics) {
    PageLayout layout;
    double y = 0;   // baseline of the last line placed
    int firstOver = 0;
    std::string tooWide;
    // Wraps a block's text into its room and places the lines one pitch apart,
    // the first at `first`.
    auto place = [&](LineRole role, std::string_view text, double x, double room, double first, bool bullet,
                     const PageBlock& block) {
        // Offsets map to joined source lines only when `text` is the block's own text; a term's
        // value falls back to the block's line.
        auto sourceLine = [&](std::string_view word) {
            size_t at = text.find(word);
            return std::to_string(text.data() == block.text.data() && at != std::string_view::npos
                                      ? SourceLineAt(block, at)
                                      : block.sourceLine);
        };
        auto width = [&](std::string_view s) { return std::to_string(static_cast<int>(std::ceil(measure(role, s)))); };
        bool firstLine = true;
        std::string cutWord;
        for (std::string& line :
             WrapText(text, room, [&](std::string_view s) { return measure(role, s); }, &cutWord)) {
            const std::string_view fitted = WithoutHangingPunctuation(line);
            // Only the first problem on a page is kept; a line still too wide after wrapping can
            // only be an uncut address.
            if (tooWide.empty() && measure(role, fitted) > room)
                tooWide = "the address " + std::string(fitted) + " on line " + sourceLine(fitted) + " is " +
                          width(fitted) + " pixels wide, its line has room for " +
                          std::to_string(static_cast<int>(room)) +
                          "; reword the line or write the address where it has more room";
            // Lines after the first move down one pitch, the heading's own pitch for headings.
            y = firstLine ? first : y + (role == LineRole::HEADING ? metrics.headingPitch : PAGE_LINE_PITCH);
            layout.lines.push_back({role, std::move(line), x, y, bullet && firstLine});
            firstLine = false;
        }
        if (tooWide.empty() && !cutWord.empty())
            tooWide = "the word " + cutWord + " on line " + sourceLine(cutWord) + " is " + width(cutWord) +
                      " pixels wide, longer than its whole line (" + std::to_string(static_cast<int>(room)) +
                      " pixels); break it with a hyphen or a space, or shorten it";
    };
    const PageBlock* previous = nullptr;
    bool blankBetween = false;
    double termColumn = TERM_COLUMN;
    for (size_t i = 0; i < blocks.size(); ++i) {
        const PageBlock& block = blocks[i];
        // A gap places nothing; it marks the next block as following a blank line, which ends a
        // list and starts a new term column.
        if (block.kind == PageBlockKind::GAP) {
            blankBetween = true;
            continue;
        }
        double first = y + AdvanceBetween(previous, block, blankBetween);
        switch (block.kind) {
        case PageBlockKind::HEADING:
            place(LineRole::HEADING, block.text, 0, metrics.width, first, false, block);
            break;
        case PageBlockKind::SUBHEADING:
            place(LineRole::SUBHEADING, block.text, 0, metrics.width, first, false, block);
            break;
        case PageBlockKind::PARAGRAPH:
            place(LineRole::BODY, block.text, 0, metrics.width, first, false, block);
            break;
        case PageBlockKind::BULLET:
            place(LineRole::BULLET, block.text, BULLET_INDENT, metrics.width - BULLET_INDENT, first, true, block);
            break;
        case PageBlockKind::TERM: {
            // The first term of a list sets the value column for all of them.
            if (!previous || previous->kind != PageBlockKind::TERM || blankBetween) {
                termColumn = TERM_COLUMN;
                // The scan stops at the first non-term, a gap included, matching the test above.
                for (size_t j = i; j < blocks.size() && blocks[j].kind == PageBlockKind::TERM; ++j)
                    termColumn = std::max(termColumn, measure(LineRole::TERM, blocks[j].text) + TERM_GAP);
            }
            // Term and value share the first baseline; y afterwards is the value's last baseline.
            place(LineRole::TERM, block.text, 0, termColumn - TERM_GAP, first, false, block);
            place(LineRole::VALUE, block.value, termColumn, metrics.width - termColumn, first, false, block);
            break;
        }
        case PageBlockKind::GAP: break;
        }
        previous = &block;
        blankBetween = false;
        // Records the source line of the first block whose last line falls below the page; 0 means
        // none so far.
        if (y > metrics.height && firstOver == 0) firstOver = block.sourceLine;
    }
    layout.bottom = y;
    // A width problem is reported in preference to running off the page.
    if (!tooWide.empty())
        layout.error = tooWide;
    else if (firstOver)
        layout.error = "the text from line " + std::to_string(firstOver) + " on runs " +
                       std::to_string(static_cast<int>(std::ceil(y - metrics.height))) +
                       " pixels past the bottom of the page; shorten the page";
    return layout;
}
