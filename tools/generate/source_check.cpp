// Checking the group's texts before the build draws them.
#include "tools/generate/source_check.h"

#include "show/menu.h"
#include "tools/common/source_text.h"
#include "tools/generate/text_boxes.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// At least four upper-case hex digits after "U+": 0xE9 gives "U+00E9", 0x1F600 gives "U+1F600".
std::string CodePoint(char32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// One to four bytes by the code point's range, each continuation byte holding six bits: U+00E9 is
// below 0x800, so it gives 0xC0 | (0xE9 >> 6) = 0xC3, then 0x80 | (0xE9 & 0x3F) = 0xA9.
std::string Utf8Of(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// The first character of `text` the face lacks, named with its code point; one
// problem per line is enough to send the maker to it.
void CheckCharacters(std::string_view text, FontLibrary& fonts, FontFace face, const std::string& file, int line,
                     std::vector<SourceProblem>& problems) {
    for (char32_t code : DecodeUtf8(text)) {
        if (FaceHasCharacter(fonts, face, code)) continue;
        // A tab or a lone carriage return inside a line is no letter, and drawn as a box too.
        const std::string shown = code < 0x20 ? "" : Utf8Of(code) + " ";
        // A control character is named by its code point alone: a tab gives "the character
        // (U+0009)", a missing é gives "the character é (U+00E9)".
        problems.push_back({file, line,
                            "the character " + shown + "(" + CodePoint(code) + ") is not in the font " +
                                FaceFileName(face) + " it is drawn with, and would show as an empty box; " +
                                "write it another way or leave it out"});
        return;
    }
}

// IsUtf8 fills line, column and byte only on failure, the only path that reads them; callers skip
// the character and layout checks when this returns false.
bool CheckEncoding(std::string_view text, const std::string& file, std::vector<SourceProblem>& problems) {
    int line = 0, column = 0;
    unsigned char byte = 0;
    if (IsUtf8(text, &line, &column, &byte)) return true;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    problems.push_back({file, line,
                        "byte " + std::to_string(column) + " of the line (" + hex +
                            ") is not UTF-8; save the file as UTF-8 (an editor's \"save with encoding\")"});
    return false;
}

// Rounds up to a whole pixel, with a tiny slack so a whole number plus rounding error is not
// pushed one higher: 12.3 gives "13", 12.0000000001 gives "12".
std::string Pixels(double pixels) {
    return std::to_string(static_cast<int>(std::ceil(pixels - 1e-9)));
}

// Each short text against its box: what shrinks may shrink to its smallest size, no further.
void CheckShortText(const PictureSources& sources, FontLibrary& fonts, const std::string& key, int line,
                    std::vector<SourceProblem>& problems) {
    const TextBox* box = FindTextBox(key);
    const FittedText fit = FitShortText(fonts, sources.texts, key);
    // An overflow of zero or less means the text fits its box, and nothing is reported.
    if (fit.overflow <= 0) return;
    // A box whose smallest size is below its style's size can shrink its text; only then does the
    // message name that smallest size.
    const bool shrinks = box->smallest < box->style.size;
    problems.push_back(
        {sources.showName, line,
         key + " \"" + Text(sources.texts, key) + "\" is " + Pixels(fit.width) + " pixels wide" +
             (shrinks ? " even at its smallest size, " + Pixels(box->smallest) + " pixels" : "") + "; its place, " +
             box->where + ", has room for " + std::to_string(static_cast<int>(fit.room)) + ": " + Pixels(fit.overflow) +
             " pixels too many; shorten it"});
}

// The faces of a page's lines, told apart the way ParsePage tells its blocks apart.
void CheckPageCharacters(std::string_view page, FontLibrary& fonts, const std::string& file,
                         std::vector<SourceProblem>& problems) {
    int lineNumber = 0;
    while (!page.empty()) {
        std::string_view line = Trim(TakeLine(page, lineNumber));
        if (line.empty() || line.front() == '%') continue;
        auto check = [&](std::string_view text, LineRole role) {
            CheckCharacters(text, fonts, PageStyle(role).face, file, lineNumber, problems);
        };
        // Each marker is matched with its space, so "##x" or "#x" is checked as body text; the
        // marker is cut off first, so only the drawn words are tested.
        if (line.substr(0, 3) == "## ") {
            check(line.substr(3), LineRole::SUBHEADING);
        } else if (line.substr(0, 2) == "# ") {
            check(line.substr(2), LineRole::HEADING);
        } else if (size_t split = line.find(" :: "); line.substr(0, 2) != "- " && split != std::string_view::npos) {
            size_t before = problems.size();
            check(line.substr(0, split), LineRole::TERM);
            // The value is checked only when the term passed, keeping one problem per line as
            // CheckCharacters does per text.
            if (problems.size() == before) check(line.substr(split + 4), LineRole::VALUE);
        } else {
            check(line, LineRole::BODY);
        }
    }
}

// Names a maker's editor leaves beside a file: hidden ones, backups and swap files.
bool IsEditorsFile(const std::string& name) {
    auto endsWith = [&](std::string_view end) {
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    // The empty check comes first so front() is never read on an empty name; "notes.txt~",
    // ".notes.txt" and "notes.swp" are all skipped.
    return name.empty() || name.front() == '.' || name.front() == '#' || endsWith("~") || endsWith(".swp") ||
           endsWith(".swo") || endsWith(".bak") || endsWith(".orig");
}

std::string EntryPages() {
    std::string out;
    for (size_t e = 0; e < MENU_ENTRIES.size(); ++e) {
        const MenuEntry& entry = MENU_ENTRIES[e];
        // Entries are joined with ", " and a last " and "; an entry whose lastPage is 0 has one
        // page, otherwise its pages run to lastPage + 1. Entries "a" with lastPage 0 and "b" with
        // lastPage 2 give "a-1 and b-1 to b-3".
        out += std::string(e == 0 ? "" : e + 1 == MENU_ENTRIES.size() ? " and " : ", ") + entry.pageFiles + "-1" +
               (entry.lastPage > 0 ? std::string(" to ") + entry.pageFiles + "-" + std::to_string(entry.lastPage + 1)
                                   : "");
    }
    return out;
}

// Every page the menu shows is there, and every page file has a place in the menu.
void CheckPageFiles(const PictureSources& sources, std::vector<SourceProblem>& problems) {
    const std::filesystem::path folder = std::filesystem::path(sources.assetsDir) / "pages";
    std::error_code code;
    std::filesystem::directory_iterator listing(folder, code);
    if (code) {
        problems.push_back({folder.string(), 0, "cannot be read (" + code.message() + "); it holds the pages " +
                                                    EntryPages() + " (.txt)"});
        return;
    }
    // Every name but an editor's is recorded, .txt or not, for the missing-page check below; only
    // .txt names must have a place in the menu.
    std::set<std::string> present;
    for (const auto& item : listing) {
        const std::string name = item.path().filename().string();
        if (IsEditorsFile(name)) continue;
        present.insert(name);
        if (item.path().extension() != ".txt") continue;   // notes kept beside the pages
        bool placed = false;
        // Names are compared exactly, so "Party-1.txt" beside an expected "party-1.txt" is
        // reported both as having no place and, below, as missing.
        for (int32_t k = 0; k < TEXT_PAGE_COUNT; ++k) placed = placed || PageSourceName(k) == name;
        if (!placed)
            problems.push_back({item.path().string(), 0,
                                "the menu has no place for this page: its entries have the pages " + EntryPages() +
                                    " (.txt); rename the file to one of them or move it out of pages/"});
    }
    for (int32_t k = 0; k < TEXT_PAGE_COUNT; ++k) {
        int32_t entry = 0, page = 0;
        // FindTextPage gives the page's menu entry and its page within it; only the entry is used,
        // to name the file's expected range.
        FindTextPage(k, entry, page);
        if (present.count(PageSourceName(k)) == 0)
            problems.push_back({(folder / PageSourceName(k)).string(), 0,
                                std::string("is missing: the entry ") + MENU_ENTRIES[entry].pageFiles + " has " +
                                    std::to_string(MENU_ENTRIES[entry].lastPage + 1) + " pages, " +
                                    MENU_ENTRIES[entry].pageFiles + "-1.txt to " + MENU_ENTRIES[entry].pageFiles +
                                    "-" + std::to_string(MENU_ENTRIES[entry].lastPage + 1) + ".txt; add it"});
    }
}

// A BCP 47 tag as browsers and search engines read it: a language of 2 or 3 letters (the
// grammar's longer ones are reserved or unused, and "English" would pass for one), then
// subtags of 1 to 8 letters or digits ("en", "de-AT", "sr-Latn-RS", "es-419").
bool IsLanguageTag(std::string_view tag) {
    auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    size_t at = 0;
    bool first = true;
    while (true) {
        // Subtags are split at each '-'; an empty one, as in "en-", "-en" or "en--US", fails, as
        // does an empty tag. The first must be 2 or 3 letters, later ones 1 to 8 letters or
        // digits: "es-419" passes, "English" fails at 7 letters.
        size_t end = tag.find('-', at);
        std::string_view part = tag.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (part.empty() || part.size() > (first ? 3 : 8) || (first && part.size() < 2)) return false;
        for (char c : part)
            if (!isAlpha(c) && (first || !isDigit(c))) return false;
        if (end == std::string_view::npos) return true;
        at = end + 1;
        first = false;
    }
}

}  // namespace

std::string DescribeProblem(const SourceProblem& problem) {
    return problem.file + ": " + (problem.line > 0 ? "line " + std::to_string(problem.line) + ": " : "") +
           problem.message;
}

std::string DescribeProblems(const std::vector<SourceProblem>& problems) {
    std::string out;
    // Problems are separated by newlines, none after the last; no problems give an empty string.
    for (const SourceProblem& problem : problems) out += (out.empty() ? "" : "\n") + DescribeProblem(problem);
    return out;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    // Only one mark at the very start is removed; text without one comes back unchanged.
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK) text.remove_prefix(BYTE_ORDER_MARK.size());
    return text;
}

bool IsUtf8(std::string_view text, int* line, int* column, unsigned char* byte) {
    int lineNumber = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        // extra is the count of continuation bytes the lead announces; 4 marks a byte that can
        // lead nothing (0x80 to 0xC1, C0 and C1 starting only overlong forms, and 0xF5 to 0xFF),
        // which fails at once.
        size_t extra = lead < 0x80 ? 0 : lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2
                                       : lead >= 0xF0 && lead <= 0xF4 ? 3 : 4;
        // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
        unsigned char low = 0x80, high = 0xBF;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
        // bad stays text.size() while the sequence is sound; any fault is reported at the lead
        // byte i, even when a later byte is the wrong one, and a sequence cut off by the end of
        // the text fails the same way.
        size_t bad = extra == 4 ? i : text.size();
        for (size_t k = 1; extra < 4 && k <= extra && bad == text.size(); ++k) {
            if (i + k >= text.size()) {
                bad = i;
                break;
            }
            auto next = static_cast<unsigned char>(text[i + k]);
            // Only the second byte has the narrowed range; later ones need 0x80 to 0xBF. E0 80 80
            // fails, since E0's second byte must be at least 0xA0.
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) bad = i;
        }
        if (bad != text.size()) {
            *line = lineNumber;
            *column = static_cast<int>(bad - lineStart) + 1;
            *byte = static_cast<unsigned char>(text[bad]);
            return false;
        }
        if (lead == '\n') {
            ++lineNumber;
            lineStart = i + 1;
        }
        i += extra + 1;
    }
    return true;
}

std::vector<SourceProblem> CheckShowSources(const PictureSources& sources, FontLibrary& fonts) {
    std::vector<SourceProblem> problems;
    // When show.txt is not UTF-8 its required keys are not checked, but unknown keys and the page
    // files still are.
    if (CheckEncoding(sources.show, sources.showName, problems))
        for (const std::string& key : RequiredShowKeys()) {
            auto line = sources.keyLines.find(key);
            if (line == sources.keyLines.end()) {
                problems.push_back({sources.showName, 0, "the key " + key + " is missing; add a line \"" + key +
                                                             " = ...\" (assets/show.txt has one of each)"});
                continue;
            }
            // A key's characters are checked before its fit, and its fit only when its characters
            // passed, so each key gets at most one of these problems.
            const size_t before = problems.size();
            CheckCharacters(Text(sources.texts, key), fonts, FindTextBox(key)->style.face, sources.showName,
                            line->second, problems);
            if (problems.size() == before) CheckShortText(sources, fonts, key, line->second, problems);
        }
    // A key the invitation does not know is a misspelt one: its text would be shown nowhere.
    for (const auto& [key, line] : sources.keyLines)
        if (!FindShowKey(key))
            problems.push_back({sources.showName, line,
                                "the key " + key + " is not one the invitation knows, and its text would be shown "
                                "nowhere; check its spelling against docs/content.md's list of keys"});
    CheckPageFiles(sources, problems);
    return problems;
}

void CheckPageSource(const PictureSources& sources, FontLibrary& fonts, int32_t textPage,
                     std::vector<SourceProblem>& problems) {
    // A negative page number wraps to a large size_t and, like an empty page, is skipped without a
    // problem.
    const size_t k = static_cast<size_t>(textPage);
    if (k >= sources.pages.size() || sources.pages[k].empty()) return;
    // Encoding, characters, then layout, each only when the one before added nothing, so a page
    // gets one kind of problem at a time.
    if (!CheckEncoding(sources.pages[k], sources.pageNames[k], problems)) return;
    const size_t before = problems.size();
    CheckPageCharacters(sources.pages[k], fonts, sources.pageNames[k], problems);
    if (problems.size() > before) return;
    // Laid out as drawn: a word or an address too long for its line, a page past its bottom.
    const PageLayout layout = LayOutTextPage(sources, textPage, fonts);
    if (!layout.error.empty()) problems.push_back({sources.pageNames[k], 0, layout.error});
}

std::vector<SourceProblem> CheckSources(const PictureSources& sources, FontLibrary& fonts) {
    std::vector<SourceProblem> problems = CheckShowSources(sources, fonts);
    // Show problems come first, then each page's in page order.
    for (size_t k = 0; k < sources.pages.size(); ++k) CheckPageSource(sources, fonts, static_cast<int32_t>(k), problems);
    return problems;
}

std::vector<SourceProblem> CheckPageKeys(const PictureSources& sources) {
    std::vector<SourceProblem> problems;
    for (const std::string& key : PageShowKeys(true)) {
        auto line = sources.keyLines.find(key);
        if (line == sources.keyLines.end() || Text(sources.texts, key).empty())
            problems.push_back({sources.showName, line == sources.keyLines.end() ? 0 : line->second,
                                "the key " + key + " (" + FindShowKey(key)->where + ") is " +
                                    (line == sources.keyLines.end() ? "missing" : "empty") +
                                    "; the web page needs it: add a line \"" + key +
                                    " = ...\" (assets/show.txt has one of each)"});
    }
    const std::string language = Text(sources.texts, "page.language");
    // The language is optional: an empty one is not checked. at() finds its line when keyLines and
    // texts come from the same parse, since a non-empty text means the key was read.
    if (!language.empty() && !IsLanguageTag(language))
        problems.push_back({sources.showName, sources.keyLines.at("page.language"),
                            "page.language \"" + language + "\" is not a language tag; write one such as en, "
                            "de, fr-CA or pt-BR (BCP 47)"});
    return problems;
}
