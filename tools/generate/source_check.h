// The mistakes in a group's texts that a viewer would see, found before anything is drawn.
#pragma once

#include "tools/generate/pictures.h"

#include <string>
#include <string_view>
#include <vector>

// One mistake: where it is and what to do about it.
struct SourceProblem {
    std::string file;
    int line = 0;          // 1-based; 0 when it concerns the whole file
    std::string message;   // ends with what to do
};

// "FILE: line N: message".
std::string DescribeProblem(const SourceProblem& problem);
// Each problem on a line of its own.
std::string DescribeProblems(const std::vector<SourceProblem>& problems);

// The text without a UTF-8 byte-order mark at its start.
std::string_view WithoutByteOrderMark(std::string_view text);

// Where UTF-8 text first goes wrong: false, with the 1-based line, the byte's place in
// that line and the byte, when it is not UTF-8 (overlong forms and surrogates included).
bool IsUtf8(std::string_view text, int* line, int* column, unsigned char* byte);

// Every mistake of the sources that the drawing would show wrong or not at all.
std::vector<SourceProblem> CheckSources(const PictureSources& sources, FontLibrary& fonts);
// Its two halves, for a check of what one save touched: show.txt and the page files'
// names and presence, then one text page (its encoding, characters and layout, which
// may depend on show.txt), its mistakes added to `problems`.
std::vector<SourceProblem> CheckShowSources(const PictureSources& sources, FontLibrary& fonts);
void CheckPageSource(const PictureSources& sources, FontLibrary& fonts, int32_t textPage,
                     std::vector<SourceProblem>& problems);
// What the web page needs on top: its keys of show.txt, each named when missing, and a
// language tag that is one.
std::vector<SourceProblem> CheckPageKeys(const PictureSources& sources);
