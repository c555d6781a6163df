// The data folder that "invitation-data build" writes from assets/.
#include "tests/content/built_data.h"
#include "tests/support/failed_comparison.h"

#include "image/bmp.h"
#include "panel/panel.h"
#include "scene/scene_table.h"
#include "show/outro.h"
#include "tools/check/check.h"
#include "tools/generate/generate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes; a path that cannot be opened yields an empty vector rather
// than an error.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// FNV-1a over every file's name and bytes, in name order.
uint64_t HashFolder(const std::string& dir, size_t& files) {
    // Paths are sorted because directory_iterator gives no fixed order; mixing in each file name
    // as well as its bytes means a renamed or swapped file changes the hash, not only changed
    // contents.
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(dir)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    // The count goes back to the caller so the test can check the number of files apart from the
    // hash.
    files = paths.size();
    // These are the FNV-1a 64-bit offset basis and prime; each byte is XORed in before the
    // multiply.
    uint64_t hash = 1469598103934665603ull;
    auto add = [&hash](uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
    for (const fs::path& path : paths) {
        for (char c : path.filename().string()) add(static_cast<uint8_t>(c));
        for (uint8_t b : ReadBytes(path)) add(b);
    }
    return hash;
}

// n > 0 rules out zero and negatives; n & (n - 1) clears the lowest set bit, so it is zero only
// with a single bit set: 8 & 7 is 0, while 12 & 11 is 8.
bool IsPowerOfTwo(int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// ASSERT_FALSE returns from the enclosing function on failure, so this stops a test only when used
// directly in a TEST body; the do/while(0) makes it one statement that takes a semicolon. An empty
// BuiltDataDir() means there is no data, and BuiltDataError() is printed as the reason.
#define REQUIRE_DATA()                                                      \
    do {                                                                    \
        ASSERT_FALSE(BuiltDataDir().empty()) << BuiltDataError();           \
    } while (0)

}  // namespace

// Builds a second folder from the same assets at scale 1 and compares it with the built one
// through a hash over names and contents, so any difference in drawing, encoding or naming between
// runs shows as a hash mismatch.
TEST(DataFolder, TwoBuildsAreByteIdentical) {
    REQUIRE_DATA();
    std::string again = TemporaryDir("again");
    std::string error;
    ASSERT_TRUE(BuildDataFolder(DefaultAssetsDir(), again, 1, error)) << error;
    size_t firstFiles = 0, secondFiles = 0;
    uint64_t first = HashFolder(BuiltDataDir(), firstFiles), second = HashFolder(again, secondFiles);
    fs::remove_all(again);
    // The folder holds one file per scene picture plus exactly one more; an extra or missing file
    // fails here even when the hashes agree.
    EXPECT_EQ(firstFiles, static_cast<size_t>(SCENE_PICTURE_COUNT + 1));
    EXPECT_EQ(secondFiles, firstFiles);
    EXPECT_EQ(first, second);
}

TEST(DataFolder, AMissingFontNamesThePackageThatHoldsIt) {
    // Only some faces present, as on a system with fonts-dejavu-core but not -extra.
    struct Case {
        std::vector<std::string> present;
        std::string expectedEnd;
    };
    const Case cases[] = {
        {{}, "/DejaVuSans.ttf (Debian package fonts-dejavu-core)"},
        {{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}, "/DejaVuSansCondensed.ttf (Debian package fonts-dejavu-extra)"},
    };
    // The process id keeps concurrent test processes from sharing one folder.
    fs::path dir = fs::temp_directory_path() / ("fonts-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        // The folder is cleared at the start of every case, so the symlinks from the previous case
        // are gone before the next set is made.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Symlinks point at the installed faces, so each present face is a real font file and
        // nothing is copied.
        for (const std::string& name : c.present) fs::create_symlink(fs::path(DEJAVU_FONT_DIR) / name, dir / name);
        std::string error;
        // The returned handle is tested as a boolean; false means opening failed and error was
        // filled.
        EXPECT_FALSE(OpenFonts(dir.string(), error));
        // ends_with checks only the tail, so the message may begin with any prefix, such as the
        // folder's path.
        EXPECT_TRUE(error.ends_with(c.expectedEnd)) << error;
    }
    fs::remove_all(dir);
}

// Redraws every picture in memory from the same sources and fonts and checks that each file in the
// built folder decodes to exactly those pixels, while tallying which BMP header and pixel formats
// the folder uses.
TEST(DataFolder, EveryPictureLoadsAsTheGeneratorDrewIt) {
    REQUIRE_DATA();
    PictureSources sources;
    std::string error;
    ASSERT_TRUE(LoadPictureSources(DefaultAssetsDir(), sources, error)) << error;
    FontLibraryHandle fonts = OpenFonts(DEJAVU_FONT_DIR, error);
    ASSERT_TRUE(fonts) << error;
    std::vector<GeneratedPicture> pictures;
    ASSERT_TRUE(DrawPictures(sources, *fonts, 1, pictures, error)) << error;
    ASSERT_EQ(pictures.size(), static_cast<size_t>(SCENE_PICTURE_COUNT));

    // For example, 8 bits with compression 1 becomes 81 and 24 bits uncompressed becomes 240; the
    // header size keeps 12-byte and 40-byte files apart.
    std::map<std::pair<uint32_t, uint32_t>, int> kinds;   // (header size, bits x 10 + compression)
    for (size_t i = 0; i < pictures.size(); ++i) {
        const GeneratedPicture& meant = pictures[i];
        SCOPED_TRACE(meant.fileName);
        // The pictures come back in SCENE_PICTURES order, so index i must match both the number
        // and the file name.
        EXPECT_EQ(meant.number, SCENE_PICTURES[i].number);
        EXPECT_EQ(meant.fileName, SceneFileName(SCENE_PICTURES[i].path));
        // Both sides must be powers of two: 512 x 256 passes, 640 x 480 does not.
        EXPECT_TRUE(IsPowerOfTwo(meant.picture.width) && IsPowerOfTwo(meant.picture.height));
        std::string path = BuiltDataDir() + "/" + meant.fileName;
        // The header is read from the raw file, so the file's own kind is known whatever
        // LoadBmpImage turns it into.
        BmpFacts facts = ReadBmpFacts(ReadBytes(path));
        ++kinds[{facts.headerSize, facts.bitsPerPixel * 10u + facts.compression}];

        RgbImage* image = LoadBmpImage(path.c_str());
        ASSERT_NE(image, nullptr);
        std::vector<uint8_t> loaded;   // rows back to top first
        // row is the bytes in one decoded row, three per pixel with no padding; walking r down
        // from the last row reverses the stored order so that loaded is top first, like the drawn
        // picture.
        size_t row = static_cast<size_t>(image->width) * 3;
        for (int32_t r = image->height - 1; r >= 0; --r)
            loaded.insert(loaded.end(), image->pixels + r * row, image->pixels + (r + 1) * row);
        EXPECT_EQ(image->width, meant.picture.width);
        EXPECT_EQ(image->height, meant.picture.height);
        // The whole byte vectors are compared, so a size mismatch also shows as a difference.
        bool same = loaded == meant.picture.rgb;
        // On a difference, SaveFailedComparison is given both images with their sizes, and its
        // returned text is added to the failure message.
        if (!same)
            ADD_FAILURE() << "pixels differ (actual: loaded, expected: as drawn); "
                          << SaveFailedComparison("data-" + meant.fileName, {loaded.data(), image->width, image->height},
                                                  {meant.picture.rgb.data(), meant.picture.width, meant.picture.height});
        FreeRgbImage(image);
    }
    // Mostly 24-bit with the 40-byte header, and every other kind the loader reads.
    auto count = [&kinds](uint32_t header, uint32_t bits, uint32_t compression) {
        return kinds[std::make_pair(header, bits * 10 + compression)];
    };
    // This uses integer division: with 21 pictures the half is 10, so at least 11 must be 24-bit
    // with the 40-byte header.
    EXPECT_GT(count(40, 24, 0), SCENE_PICTURE_COUNT / 2);
    EXPECT_GE(count(40, 8, 0), 1);
    EXPECT_GE(count(40, 8, 1), 1);
    EXPECT_GE(count(40, 4, 0), 1);
    EXPECT_GE(count(12, 8, 0), 1);
}

namespace {

// The picture averaged over blocks of `factor` x `factor` texels.
std::vector<double> Reduced(const RgbImage& image, int32_t factor) {
    // Integer division drops the texels past the last whole block: a width of 10 with factor 4
    // gives 2 blocks, and the loop bounds skip columns 8 and 9.
    const int32_t width = image.width / factor, height = image.height / factor;
    std::vector<double> out(static_cast<size_t>(width) * height * 3, 0.0);
    // Each texel adds its value divided by factor squared, so each cell ends as its block's mean;
    // with factor 4, each of sixteen texels adds one sixteenth.
    for (int32_t r = 0; r < height * factor; ++r)
        for (int32_t c = 0; c < width * factor; ++c)
            for (int k = 0; k < 3; ++k)
                out[(static_cast<size_t>(r / factor) * width + c / factor) * 3 + k] +=
                    image.pixels[(static_cast<size_t>(r) * image.width + c) * 3 + k] / double(factor * factor);
    return out;
}

// Returns the mean absolute difference per channel value, taken over a's length; b must be at
// least as long as a.
double MeanDifference(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / a.size();
}

// A folder of black pictures `factor` times the sides of the built ones: the
// check judges sizes, not what is drawn.
std::string EnlargedFolder(int32_t factor) {
    const std::string dir = TemporaryDir("enlarged-" + std::to_string(factor));
    fs::create_directories(dir);
    for (const ScenePicture& scene : SCENE_PICTURES) {
        const std::string name = SceneFileName(scene.path);
        // Only the header of each built picture is read; its height goes through abs because a BMP
        // height may be negative for top-down rows.
        const BmpFacts facts = ReadBmpFacts(ReadBytes(BuiltDataDir() + "/" + name));
        RgbPicture large{facts.width * factor, std::abs(facts.height) * factor, {}};
        large.rgb.assign(static_cast<size_t>(large.width) * large.height * 3, 0);
        std::string error;
        // Each picture is written as 24-bit whatever kind the built one was, since only its sides
        // matter here.
        std::vector<uint8_t> bytes = EncodeBmp(large, BmpKind::RGB24, error);
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return dir;
}

}  // namespace

// Builds at scale 2 and checks that each picture's sides double while its header, bit depth and
// compression stay. It then compares scale 1 averaged in 4 x 4 blocks with scale 2 averaged in 8 x
// 8 blocks, which cover the same part of the picture: a picture 256 wide gives 64 blocks across
// either way.
TEST(DataFolder, AtScaleTwoEachPictureHasTwiceTheSidesAndTheSameComposition) {
    REQUIRE_DATA();
    const std::string scaled = TemporaryDir("scale-2");
    std::string error;
    ASSERT_TRUE(BuildDataFolder(DefaultAssetsDir(), scaled, 2, error)) << error;
    double folderMean = 0, folderBlocks = 0;
    for (const ScenePicture& scene : SCENE_PICTURES) {
        SCOPED_TRACE(scene.path);
        const std::string name = SceneFileName(scene.path);
        const BmpFacts at1 = ReadBmpFacts(ReadBytes(BuiltDataDir() + "/" + name));
        const BmpFacts at2 = ReadBmpFacts(ReadBytes(scaled + "/" + name));
        EXPECT_EQ(at2.width, 2 * at1.width);
        EXPECT_EQ(at2.height, 2 * at1.height);
        EXPECT_EQ(at2.headerSize, at1.headerSize);
        EXPECT_EQ(at2.bitsPerPixel, at1.bitsPerPixel);
        EXPECT_EQ(at2.compression, at1.compression);
        RgbImage* small = LoadBmpImage((BuiltDataDir() + "/" + name).c_str());
        RgbImage* large = LoadBmpImage((scaled + "/" + name).c_str());
        ASSERT_TRUE(small && large);
        // Averaged over blocks of 4 x 4 texels of scale 1, the glyphs' own
        // shapes (hinted at each size) wash out; what stays is where things stand.
        const std::vector<double> blocks = Reduced(*small, 4);
        const double difference = MeanDifference(Reduced(*large, 8), blocks);
        // Each picture may differ by up to 8 levels per channel on average; the folder-wide mean
        // below is weighted by block count, so large pictures weigh more.
        EXPECT_LE(difference, 8.0);
        folderMean += difference * blocks.size();
        folderBlocks += blocks.size();
        FreeRgbImage(small);
        FreeRgbImage(large);
    }
    // Today 0.44 levels; words set with the advances hinted at the larger size drift to about 1.
    EXPECT_LE(folderMean / folderBlocks, 0.7);
    // The module is the same at every scale; only the pictures are enlarged.
    EXPECT_EQ(ReadBytes(scaled + "/phatfunk.mod"), ReadBytes(BuiltDataDir() + "/phatfunk.mod"));
    EXPECT_EQ(FolderPictureScale(scaled), 2);
    fs::remove_all(scaled);
}

// Scale 2 is covered by a real build above; here enlarged folders from 3 up to MAX_PICTURE_SCALE
// must be recognised, and CheckPicture must find no problem in any picture at its folder's scale.
TEST(DataFolder, CheckRecognisesTheScaleAndJudgesThePicturesThere) {
    REQUIRE_DATA();
    EXPECT_EQ(FolderPictureScale(BuiltDataDir()), 1);
    for (int32_t scale = 3; scale <= MAX_PICTURE_SCALE; ++scale) {
        SCOPED_TRACE(scale);
        const std::string dir = EnlargedFolder(scale);
        EXPECT_EQ(FolderPictureScale(dir), scale);
        // Sides of 3 x a power of two are what scale 3 means, no fault of the picture.
        for (const ScenePicture& scene : SCENE_PICTURES)
            EXPECT_EQ(CheckPicture(scene, dir, scale).problems, std::vector<std::string>{}) << scene.path;
        // A picture of another scale among them does not change the folder's.
        fs::copy_file(BuiltDataDir() + "/scr1.bmp", dir + "/scr1.bmp", fs::copy_options::overwrite_existing);
        EXPECT_EQ(FolderPictureScale(dir), scale);
        fs::remove_all(dir);
    }
}

// For each picture except the backdrops and the pointer mask, every texel brighter than 8 in some
// channel is mapped through its panel's window onto the screen. It counts as stray if it falls
// outside the window, off screen, or, on a text page, at or right of x 508.
TEST(DataFolder, LitTexelsShowOnScreenAndPagesKeepClearOfTheMenu) {
    REQUIRE_DATA();
    for (const ScenePicture& scene : SCENE_PICTURES) {
        const int32_t n = scene.number;
        const SceneRole role = scene.role;
        // The opaque backdrop and the mask.
        if (role == SceneRole::BACKDROP_LEFT || role == SceneRole::BACKDROP_RIGHT || role == SceneRole::POINTER_MASK)
            continue;
        SCOPED_TRACE(scene.path);
        RgbImage* image = LoadBmpImage((BuiltDataDir() + "/" + SceneFileName(scene.path)).c_str());
        ASSERT_NE(image, nullptr);
        // The result is dereferenced without a check, so every picture reaching here must have a
        // panel placement.
        const PanelPlacement& p = *FindPanelPlacement(n);
        const ScreenCorners screen = PlacementOnScreen(p);
        // Moved as they are drawn.
        bool slides = role == SceneRole::POINTER || role == SceneRole::CREDIT_WORD || role == SceneRole::CREDIT_NAME;
        int stray = 0;
        for (int32_t r = 0; r < image->height; ++r)
            for (int32_t c = 0; c < image->width; ++c) {
                const uint8_t* t = &image->pixels[(static_cast<size_t>(r) * image->width + c) * 3];
                if (std::max({t[0], t[1], t[2]}) <= 8) continue;
                // u and v are texel centres in 0..1 texture coordinates, and s and w the position
                // within the panel's window. With uStart 0.25 and uEnd 0.75, a texel centred at u
                // 0.5 gives s 0.5 and lands midway between screen.left and screen.right.
                double u = (c + 0.5) / image->width, v = (r + 0.5) / image->height;
                double s = (u - p.uStart) / (p.uEnd - p.uStart), w = (v - p.vStart) / (p.vEnd - p.vStart);
                double x = screen.left + s * (screen.right - screen.left);
                double y = screen.top + w * (screen.bottom - screen.top);
                bool inWindow = s >= 0 && s <= 1 && w >= 0 && w <= 1;
                // Sliding pictures skip only the on-screen test, since their drawn position moves;
                // they must still lie inside the window.
                bool onScreen = slides || (x >= 0 && x <= SCREEN_WIDTH && y >= 0 && y <= SCREEN_HEIGHT);
                // Page text ends left of the menu labels at screen pixel 508.
                bool clearOfMenu = role != SceneRole::TEXT_PAGE || x < 508;
                if (!(inWindow && onScreen && clearOfMenu)) ++stray;
            }
        EXPECT_EQ(stray, 0);
        FreeRgbImage(image);
    }
}

// Works on a copy of the assets. Each case overwrites one file, expects the build to fail with a
// message containing the given text, then restores the file so that each later case fails only for
// its own reason.
TEST(DataFolder, BadSourcesStopTheBuildWithTheReason) {
    std::string assets = TemporaryDir("assets");
    fs::copy(DefaultAssetsDir(), assets, fs::copy_options::recursive);
    auto rewrite = [&](const std::string& file, const std::string& text) {
        std::ofstream(assets + "/" + file, std::ios::binary | std::ios::trunc) << text;
    };
    std::string show;
    std::string error;
    ASSERT_TRUE(ReadTextFile(assets + "/show.txt", show, error));
    std::string longPage = "# Too long\n";
    // Forty numbered lines, each followed by an empty line, make a page of more than eighty lines.
    for (int i = 0; i < 40; ++i) longPage += "Line " + std::to_string(i) + "\n\n";
    std::string noYear = show;
    // Erases the ten characters of the key name at its first occurrence and leaves the rest of
    // that line; show.txt must contain party.year, or find returns npos and erase throws.
    noYear.erase(noYear.find("party.year"), 10);

    const struct {
        std::string file, text, message;
    } cases[] = {
        {"pages/faq-3.txt", longPage, "faq-3.txt: the text from line"},
        {"show.txt", noYear, "key party.year is missing"},
        {"show.txt", show + "\njust words\n", "expected key = value"},
        {"music/phatfunk.txt", "orders 00\n", "score"},
        {"music/samples.txt", "01 gong\n", "kinds are"},
    };
    std::string out = TemporaryDir("bad-out");
    for (const auto& c : cases) {
        std::string original;
        ASSERT_TRUE(ReadTextFile(assets + "/" + c.file, original, error));
        rewrite(c.file, c.text);
        error.clear();
        EXPECT_FALSE(BuildDataFolder(assets, out, 1, error)) << c.file;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        rewrite(c.file, original);
    }
    error.clear();
    // An assets folder that does not exist must also fail, with show.txt named in the error.
    EXPECT_FALSE(BuildDataFolder(assets + "/nowhere", out, 1, error));
    EXPECT_NE(error.find("show.txt"), std::string::npos) << error;
    // Checked after all the failed builds, so none of them may have created out.
    EXPECT_FALSE(fs::exists(out));   // nothing is written before everything is made
    fs::remove_all(assets);
}

// Seen as the outro moves them, every ms of the credit stages: no lit point of a
// name falls on a lit point of its word while both are visible.
TEST(DataFolder, CreditNamesNeverCoverTheirWords) {
    REQUIRE_DATA();
    // Where a picture lights the screen with its panel at rest, at a quarter of full ink or more.
    auto litAtRest = [](int32_t panel) {
        // One byte per screen pixel, 1 where lit; it stays all zero if the panel has no scene
        // picture or the picture does not load.
        std::vector<uint8_t> lit(SCREEN_WIDTH * SCREEN_HEIGHT, 0);
        const ScenePicture* scene = FindScenePicture(panel);
        RgbImage* image = scene ? LoadBmpImage((BuiltDataDir() + "/" + SceneFileName(scene->path)).c_str()) : nullptr;
        if (!image) return lit;
        const PanelPlacement& p = *FindPanelPlacement(panel);
        for (int32_t y = 0; y < SCREEN_HEIGHT; ++y)
            for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
                PlacementPoint at = PlacementAtPixel(p, x, y);
                // PlacementAtPixel gives s and t within the panel; points outside [0, 1) are not
                // part of the picture at rest.
                if (at.s < 0 || at.s >= 1 || at.t < 0 || at.t >= 1) continue;
                // s and t map back into the panel's texture range and then to a truncated texel
                // index: with uStart 0.5, uEnd 1 and s 0.5 on a picture 512 wide, c is 384.
                auto c = static_cast<int32_t>((p.uStart + at.s * (p.uEnd - p.uStart)) * image->width);
                auto r = static_cast<int32_t>((p.vStart + at.t * (p.vEnd - p.vStart)) * image->height);
                const uint8_t* t = &image->pixels[(static_cast<size_t>(r) * image->width + c) * 3];
                // 64 of 255 is the quarter of full ink.
                lit[y * SCREEN_WIDTH + x] = std::max({t[0], t[1], t[2]}) >= 64;
            }
        FreeRgbImage(image);
        return lit;
    };
    for (int32_t stage = 0; stage < OUTRO_CREDIT_STAGES; ++stage) {
        std::vector<uint8_t> word = litAtRest(CREDIT_WIDE_PANEL + stage), name = litAtRest(CREDIT_NAME_PANEL + stage);
        // The minimum counts keep empty masks from passing: a picture that failed to load would
        // give no lit pixels and so no overlap.
        ASSERT_GT(std::count(word.begin(), word.end(), 1), 1000) << "stage " << stage;
        ASSERT_GT(std::count(name.begin(), name.end(), 1), 300) << "stage " << stage;
        int worst = 0, worstT = 0;
        // Each stage spans 2000 ms, sampled once per ms.
        for (int32_t t = stage * 2000; t < stage * 2000 + 2000; ++t) {
            OutroCredits credits = OutroCreditsAt(t);
            if (credits.brightness < 0.05f) continue;
            // Screen pixels per unit of shift: 320 across, 240 up.
            auto wordShift = static_cast<int32_t>(std::lround(credits.offset * 320.0));
            auto nameRise = static_cast<int32_t>(std::lround(credits.offset * 240.0));
            int covered = 0;
            for (int32_t y = 0; y < SCREEN_HEIGHT; ++y)
                for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
                    int32_t sy = y - nameRise, wx = x - wordShift;
                    if (name[y * SCREEN_WIDTH + x] && sy >= 0 && sy < SCREEN_HEIGHT && wx >= 0 && wx < SCREEN_WIDTH &&
                        word[sy * SCREEN_WIDTH + wx])
                        ++covered;
                }
            // Only the worst instant is kept, with its time, for the failure message.
            if (covered > worst) {
                worst = covered;
                worstT = t;
            }
        }
        EXPECT_EQ(worst, 0) << "credit " << stage << ": " << worst << " pixels of the name on its word at t " << worstT;
    }
}
