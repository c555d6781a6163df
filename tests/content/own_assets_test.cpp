// An assets folder with a group's own music: the module copied as it is, the
// music's shape reported as the show plays it, and the modules it cannot follow refused.
#include "tests/content/built_data.h"
#include "tests/music/tiny_formats.h"

#include "platform/key_codes.h"
#include "scene/scene_table.h"
#include "show/intro.h"
#include "tools/capture/headless_run.h"
#include "tools/check/music_shape.h"
#include "tools/generate/generate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const std::string TESTDATA_MODS = std::string(INVITATION_TESTDATA) + "/mods";

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                                  static_cast<std::streamsize>(bytes.size()));
}

// A copy of assets/ whose music/ holds only the given files.
std::string AssetsWithMusic(const std::string& name, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
    std::string assets = TemporaryDir(name);
    fs::remove_all(assets);
    fs::copy(DefaultAssetsDir(), assets, fs::copy_options::recursive);
    fs::remove_all(assets + "/music");
    fs::create_directories(assets + "/music");
    for (const auto& [file, bytes] : files) WriteBytes(assets + "/music/" + file, bytes);
    return assets;
}

std::vector<uint8_t> ScoreFile(const std::string& name) { return ReadBytes(DefaultAssetsDir() + "/music/" + name); }

TinySong Song(std::vector<uint8_t> orders, int32_t rows, std::vector<TinyFlowCell> cells = {}) {
    TinySong song;
    song.orders = orders;
    song.patterns = 1 + *std::max_element(orders.begin(), orders.end());
    song.rows = rows;
    song.cells = cells;
    return song;
}

}  // namespace

TEST(OwnMusic, ModulesTheShowCannotFollowAreRefusedAndNothingIsWritten) {
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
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
    const std::string assets = AssetsWithMusic("short", {{"Song.XM", module}});
    const std::string out = TemporaryDir("short-out");
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(BuildDataFolder(assets, out, 1, error, nullptr, &notes)) << error;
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
    std::string all;
    for (const std::string& note : notes) all += note + "\n";
    for (const std::string& line : expected) EXPECT_NE(all.find(line), std::string::npos) << line << " in:\n" << all;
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
    const std::string first = TemporaryDir("real-1"), second = TemporaryDir("real-2");
    std::string error;
    ASSERT_TRUE(BuildDataFolder(assets, first, 1, error)) << error;
    ASSERT_TRUE(BuildDataFolder(assets, second, 1, error)) << error;
    for (const auto& entry : fs::directory_iterator(first))
        EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(fs::path(second) / entry.path().filename()))
            << entry.path().filename();
    EXPECT_EQ(ReadBytes(first + "/" + SceneFileName(MUSIC_MODULE_PATH)), module);

    const MusicShape shape = TraceMusicShape(std::vector<char>(module.begin(), module.end()));
    ASSERT_TRUE(shape.reachesSecondOrder);
    // The capture's frames: the first showing each piece, the last of the intro.
    HeadlessRunOptions options;
    options.dataFolder = first;
    options.readPixels = false;
    options.keys = {{shape.introSeconds * 1000 + 500, VK_ESCAPE, true}};
    std::vector<double> pieceShown(INTRO_LOGO_STEPS.size(), -1);
    double lastIntroFrame = -1;
    options.onFrame = [&](const HeadlessFrame& frame) {
        if (frame.status.phase != ShowPhase::INTRO) return;
        lastIntroFrame = frame.milliseconds;
        if (frame.status.order >= INTRO_END_ORDER) return;
        for (size_t i = 0; i < INTRO_LOGO_STEPS.size(); ++i)
            if (pieceShown[i] < 0 && frame.status.row >= INTRO_LOGO_STEPS[i].row) pieceShown[i] = frame.milliseconds;
    };
    ASSERT_EQ(RunHeadlessShow(options), HEADLESS_SHOW_ENDED);
    const double frameMs = 1000.0 / options.fps;
    for (size_t i = 0; i < shape.pieces.size(); ++i)
        EXPECT_NEAR(pieceShown[i], shape.pieces[i].seconds * 1000, frameMs) << shape.pieces[i].file;
    EXPECT_NEAR(lastIntroFrame, shape.introSeconds * 1000, frameMs);
    fs::remove_all(first);
    fs::remove_all(second);
    fs::remove_all(assets);
}
