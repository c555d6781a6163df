// The preview's builds: only what a save touches is drawn again, and what is in its data
// folder is always what the data tool builds from the same files.
#include "tools/preview/preview_build.h"
#include "tools/generate/generate.h"
#include "scene/scene_table.h"
#include "show/menu.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Every file of the preview's data folder against the data tool's build of the same assets.
void ExpectSameAsDataTool(const PreviewBuild& build, const fs::path& scratch) {
    const fs::path fresh = scratch / "fresh";
    fs::remove_all(fresh);
    std::string error;
    ASSERT_TRUE(BuildDataFolder(build.assetsDir, fresh.string(), build.scale, error)) << error;
    for (const auto& entry : fs::directory_iterator(fresh))
        EXPECT_EQ(FileContents(entry.path()), FileContents(fs::path(build.dataDir) / entry.path().filename()))
            << entry.path().filename();
}

int32_t PageNumberOf(const char* name) {
    for (int32_t k = 0; k < TEXT_PAGE_COUNT; ++k)
        if (PageSourceName(k) == name) return FIRST_TEXT_PAGE_PANEL + k;
    return -1;
}

struct PreviewBuildTest : ::testing::Test {
    ScratchFolder scratch;
    fs::path assets;
    void SetUp() override {
        assets = scratch.path / "assets";
        fs::copy(DefaultAssetsDir(), assets, fs::copy_options::recursive);
        setenv("XDG_CACHE_HOME", (scratch.path / "cache").c_str(), 1);
    }
};

TEST_F(PreviewBuildTest, StartsWarmFromItsCacheOnlyWhenNothingChanged) {
    for (bool expectWarm : {false, true}) {
        PreviewBuild build;
        bool warm = !expectWarm;
        Rebuilt rebuilt;
        std::string error;
        ASSERT_TRUE(OpenPreviewBuild(build, assets.string(), 1, &warm, &rebuilt, &error)) << error;
        EXPECT_EQ(warm, expectWarm);
        EXPECT_EQ(rebuilt.mistake, "");
        EXPECT_TRUE(fs::path(build.cacheDir).string().starts_with((scratch.path / "cache").string()));
    }
    WriteContents(assets / "pages" / "faq-3.txt", FileContents(assets / "pages" / "faq-3.txt") + "\nOne more line.\n");
    PreviewBuild build;
    bool warm = true;
    Rebuilt rebuilt;
    std::string error;
    ASSERT_TRUE(OpenPreviewBuild(build, assets.string(), 1, &warm, &rebuilt, &error)) << error;
    EXPECT_FALSE(warm) << "a page changed while the preview was not running";
    ExpectSameAsDataTool(build, scratch.path);
}

TEST_F(PreviewBuildTest, DrawsOnlyWhatASaveTouchesAndHoldsItBackWhileTheTextsAreAtFault) {
    PreviewBuild build;
    bool warm = false;
    Rebuilt rebuilt;
    std::string error;
    ASSERT_TRUE(OpenPreviewBuild(build, assets.string(), 1, &warm, &rebuilt, &error)) << error;
    const fs::path page = assets / "pages" / "faq-3.txt";
    const std::string good = FileContents(page);
    const std::string show = FileContents(assets / "show.txt");

    // A page: its picture alone.
    WriteContents(page, Replaced(good, "Sleeping", "Resting"));
    rebuilt = RebuildForSaves(build, {"pages/faq-3.txt"});
    EXPECT_EQ(rebuilt.mistake, "");
    EXPECT_EQ(rebuilt.pictures, std::vector<int32_t>{PageNumberOf("faq-3.txt")});
    EXPECT_FALSE(rebuilt.music);
    ExpectSameAsDataTool(build, scratch.path);

    // Saved again unchanged, and a file the show does not read: nothing.
    rebuilt = RebuildForSaves(build, {"pages/faq-3.txt", "tour.keys", "notes.txt"});
    EXPECT_EQ(rebuilt.mistake, "");
    EXPECT_TRUE(rebuilt.pictures.empty());

    // A mistake: named with its file and line, nothing drawn, and it holds back a save
    // of show.txt made meanwhile until the page is mended.
    WriteContents(page, good + "Caf\xe9 at the door.\n");
    rebuilt = RebuildForSaves(build, {"pages/faq-3.txt"});
    EXPECT_NE(rebuilt.mistake.find("faq-3.txt"), std::string::npos) << rebuilt.mistake;
    EXPECT_NE(rebuilt.mistake.find("line 14"), std::string::npos) << rebuilt.mistake;
    EXPECT_TRUE(rebuilt.pictures.empty());
    WriteContents(assets / "show.txt", Replaced(show, "menu.5 = FAQ", "menu.5 = HELP"));
    rebuilt = RebuildForSaves(build, {"show.txt"});
    EXPECT_NE(rebuilt.mistake.find("faq-3.txt"), std::string::npos) << "still the page's mistake";
    EXPECT_TRUE(rebuilt.pictures.empty());
    WriteContents(page, good);
    rebuilt = RebuildForSaves(build, {"pages/faq-3.txt"});
    EXPECT_EQ(rebuilt.mistake, "");
    // The page back as it was, and the labels of the menu: the entry pictures, not the pages.
    EXPECT_NE(std::find(rebuilt.pictures.begin(), rebuilt.pictures.end(), PageNumberOf("faq-3.txt")),
              rebuilt.pictures.end());
    for (int32_t number : rebuilt.pictures) {
        const SceneRole role = FindScenePicture(number)->role;
        EXPECT_TRUE(role == SceneRole::ENTRY_PICTURE || number == PageNumberOf("faq-3.txt")) << number;
    }
    ExpectSameAsDataTool(build, scratch.path);

    // A picture of one's own, in a folder made now: that picture, as the data tool uses it.
    const ScenePicture& credit = *FindScenePicture(SceneNumber(SceneRole::CREDIT_NAME, 1));
    const std::string name = fs::path(SceneFileName(credit.path)).stem().string();
    fs::create_directories(assets / "pictures");
    fs::copy_file(fs::path(build.dataDir) / SceneFileName(SCENE_PICTURES[0].path), assets / "pictures" / (name + ".bmp"));
    rebuilt = RebuildForSaves(build, {"pictures/" + name + ".bmp"});
    EXPECT_NE(rebuilt.mistake.find("size"), std::string::npos) << "the backdrop's size is not the credit's: "
                                                                 << rebuilt.mistake;
    fs::remove(assets / "pictures" / (name + ".bmp"));
    fs::copy_file(fs::path(build.dataDir) / SceneFileName(credit.path), assets / "pictures" / (name + ".bmp"));
    rebuilt = RebuildForSaves(build, {"pictures/" + name + ".bmp"});
    EXPECT_EQ(rebuilt.mistake, "");
    ExpectSameAsDataTool(build, scratch.path);

    // The music saved: its module judged again; unchanged, nothing to play again.
    WriteContents(assets / "music" / "samples.txt", FileContents(assets / "music" / "samples.txt"));
    rebuilt = RebuildForSaves(build, {"music/samples.txt"});
    EXPECT_EQ(rebuilt.mistake, "");
    EXPECT_FALSE(rebuilt.music);
}

}  // namespace
