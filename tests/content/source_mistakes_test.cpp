// The mistakes in a group's texts that invitation-data build stops on and check reports,
// each made in a copy of assets/ and run through the tool as a maker runs it.
#include "scene/scene_table.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tool_run.h"
#include "tools/generate/canvas.h"
#include "tools/generate/generate.h"
#include "tools/generate/pages.h"
#include "tools/generate/source_check.h"
#include "tools/generate/text_boxes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, so a byte-order mark and CRLF line ends reach the test
// unchanged.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes in binary and truncates, so the exact bytes given, including CRLF, land in the file.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

ToolRun RunTool(const ScratchFolder& folder, const std::string& arguments) {
    // Runs the built tool from the scratch folder under a 300-second timeout. The tool path is
    // single-quoted for the shell.
    return RunCommandIn(folder, "timeout 300 '" + std::string(INVITATION_DATA_TOOL) + "' " + arguments);
}

// show.txt with one key's value replaced.
std::string WithKey(std::string show, const std::string& key, const std::string& value) {
    // A key is matched only at the start of a line, as the key followed by a space, so a key on
    // the file's first line is not found and gets appended. For example, "\nmenu.1 = X\n" with
    // value Y becomes "\nmenu.1 = Y\n", with the rest of that line replaced.
    size_t at = show.find("\n" + key + " ");
    if (at == std::string::npos) return show + "\n" + key + " = " + value + "\n";
    size_t end = show.find('\n', at + 1);
    return show.replace(at + 1, end - at - 1, key + " = " + value);
}

// One broken asset. Every entry in words must appear both in build's error output and in check's
// normal output.
struct Mistake {
    std::string name;
    std::string file;                 // relative to the assets folder
    std::string text;                 // its new contents; empty: the file is removed
    std::vector<std::string> words;   // all in the message
};

// Builds each mistake from the current show.txt text, so a replaced key changes only that line.
std::vector<Mistake> Mistakes(const std::string& show) {
    return {
        {"a character no font has", "pages/travel-2.txt", "# Getting there\n\nTake the 日本 line.\n",
         {"travel-2.txt: line 3", "日", "U+65E5", "DejaVuSansCondensed.ttf"}},
        {"an emoji in a short text", "show.txt", WithKey(show, "outro.blink", "SEE YOU 🎉"),
         {"show.txt: line", "U+1F389", "DejaVuSans-Bold.ttf"}},
        {"a tab inside a line", "pages/faq-4.txt", "# Tabs\n\nOne\ttwo.\n", {"faq-4.txt: line 3", "(U+0009)"}},
        {"a Latin-1 file", "pages/faq-2.txt", "# Caf\xE9s\n\nOpen all night.\n",
         {"faq-2.txt: line 1", "byte 6", "0xE9", "not UTF-8", "save the file as UTF-8"}},
        // Each short text against its box: these overflow theirs,
        {"a footer into the page number", "show.txt",
         WithKey(show, "party.footer", "NIGHTSHIFT 2027 · 23–25 JULI 2027 · ALTES DEPOT · 12 €"),
         {"show.txt: line", "party.footer", "page number", "pixels too many", "shorten it"}},
        {"a farewell wider than its picture", "show.txt", WithKey(show, "outro.blink", "DO ZOBACZENIA W ŁODZI!"),
         {"outro.blink", "blinking picture", "pixels too many"}},
        {"a long web address on the outro", "show.txt",
         WithKey(show, "party.web", "nightshift-2027-the-longest-party-name.party.example"),
         {"party.web", "pixels too many"}},
        {"a menu label wider than its slot", "show.txt", WithKey(show, "menu.1", "WETTBEWERBE"),
         {"menu.1", "\"WETTBEWERBE\"", "slot of the menu", "pixels too many"}},
        {"a label beside the Next arrow", "show.txt", WithKey(show, "menu.3", "VORWÄRTS"), {"menu.3", "slot"}},
        {"a name credit wider than its plate", "show.txt", WithKey(show, "credit.1.name", "Tessary the Magnificent"),
         {"credit.1.name", "name plate"}},
        // and these shrink to fit, down to their smallest size, then stop.
        {"a party name past its smallest size", "show.txt",
         WithKey(show, "party.name", "NIGHTSHIFT DEMOPARTY HARROWMERE TWENTY-SEVEN EXTENDED EDITION"),
         {"party.name", "even at its smallest size, 29 pixels", "logo"}},
        {"a title past its smallest size", "show.txt",
         WithKey(show, "title.1", "DIE GROSSEN WETTBEWERBE DER NACHTSCHICHT IM DEPOT VON HARROWMERE"),
         {"title.1", "even at its smallest size, 20 pixels"}},
        {"a credit word past its smallest size", "show.txt",
         WithKey(show, "credit.0.role", "PROGRAMMIERUNG UND ALLES ANDERE"),
         {"credit.0.role", "even at its smallest size, 13 pixels", "banner"}},
        {"a word longer than its line", "pages/compos-2.txt",
         "# Compos\n\nThe longest word\nwe know is " + std::string(80, 'w') + " and more.\n",
         {"compos-2.txt", "the word " + std::string(80, 'w') + " on line 4", "longer than its whole line",
          "hyphen"}},
        // Files the menu has no place for, and a page it misses.
        {"a ninth FAQ page", "pages/faq-9.txt", "# More\n",
         {"faq-9.txt", "no place", "faq-1 to faq-8", "party-1 to party-3"}},
        {"a fourth party page", "pages/party-4.txt", "# More\n", {"party-4.txt", "no place", "party-1 to party-3"}},
        {"a missing page", "pages/travel-2.txt", "", {"travel-2.txt", "is missing", "travel-1.txt to travel-3.txt"}},
        {"a misspelt key", "show.txt", std::string(show).replace(show.find("party.year"), 10, "party.yaer"),
         {"the key party.year is missing", "party.yaer is not one the invitation knows"}},
    };
}

}  // namespace

// Each mistake stops the build with its file, line and what to do, writes nothing,
// and check names it the same way.
TEST(SourceMistakes, BuildStopsAndCheckReports) {
    // Works on a scratch copy of the assets, so the defaults are never changed.
    ScratchFolder folder;
    const fs::path assets = folder.path / "assets";
    fs::copy(DefaultAssetsDir(), assets, fs::copy_options::recursive);
    const std::string show = ReadText(assets / "show.txt");
    for (const Mistake& mistake : Mistakes(show)) {
        SCOPED_TRACE(mistake.name);
        const fs::path file = assets / mistake.file;
        // The original contents, or the file's absence, are remembered so each mistake is undone
        // before the next. Otherwise mistakes would pile up and their messages would mix.
        const bool existed = fs::exists(file);
        const std::string original = existed ? ReadText(file) : "";
        if (mistake.text.empty())
            fs::remove(file);
        else
            WriteText(file, mistake.text);
        const fs::path out = folder.path / "out";
        const ToolRun build = RunTool(folder, "build '" + out.string() + "' --assets '" + assets.string() + "'");
        // A failed build exits with 1 and must not create the output folder.
        EXPECT_EQ(build.status, 1);
        EXPECT_FALSE(fs::exists(out));
        // check reports the same problems on standard output and also exits with 1.
        const ToolRun check = RunTool(folder, "check --assets '" + assets.string() + "'");
        EXPECT_EQ(check.status, 1);
        for (const std::string& word : mistake.words) {
            EXPECT_NE(build.err.find(word), std::string::npos) << word << " not in:\n" << build.err;
            EXPECT_NE(check.out.find(word), std::string::npos) << word << " not in:\n" << check.out;
        }
        if (existed)
            WriteText(file, original);
        else
            fs::remove(file);
    }
    // Put back as it was, with the files a maker's editor leaves and notes beside the pages,
    // the copy has nothing to report and builds.
    for (const char* kept : {"pages/.faq-1.txt.swp", "pages/faq-1.txt~", "pages/notes.md", "tour.keys"})
        WriteText(assets / kept, "kept\n");
    const ToolRun check = RunTool(folder, "check --assets '" + assets.string() + "'");
    EXPECT_EQ(check.status, 0) << check.out;
    const ToolRun build = RunTool(folder, "build '" + (folder.path / "out").string() + "' --assets '" + assets.string() + "'");
    EXPECT_EQ(build.status, 0) << build.err;
    // build names the assets folder it used on standard output.
    EXPECT_NE(build.out.find("from the assets in " + assets.string()), std::string::npos) << build.out;
}

namespace {

// FreeType's own coverage of one glyph, sized as the page picture draws it.
struct Glyph {
    // Coverage is stored row by row, width values per row, each from 0 to 1.
    int32_t width = 0, rows = 0;
    std::vector<double> coverage;
};

// Any FreeType failure, or a code point the font lacks, returns an empty glyph with rows 0, which
// the caller asserts against. The size is in 26.6 fixed point at 72 dpi, scaled per axis by the
// canvas so that it matches the drawn picture.
Glyph RenderGlyph(const char* fontFile, double size, char32_t code, const Canvas& canvas) {
    Glyph glyph;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return glyph;
    const std::string path = std::string(DEJAVU_FONT_DIR) + "/" + fontFile;
    if (FT_New_Face(library, path.c_str(), 0, &face) == 0) {
        FT_Set_Char_Size(face, std::lround(size * canvas.scaleX * 64), std::lround(size * canvas.scaleY * 64), 72, 72);
        if (FT_Get_Char_Index(face, code) != 0 && FT_Load_Char(face, code, FT_LOAD_DEFAULT) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            glyph.width = static_cast<int32_t>(bitmap.width);
            glyph.rows = static_cast<int32_t>(bitmap.rows);
            for (int32_t r = 0; r < glyph.rows; ++r)
                for (int32_t c = 0; c < glyph.width; ++c)
                    glyph.coverage.push_back(bitmap.buffer[r * bitmap.pitch + c] / 255.0);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return glyph;
}

// The best normalised correlation of the glyph with the picture's red channel at any
// place in its top `rows` rows: 1 where the picture shows exactly that glyph's shape.
double BestMatch(const RgbPicture& picture, const Glyph& glyph, int32_t rows) {
    // An empty glyph scores 0. If no window has any variance, the result stays -1.
    const int32_t n = glyph.width * glyph.rows;
    if (n == 0) return 0;
    double mean = 0;
    for (double c : glyph.coverage) mean += c;
    mean /= n;
    double glyphNorm = 0;
    for (double c : glyph.coverage) glyphNorm += (c - mean) * (c - mean);
    double best = -1;
    for (int32_t top = 0; top + glyph.rows <= std::min(rows, picture.height); ++top)
        for (int32_t left = 0; left + glyph.width <= picture.width; ++left) {
            double sum = 0, sum2 = 0, cross = 0;
            for (int32_t r = 0; r < glyph.rows; ++r)
                for (int32_t c = 0; c < glyph.width; ++c) {
                    double v = picture.rgb[(static_cast<size_t>(top + r) * picture.width + left + c) * 3];
                    sum += v;
                    sum2 += v * v;
                    // Only the glyph is centred. The window's mean cancels because the centred
                    // coverage sums to zero, so sum and sum2 are needed only for the window's
                    // variance.
                    cross += v * (glyph.coverage[r * glyph.width + c] - mean);
                }
            double variance = sum2 - sum * sum / n;
            // A flat window has no shape to compare and would divide by zero, so it is skipped.
            if (variance <= 0) continue;
            best = std::max(best, cross / std::sqrt(variance * glyphNorm));
        }
    return best;
}

}  // namespace

// Polish, German, the euro sign and dashes, in files with a byte-order mark and CRLF
// line ends: the build takes them, and the page pictures show each glyph as FreeType
// draws it, the heading as a heading.
TEST(SourceTexts, AccentsSignsAndLineEndsAreDrawnWithTheirGlyphs) {
    ScratchFolder folder;
    const fs::path assets = folder.path / "assets";
    fs::copy(DefaultAssetsDir(), assets, fs::copy_options::recursive);
    // A byte-order mark is prefixed to show.txt, as the test's heading describes.
    WriteText(assets / "show.txt", "\xEF\xBB\xBF" + ReadText(assets / "show.txt"));
    WriteText(assets / "pages/party-1.txt", "\xEF\xBB\xBF# Übergänge\r\n\r\nZażółć gęślą jaźń — 5 €\r\n");
    // The page starts with a "%" note line, so the German text is the first thing shown.
    WriteText(assets / "pages/party-2.txt", "% German\nGröße – Straße\n");
    PictureSources sources;
    std::string error;
    ASSERT_TRUE(LoadPictureSources(assets.string(), sources, error)) << error;
    FontLibraryHandle fonts = OpenFonts(DEJAVU_FONT_DIR, error);
    ASSERT_TRUE(fonts) << error;
    // The check step must find nothing in these files before the pictures are drawn.
    EXPECT_EQ(DescribeProblems(CheckSources(sources, *fonts)), "");
    std::vector<GeneratedPicture> pictures;
    ASSERT_TRUE(DrawPictures(sources, *fonts, 1, pictures, error)) << error;
    // Finds the page file's index among the page names, then the picture numbered for that text
    // page. It returns nullptr if either is absent.
    auto pageOf = [&](const std::string& name) -> const RgbPicture* {
        for (size_t k = 0; k < sources.pageNames.size(); ++k)
            if (sources.pageNames[k].ends_with("/" + name))
                for (const GeneratedPicture& picture : pictures)
                    if (picture.number == SceneNumber(SceneRole::TEXT_PAGE, static_cast<int32_t>(k)))
                        return &picture.picture;
        return nullptr;
    };
    // The canvas of the text-page panel at 512 by 512 supplies the scale, so the glyphs rendered
    // here match the size the page picture draws them at.
    const Canvas canvas = MakePanelCanvas(512, 512, FindScenePicture(SceneNumber(SceneRole::TEXT_PAGE))->placement);
    const struct {
        const char* page;
        const char* font;
        double size;
        std::u32string glyphs;
    } cases[] = {
        {"party-1.txt", "DejaVuSans-Bold.ttf", 17, U"Üä"},
        {"party-1.txt", "DejaVuSansCondensed.ttf", 12, U"żółćęśąźń—€"},
        {"party-2.txt", "DejaVuSansCondensed.ttf", 12, U"öß–"},
    };
    // Bold at 17 is the heading style and condensed at 12 is the body style. Each glyph must
    // correlate above 0.95 somewhere in the top 80 rows of its page.
    for (const auto& c : cases) {
        const RgbPicture* picture = pageOf(c.page);
        ASSERT_NE(picture, nullptr) << c.page;
        for (char32_t code : c.glyphs) {
            const Glyph glyph = RenderGlyph(c.font, c.size, code, canvas);
            ASSERT_GT(glyph.rows, 0) << static_cast<uint32_t>(code);
            EXPECT_GT(BestMatch(*picture, glyph, 80), 0.95) << c.page << " U+" << std::hex << static_cast<uint32_t>(code);
        }
    }
}

// A heading that wraps keeps its lines apart: by FreeType's own glyph extents, the
// accents of the second line stay above the descenders of the first.
TEST(SourceTexts, WrappedHeadingLinesKeepClearOfEachOther) {
    std::string error;
    FontLibraryHandle fonts = OpenFonts(DEJAVU_FONT_DIR, error);
    ASSERT_TRUE(fonts) << error;
    const TextStyle heading = {FontFace::SANS_BOLD, 17, 0.3};
    const TextStyle body = {FontFace::CONDENSED, 12, 0};
    auto measure = [&](LineRole role, std::string_view text) {
        return MeasureText(*fonts, role == LineRole::HEADING ? heading : body, text);
    };
    // The heading mixes descenders with tall accented capitals. At width 160 it wraps to two or
    // more lines, and the layout's third value is the heading's own line pitch.
    PageLayout layout = LayoutPage(ParsePage("# Jogging gegen Übergänge ÜBER ÅLAND Ĳ ǅ Ǘ\n\nText.\n"), measure,
                                   {160, 400, LinePitch(*fonts, heading)});
    ASSERT_EQ(layout.error, "");
    std::vector<const PageLine*> lines;
    for (const PageLine& line : layout.lines)
        if (line.role == LineRole::HEADING) lines.push_back(&line);
    ASSERT_GE(lines.size(), 2u);
    // Each glyph's top and bottom in screen pixels, baseline at 0, y downwards.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    ASSERT_EQ(FT_New_Face(library, (std::string(DEJAVU_FONT_DIR) + "/DejaVuSans-Bold.ttf").c_str(), 0, &face), 0);
    // 17 points at 72 dpi is 17 pixels, the heading style's size.
    FT_Set_Char_Size(face, 17 * 64, 17 * 64, 72, 72);
    // Returns the largest ascent (top) or descent (bottom) over the text's glyphs in pixels, from
    // 26.6 metrics. Glyphs that fail to load are skipped, and the result is never below 0.
    auto extent = [&](const std::string& text, bool top) {
        double most = 0;
        for (char32_t code : DecodeUtf8(text)) {
            if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) continue;
            const FT_Glyph_Metrics& m = face->glyph->metrics;
            most = top ? std::max(most, m.horiBearingY / 64.0) : std::max(most, (m.height - m.horiBearingY) / 64.0);
        }
        return most;
    };
    for (size_t k = 1; k < lines.size(); ++k) {
        // With y running down, this is the top of line k's tallest glyph minus the bottom of line
        // k-1's deepest glyph. A negative value would mean they overlap.
        const double gap = (lines[k]->baseline - extent(lines[k]->text, true)) -
                           (lines[k - 1]->baseline + extent(lines[k - 1]->text, false));
        EXPECT_GE(gap, 0) << lines[k - 1]->text << " / " << lines[k]->text;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

// What shrinks fits its box at a size between its own and its smallest; what does
// not shrink keeps its size; past the smallest size the overflow is what is left.
TEST(SourceTexts, ShortTextsShrinkDownToTheirSmallestSizeOnly) {
    std::string error;
    FontLibraryHandle fonts = OpenFonts(DEJAVU_FONT_DIR, error);
    ASSERT_TRUE(fonts) << error;
    const struct {
        std::string key, text;
        bool shrinks, fits;
    } cases[] = {
        {"party.name", "NIGHT", false, true},
        {"party.name", "NIGHTSHIFT XXL", true, true},
        {"party.name", "NIGHTSHIFT DEMOPARTY HARROWMERE TWENTY-SEVEN EXTENDED", true, false},
        {"title.2", "GETTING THERE BY TRAM", true, true},
        {"credit.0.role", "PROGRAMMING", true, true},
        {"credit.0.role", "PROGRAMMIERUNG UND ALLES ANDERE", true, false},
        {"menu.0", "PARTY", false, true},
        {"menu.0", "WETTBEWERBE", false, false},
    };
    for (const auto& c : cases) {
        // Each case gives only its own key, together with one credit name.
        ShowTexts texts = {{c.key, c.text}, {"credit.0.name", "Dornwick"}};
        const TextBox* box = FindTextBox(c.key);
        ASSERT_NE(box, nullptr) << c.key;
        // fit.style.size below the box's size means the text shrank. overflow 0 means it fits, and
        // room is the width it had to fit.
        const FittedText fit = FitShortText(*fonts, texts, c.key);
        EXPECT_EQ(fit.style.size < box->style.size, c.shrinks) << c.text;
        EXPECT_GE(fit.style.size, box->smallest) << c.text;
        EXPECT_EQ(fit.overflow == 0, c.fits) << c.text;
        if (c.fits) {
            // A fitted text may exceed its room by at most one unit.
            EXPECT_LE(MeasureText(*fonts, fit.style, c.text), fit.room + 1) << c.text;
        }
    }
}

// The web page's keys: each missing one named by invitation-data page, which writes nothing
// then; a language that is no tag; without a description one made from the others.
TEST(SourceMistakes, ThePageNamesItsMissingKeys) {
    ScratchFolder folder;
    const fs::path assets = folder.path / "assets";
    fs::copy(DefaultAssetsDir(), assets, fs::copy_options::recursive);
    const std::string show = ReadText(assets / "show.txt");
    // Removes the key's whole line, including its newline. The line is found as in WithKey, so the
    // key must be present past the first line.
    auto without = [&](const std::string& key) {
        size_t at = show.find("\n" + key + " ");
        return std::string(show).erase(at + 1, show.find('\n', at + 1) - at);
    };
    struct Case {
        std::string name, show;
        // The show text is a full replacement for show.txt, taken each time from the untouched
        // original, so cases do not accumulate.
        std::vector<std::string> words;   // in the message; none: it writes the page
    };
    const Case cases[] = {
        {"no group", without("party.group"), {"show.txt", "the key party.group", "is missing", "web page needs it"}},
        {"no dates", without("party.dates"), {"the key party.dates", "is missing"}},
        {"no place", without("party.place"), {"the key party.place", "is missing"}},
        {"an empty language", WithKey(show, "page.language", ""), {"show.txt: line", "page.language", "is empty"}},
        {"a language that is no tag", WithKey(show, "page.language", "English"), {"English", "not a language tag"}},
        {"a language with a region", WithKey(show, "page.language", "sr-Latn-RS"), {}},
        {"no description", without("page.description"), {}},
    };
    const fs::path out = folder.path / "page.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(assets / "show.txt", c.show);
        // The old page.json is removed first, so its existence afterwards reflects this run alone.
        fs::remove(out);
        const ToolRun page = RunTool(folder, "page '" + out.string() + "' --assets '" + assets.string() + "'");
        EXPECT_EQ(page.status, c.words.empty() ? 0 : 1) << page.err;
        EXPECT_EQ(fs::exists(out), c.words.empty());
        for (const std::string& word : c.words)
            EXPECT_NE(page.err.find(word), std::string::npos) << word << "\n" << page.err;
        // The pictures need none of them: build goes on without.
        if (c.name == "no group") {
            const ToolRun build = RunTool(folder, "build '" + (folder.path / "data").string() + "' --assets '" +
                                                      assets.string() + "'");
            EXPECT_EQ(build.status, 0) << build.err;
        }
    }
    // The last case, without a description, succeeds and leaves page.json. The description is made
    // from the group, the party name, the dates and the place.
    EXPECT_NE(ReadText(out).find("\"description\": \"Mirvald invites you to NIGHTSHIFT 2027: 23–25 July 2027, "
                                 "Old Tram Depot, Depot Lane 7, Harrowmere.\""),
              std::string::npos)
        << ReadText(out);
}
