// An assets folder with a group's own music and pictures: the module copied as it
// is, the music's shape reported as the show plays it, the pictures decoded, scaled
// and seen in the show; what the show cannot use refused.
#include "tests/content/built_data.h"
#include "tests/music/tiny_formats.h"

#include "image/bmp.h"
#include "platform/key_codes.h"
#include "scene/scene_table.h"
#include "show/intro.h"
#include "tools/capture/headless_run.h"
#include "tools/check/music_shape.h"
#include "tools/generate/generate.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Public module test data lives under INVITATION_TESTDATA; the real-module test skips when it is
// absent.
const std::string TESTDATA_MODS = std::string(INVITATION_TESTDATA) + "/mods";

// Reads the whole file; an unreadable path gives an empty vector.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Any existing file is truncated before writing, so rewriting a file in a reused folder leaves no
// tail of older bytes.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
}

// A copy of assets/ whose music/ holds only the given files.
using NamedFiles = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// The folder is removed before copying, so a name reused across cases starts from a fresh copy of
// the assets; music/ is then replaced as a whole, so no default music remains beside the given
// files.
std::string AssetsWithMusic(const std::string& name, const NamedFiles& files) {
    std::string assets = TemporaryDir(name);
    fs::remove_all(assets);
    fs::copy(DefaultAssetsDir(), assets, fs::copy_options::recursive);
    fs::remove_all(assets + "/music");
    fs::create_directories(assets + "/music");
    for (const auto& [file, bytes] : files) WriteBytes(assets + "/music/" + file, bytes);
    return assets;
}

std::vector<uint8_t> ScoreFile(const std::string& name) { return ReadBytes(DefaultAssetsDir() + "/music/" + name); }

// The pattern count is one more than the highest order entry, so orders {0, 1} give 2 patterns;
// orders must not be empty, since the result of max_element is dereferenced.
TinySong Song(std::vector<uint8_t> orders, int32_t rows, std::vector<TinyFlowCell> cells = {}) {
    TinySong song;
    song.orders = orders;
    song.patterns = 1 + *std::max_element(orders.begin(), orders.end());
    song.rows = rows;
    song.cells = cells;
    return song;
}

}  // namespace

// Each case gives music/ only its listed files; the build must fail with the given text and leave
// no output folder. The cases cover songs that never leave their first order, first orders too
// short for the logo pieces, a module beside the score, two modules, and an empty module file.
TEST(OwnMusic, ModulesTheShowCannotFollowAreRefusedAndNothingIsWritten) {
    const struct {
        const char* name;
        NamedFiles files;
        const char* message;
    } cases[] = {
        {"one order", {{"song.xm", BuildTinyXm(Song({0}, 32))}}, "never reaches its second order"},
        {"a jump back into the first order",
         {{"song.s3m", BuildTinyS3m(Song({0, 1}, 64, {{0, 20, 0, TinyFlow::JUMP, 0}}))}},
         "never reaches its second order"},
        {"a first order of 8 rows", {{"song.it", BuildTinyIt(Song({0, 1}, 8))}},
         "before the logo pieces balken1.bmp (row 10), font2.bmp (row 12)"},
        {"a pattern break at row 12",
         {{"song.xm", BuildTinyXm(Song({0, 1}, 32, {{0, 12, 1, TinyFlow::BREAK, 0}}))}},
         "ends at 1.56 s, at row 12, before the logo pieces balken2.bmp (row 14), font1.bmp (row 16)"},
        {"a module and the score",
         {{"song.xm", BuildTinyXm(Song({0, 1}, 32))}, {"phatfunk.txt", ScoreFile("phatfunk.txt")},
          {"samples.txt", ScoreFile("samples.txt")}},
         "both a module of your own (song.xm) and the score"},
        {"two modules", {{"a.xm", BuildTinyXm(Song({0, 1}, 32))}, {"b.it", BuildTinyIt(Song({0, 1}, 32))}},
         "2 modules (a.xm, b.it...)"},
        {"no module file", {{"song.mod", {}}}, "song.mod: cannot be read (it is empty)"},
    };
    const std::string out = TemporaryDir("refused-out");
    for (const auto& c : cases) {
        const std::string assets = AssetsWithMusic("refused", c.files);
        std::string error;
        std::vector<std::string> notes;
        EXPECT_FALSE(BuildDataFolder(assets, out, 1, error, nullptr, &notes)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(fs::exists(out)) << c.name << ": nothing is written";
        fs::remove_all(assets);
    }
}

TEST(OwnMusic, AModuleOfYourOwnIsCopiedAsItIsAndItsShapeReported) {
    // Rows 0-16 and the second order: the last piece is seen for one row (0.12 s).
    const std::vector<uint8_t> module = BuildTinyXm(Song({0, 1}, 17));
    // The mixed-case name must come back in the notes as given.
    const std::string assets = AssetsWithMusic("short", {{"Song.XM", module}});
    const std::string out = TemporaryDir("short-out");
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(BuildDataFolder(assets, out, 1, error, nullptr, &notes)) << error;
    // The file at the module path must equal the given module byte for byte.
    EXPECT_EQ(ReadBytes(out + "/" + SceneFileName(MUSIC_MODULE_PATH)), module);
    const std::vector<std::string> expected = {
        "music: your own module music/Song.XM, copied as it is",
        "music: the intro lasts 2.04 s (the first order)",
        "music: logo piece kopf.bmp (row 4) appears at 0.48 s",
        "music: logo piece font1.bmp (row 16) appears at 1.92 s",
        "music: the menu begins at 2.04 s",
        "warning: music: the logo piece font1.bmp is seen for 0.12 s only, before the menu",
        "warning: music: the logo piece balken2.bmp is seen for 0.36 s only",
    };
    // The notes are joined into one string so that each expected line can be found as a substring,
    // in any order.
    std::string all;
    for (const std::string& note : notes) all += note + "\n";
    for (const std::string& line : expected) EXPECT_NE(all.find(line), std::string::npos) << line << " in:\n" << all;
    // kopf.bmp at row 4 stays on screen long enough that no warning is expected for it.
    EXPECT_EQ(all.find("warning: music: the logo piece kopf.bmp"), std::string::npos) << all;
    fs::remove_all(out);
    fs::remove_all(assets);
}

// A real module as the group's music: the same bytes from two builds, and the
// shape report's instants where the capture's frames show them.
TEST(OwnMusic, ARealModuleReportsWhatTheCaptureShows) {
    const fs::path source = TESTDATA_MODS + "/cv_tech.mod";
    if (!fs::exists(source)) GTEST_SKIP() << source << " is not there: the public test data is absent";
    const std::vector<uint8_t> module = ReadBytes(source);
    const std::string assets = AssetsWithMusic("real", {{"cv_tech.mod", module}});
    // The two builds are compared file by file, with the names taken from the first folder.
    const std::string first = TemporaryDir("real-1"), second = TemporaryDir("real-2");
    std::string error;
    ASSERT_TRUE(BuildDataFolder(assets, first, 1, error)) << error;
    ASSERT_TRUE(BuildDataFolder(assets, second, 1, error)) << error;
    for (const auto& entry : fs::directory_iterator(first))
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(fs::path(second) / entry.path().filename()))
            << entry.path().filename();
    EXPECT_EQ(ReadBytes(first + "/" + SceneFileName(MUSIC_MODULE_PATH)), module);

    // TraceMusicShape works on the module's bytes as chars; its intro length and piece times are
    // the figures the capture is checked against.
    const MusicShape shape = TraceMusicShape(std::vector<char>(module.begin(), module.end()));
    ASSERT_TRUE(shape.reachesSecondOrder);
    // The capture's frames: the first showing each piece, the last of the intro.
    HeadlessRunOptions options;
    options.dataFolder = first;
    options.readPixels = false;
    // Escape is queued half a second after the traced intro end, so the run goes through the whole
    // intro before ending.
    options.keys = {{shape.introSeconds * 1000 + 500, VK_ESCAPE, true}};
    // -1 marks a piece not yet seen; each slot gets the time of the first intro frame whose row
    // reaches that piece's row.
    std::vector<double> pieceShown(INTRO_LOGO_STEPS.size(), -1);
    double lastIntroFrame = -1;
    options.onFrame = [&](const HeadlessFrame& frame) {
        if (frame.status.phase != ShowPhase::INTRO) return;
        lastIntroFrame = frame.milliseconds;
        // Frames at or past INTRO_END_ORDER still update lastIntroFrame but no longer mark pieces.
        if (frame.status.order >= INTRO_END_ORDER) return;
        for (size_t i = 0; i < INTRO_LOGO_STEPS.size(); ++i)
            if (pieceShown[i] < 0 && frame.status.row >= INTRO_LOGO_STEPS[i].row) pieceShown[i] = frame.milliseconds;
    };
    ASSERT_EQ(RunHeadlessShow(options), HEADLESS_SHOW_ENDED);
    // The tolerance is one frame: at 50 fps, 20 ms.
    const double frameMs = 1000.0 / options.fps;
    // pieceShown is indexed by the shape's piece index, so the traced pieces must come in the same
    // order as INTRO_LOGO_STEPS.
    for (size_t i = 0; i < shape.pieces.size(); ++i)
        EXPECT_NEAR(pieceShown[i], shape.pieces[i].seconds * 1000, frameMs) << shape.pieces[i].file;
    EXPECT_NEAR(lastIntroFrame, shape.introSeconds * 1000, frameMs);
    fs::remove_all(first);
    fs::remove_all(second);
    fs::remove_all(assets);
}

namespace {

// A PNG of one colour with one alpha, written by libpng.
std::vector<uint8_t> SolidPng(int32_t width, int32_t height, std::array<uint8_t, 4> rgba) {
    png_image image;
    // The libpng simplified API needs a zeroed png_image with its version set before use.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels;
    // width * height copies of the four RGBA bytes, rows top first.
    for (int32_t i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    png_alloc_size_t size = 0;
    // The first write, with a null buffer, only reports the size needed; the second writes into a
    // buffer of that size and sets size to the bytes written.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::vector<uint8_t> bytes(size);
    png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(), 0, nullptr);
    bytes.resize(size);
    return bytes;
}

// A 24-bit BMP with the fifth version's 124-byte header, as editors save by
// default: `inside` where (x, y from the top) is in the rectangle, else `outside`.
std::vector<uint8_t> Bmp124(int32_t width, int32_t height, std::array<int32_t, 4> rect, std::array<uint8_t, 3> inside,
                            std::array<uint8_t, 3> outside) {
    // Rows are padded to a multiple of four bytes: width 5 takes 15 bytes and is stored in 16,
    // while width 1024 needs no padding.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> b(14 + 124, 0);
    auto put = [&b](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    // The fields are little-endian: file size at 2, pixel data offset at 10, header size at 14,
    // width at 18, height at 22, planes at 26 and bits per pixel at 28; the compression field
    // stays zero, which means uncompressed.
    put(2, 14 + 124 + stride * height);
    put(10, 14 + 124);
    put(14, 124);
    put(18, static_cast<uint32_t>(width));
    // A positive height means rows are stored bottom first.
    put(22, static_cast<uint32_t>(height));
    b[26] = 1;
    b[28] = 24;
    put(14 + 56, 0x73524742);   // sRGB
    // Rows go from height - 1 down to 0, so the bottom row is written first while row still counts
    // from the top. rect is {left, top, right, bottom} with right and bottom excluded: {0, 0, 614,
    // 102} colours x 0 to 613 and y 0 to 101.
    for (int32_t row = height - 1; row >= 0; --row) {
        for (int32_t x = 0; x < width; ++x) {
            const bool in = x >= rect[0] && x < rect[2] && row >= rect[1] && row < rect[3];
            const std::array<uint8_t, 3>& c = in ? inside : outside;
            // BMP stores each pixel as blue, green, red.
            b.push_back(c[2]);
            b.push_back(c[1]);
            b.push_back(c[0]);
        }
        for (uint32_t pad = static_cast<uint32_t>(width) * 3; pad < stride; ++pad) b.push_back(0);
    }
    return b;
}

// Truncates to size bytes; the refusal test uses it to make a PNG that ends partway.
std::vector<uint8_t> CutShort(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

// Unlike the music helper, this keeps pictures/ and adds the given files beside what is there.
std::string AssetsWithPictures(const std::string& name, const NamedFiles& files) {
    std::string assets = TemporaryDir(name);
    fs::remove_all(assets);
    fs::copy(DefaultAssetsDir(), assets, fs::copy_options::recursive);
    fs::create_directories(assets + "/pictures");
    for (const auto& [file, bytes] : files) WriteBytes(assets + "/pictures/" + file, bytes);
    return assets;
}

// The picture as the program reads it, rows from the top.
std::vector<uint8_t> ReadPicture(const std::string& path, int32_t* width, int32_t* height, std::vector<uint8_t>* file) {
    *file = ReadBytes(path);
    RgbImage* image = nullptr;
    std::vector<uint8_t> rgb;
    // On a decode failure the empty vector is returned and width and height are left untouched.
    if (DecodeBmp(*file, &image) != BmpStatus::OK) return rgb;
    *width = image->width;
    *height = image->height;
    // Decoded rows are bottom first; walking y down reverses them so the result is top first.
    for (int32_t y = image->height - 1; y >= 0; --y)
        rgb.insert(rgb.end(), image->pixels + static_cast<size_t>(y) * image->width * 3,
                   image->pixels + static_cast<size_t>(y + 1) * image->width * 3);
    FreeRgbImage(image);
    return rgb;
}

}  // namespace

// kopf (512 x 512, the clock on the right) as a half-transparent PNG; balken2
// (1024 x 1024, the upper bar) as a BMP with a 124-byte header, green where the
// show draws it (x 0-614, y 0-102 from the top) and red elsewhere.
TEST(OwnPictures, APngAndANewerBmpReplaceTheGeneratedOnesAndShowInTheFrame) {
    // Builds twice from these sources and checks that the builds agree and the source file is
    // untouched. It also checks that the notes describe both conversions, that the written files
    // are 40-byte 24-bit BMPs with the expected pixels, and that the show's last intro frame shows
    // them at the expected brightness.
    const std::vector<uint8_t> png = SolidPng(512, 512, {40, 80, 200, 128});
    const std::vector<uint8_t> bmp = Bmp124(1024, 1024, {0, 0, 614, 102}, {0, 255, 0}, {255, 0, 0});
    const std::string assets = AssetsWithPictures("own-pictures", {{"kopf.png", png}, {"balken2.bmp", bmp}});
    const std::string first = TemporaryDir("own-pictures-1"), second = TemporaryDir("own-pictures-2");
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(BuildDataFolder(assets, first, 1, error, nullptr, &notes)) << error;
    ASSERT_TRUE(BuildDataFolder(assets, second, 1, error)) << error;
    for (const auto& entry : fs::directory_iterator(first))
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(fs::path(second) / entry.path().filename()))
            << entry.path().filename();
    EXPECT_EQ(ReadBytes(assets + "/pictures/kopf.png"), png) << "the maker's files are left as they are";

    std::string all;
    for (const std::string& note : notes) all += note + "\n";
    for (const char* line :
         {"picture kopf.bmp: your own pictures/kopf.png, PNG, written as a 24-bit BMP; its alpha flattened onto black "
          "(262144 pixels not opaque); the show uses x 0 to 358, y 0 to 307 from the top left (358 x 307 of its 512 x "
          "512)",
          "picture balken2.bmp: your own pictures/balken2.bmp, BMP (124-byte header, converted to the 40-byte kind), "
          "written as a 24-bit BMP; the show uses x 0 to 614, y 0 to 102 from the top left (614 x 102 of its 1024 x "
          "1024)"})
        EXPECT_NE(all.find(line), std::string::npos) << line << "\nin:\n" << all;

    struct Expected {
        const char* file;
        int32_t x, y;
        std::array<uint8_t, 3> rgb;
    };
    // The balken2 points sit on either side of the rectangle's right and bottom edges: x 613 is
    // the last green column and y 101 the last green row.
    const Expected expected[] = {
        {"kopf.bmp", 0, 0, {20, 40, 100}},   // 128 of 255 of each: flattened onto black
        {"kopf.bmp", 511, 511, {20, 40, 100}},
        {"balken2.bmp", 613, 101, {0, 255, 0}},
        {"balken2.bmp", 614, 101, {255, 0, 0}},
        {"balken2.bmp", 0, 102, {255, 0, 0}},
    };
    for (const Expected& e : expected) {
        int32_t width = 0, height = 0;
        std::vector<uint8_t> file;
        const std::vector<uint8_t> rgb = ReadPicture(first + "/" + e.file, &width, &height, &file);
        ASSERT_FALSE(rgb.empty()) << e.file;
        // Byte 14 is the low byte of the header size; byte 28 is the bits per pixel.
        EXPECT_EQ(file[14], 40) << e.file << ": a 40-byte header";
        EXPECT_EQ(file[28], 24) << e.file << ": 24 bits";
        const uint8_t* at = &rgb[(static_cast<size_t>(e.y) * width + e.x) * 3];
        EXPECT_EQ((std::array<uint8_t, 3>{at[0], at[1], at[2]}), e.rgb) << e.file << " at " << e.x << ", " << e.y;
    }

    // The intro's last frame draws every logo piece at 0.8, added onto black.
    HeadlessRunOptions options;
    options.dataFolder = first;
    options.keys = {{8500, VK_ESCAPE, true}};
    std::vector<uint8_t> lastIntro;
    options.onFrame = [&](const HeadlessFrame& frame) {
        // Each intro frame overwrites lastIntro, so after the run it holds the last one, 640 x 480
        // x 3 bytes.
        if (frame.status.phase == ShowPhase::INTRO) lastIntro.assign(frame.rgb, frame.rgb + 640 * 480 * 3);
    };
    ASSERT_EQ(RunHeadlessShow(options), HEADLESS_SHOW_ENDED);
    ASSERT_FALSE(lastIntro.empty());
    const struct {
        const char* what;
        int32_t x, y;   // from the top left of the 640 x 480 frame
        std::array<int, 3> rgb;
    } seen[] = {
        {"kopf, right of the centre", 480, 240, {16, 32, 80}},
        {"balken2 along the top edge", 320, 20, {0, 204, 0}},
    };
    // At 0.8, kopf's 20, 40 and 100 give 16, 32 and 80, and balken2's green 255 gives 204; each
    // channel may be off by 3.
    for (const auto& s : seen) {
        const uint8_t* at = &lastIntro[(static_cast<size_t>(s.y) * 640 + s.x) * 3];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(at[c], s.rgb[c], 3) << s.what << ", channel " << c;
    }
    fs::remove_all(first);
    fs::remove_all(second);
    fs::remove_all(assets);
}

// At scale 2, kopf@2x.png is used as given and balken2 scaled from its own.
TEST(OwnPictures, AtALargerScaleTheGivenPictureOrTheOneScaledByRepeatingPixels) {
    const std::string assets = AssetsWithPictures(
        "own-scaled", {{"kopf.png", SolidPng(512, 512, {10, 20, 30, 255})},
                       {"balken2.bmp", Bmp124(1024, 1024, {0, 0, 1, 1}, {255, 255, 255}, {0, 0, 0})},
                       {"kopf@2x.png", SolidPng(1024, 1024, {90, 80, 70, 255})}});
    const std::string out = TemporaryDir("own-scaled-out");
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(BuildDataFolder(assets, out, 2, error, nullptr, &notes)) << error;
    // balken2's only white pixel, (0, 0), becomes the 2 x 2 block at x 0-1, y 0-1, so (1, 1) is
    // white while (2, 1) and (1, 2) come from its black neighbours.
    const struct {
        const char* file;
        int32_t x, y;
        std::array<uint8_t, 3> rgb;
    } cases[] = {
        {"kopf.bmp", 1023, 1023, {90, 80, 70}},   // kopf@2x.png
        {"balken2.bmp", 1, 1, {255, 255, 255}},   // its top-left pixel, 2 x 2
        {"balken2.bmp", 2, 1, {0, 0, 0}},
        {"balken2.bmp", 1, 2, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        int32_t width = 0, height = 0;
        std::vector<uint8_t> file;
        const std::vector<uint8_t> rgb = ReadPicture(out + "/" + c.file, &width, &height, &file);
        // The width must be twice the scale-1 side: 1024 for kopf.bmp and 2048 for balken2.bmp.
        ASSERT_EQ(width, 2 * (c.file == std::string("kopf.bmp") ? 512 : 1024)) << c.file;
        const uint8_t* at = &rgb[(static_cast<size_t>(c.y) * width + c.x) * 3];
        EXPECT_EQ((std::array<uint8_t, 3>{at[0], at[1], at[2]}), c.rgb) << c.file << " at " << c.x << ", " << c.y;
    }
    std::string all;
    for (const std::string& note : notes) all += note + "\n";
    EXPECT_NE(all.find("balken2.bmp: your own pictures/balken2.bmp"), std::string::npos) << all;
    EXPECT_NE(all.find("scaled 2x to 2048 x 2048, each pixel repeated 2 x 2 (nearest neighbour; give balken2@2x.png"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("kopf.bmp: your own pictures/kopf@2x.png"), std::string::npos) << all;
    fs::remove_all(out);
    fs::remove_all(assets);
}

// Each case must fail with its message and write nothing. The scale matters for the @2x cases,
// which are judged against the picture's side at the build's scale: 512 at scale 1, 1024 at scale
// 2. An empty rectangle in Bmp124 leaves every pixel at the outside colour.
TEST(OwnPictures, PicturesThatCannotBeUsedAreRefusedAndNothingIsWritten) {
    const struct {
        const char* name;
        NamedFiles files;
        int32_t scale;
        const char* message;
    } cases[] = {
        {"a name the show has none of", {{"scr9.png", SolidPng(8, 8, {0, 0, 0, 255})}}, 1,
         "scr9.png: the show has no picture called \"scr9\"; its pictures are: scr1 scr2 text1"},
        {"the wrong size", {{"kopf.png", SolidPng(500, 512, {0, 0, 0, 255})}}, 1,
         "kopf.png is 500 x 512: it must be 512 x 512, the size of the kopf.bmp it replaces"},
        {"the wrong size at scale 2", {{"kopf@2x.png", SolidPng(512, 512, {0, 0, 0, 255})}}, 2,
         "kopf@2x.png is 512 x 512: it must be 1024 x 1024, the size of the kopf.bmp it replaces at scale 2"},
        {"no picture for this scale", {{"kopf@2x.png", SolidPng(1024, 1024, {0, 0, 0, 255})}}, 1,
         "kopf@2x.png is for another scale; at scale 1 add kopf.png"},
        {"two files for one picture",
         {{"kopf.png", SolidPng(512, 512, {0, 0, 0, 255})}, {"kopf.bmp", Bmp124(512, 512, {}, {}, {})}}, 1,
         "both kopf.bmp and kopf.png are kopf.bmp: keep one"},
        {"not a picture", {{"kopf.png", {'h', 'e', 'l', 'l', 'o'}}}, 1, "kopf.png: not a BMP file"},
        {"a PNG cut short", {{"kopf.png", CutShort(SolidPng(512, 512, {1, 2, 3, 255}), 60)}}, 1,
         "kopf.png: the PNG cannot be decoded"},
        {"another kind of file", {{"kopf.txt", {'x'}}}, 1, "kopf.txt: pictures of your own are NAME.png or NAME.bmp"},
    };
    const std::string out = TemporaryDir("own-refused-out");
    for (const auto& c : cases) {
        const std::string assets = AssetsWithPictures("own-refused", c.files);
        std::string error;
        // One output path serves every case; each failed build must leave it absent.
        EXPECT_FALSE(BuildDataFolder(assets, out, c.scale, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_FALSE(fs::exists(out)) << c.name << ": nothing is written";
        fs::remove_all(assets);
    }
}
