// The preview as its users run it, on a virtual X display, on a copy of the assets: each
// save is followed, the page saved shown as the capture shows it started there from the
// same files, a mistake shown over the picture until the save that mends it.
// Runs under tests/support/with-xvfb 640x480, where the preview's window is the screen.
#include "scene/scene_table.h"
#include "show/menu.h"
#include "tests/support/frame_compare.h"
#include "tests/support/scratch_folder.h"
#include "tools/capture/png_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

int RunShell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t Count(const std::string& text, const std::string& word) {
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

RgbPicture ReadPicture(const fs::path& path) {
    RgbPicture picture;
    EXPECT_TRUE(ReadPngRgb(path.string(), &picture.rgb, &picture.width, &picture.height)) << path;
    return picture;
}

// The rows [top, bottom) of a picture.
RgbPicture Rows(const RgbPicture& picture, int32_t top, int32_t bottom) {
    const size_t stride = static_cast<size_t>(picture.width) * 3;
    return {picture.width, bottom - top,
            std::vector<uint8_t>(picture.rgb.begin() + static_cast<ptrdiff_t>(top * stride),
                                 picture.rgb.begin() + static_cast<ptrdiff_t>(bottom * stride))};
}

std::string FileOf(SceneRole role, int32_t index = 0) {
    return SceneFileName(FindScenePicture(SceneNumber(role, index))->path);
}

struct PreviewWindow : ::testing::Test {
    fs::path dir, assets, errors;
    pid_t pid = -1;
    int builds = 0;

    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        dir = fs::temp_directory_path() / ("preview-window-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        assets = dir / "assets";
        fs::copy(ASSETS_DIR, assets, fs::copy_options::recursive);
        errors = dir / "preview.txt";
        pid = fork();
        if (pid == 0) {
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
            int nothing = open("/dev/null", O_WRONLY);
            int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(nothing, 1);
            dup2(err, 2);
            execl(PREVIEW_PROGRAM, PREVIEW_PROGRAM, assets.c_str(), "--report", static_cast<char*>(nullptr));
            _exit(127);
        }
        WaitFor("report first-shown", 1);
        // The keys' line hidden, the window shows the show's frame alone.
        Key("F1");
        std::this_thread::sleep_for(300ms);
    }

    void TearDown() override {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a close request ends it with status 0";
        }
        if (!HasFailure()) fs::remove_all(dir);
    }

    bool Running() { return waitpid(pid, nullptr, WNOHANG) == 0; }

    // Waits for the `count`th line with `what` on the preview's standard error.
    void WaitFor(const std::string& what, size_t count) {
        auto start = std::chrono::steady_clock::now();
        while (Count(FileContents(errors), what) < count) {
            ASSERT_TRUE(Running()) << FileContents(errors);
            ASSERT_LT(std::chrono::steady_clock::now() - start, 60s) << "no " << what << "\n" << FileContents(errors);
            std::this_thread::sleep_for(20ms);
        }
    }

    // Saves `change` and waits until a frame after it has been shown.
    void Save(const std::function<void()>& change) {
        const size_t shown = Count(FileContents(errors), "report shown");
        change();
        WaitFor("report shown", shown + 1);
        std::this_thread::sleep_for(300ms);
    }

    static void Key(const char* key) {
        RunShell(std::string("xdotool keydown ") + key);
        std::this_thread::sleep_for(150ms);
        RunShell(std::string("xdotool keyup ") + key);
    }

    RgbPicture Screen() {
        const fs::path shot = dir / "screen.png";
        EXPECT_EQ(RunShell("import -window root -depth 8 'png:" + shot.string() + "'"), 0);
        return ReadPicture(shot);
    }

    // The capture started at `moment` from the data tool's build of the same files.
    RgbPicture Expected(const std::string& moment) {
        const fs::path data = dir / ("data-" + std::to_string(++builds));
        EXPECT_EQ(RunShell(std::string(DATA_TOOL) + " build " + Quote(data) + " --assets " + Quote(assets) +
                           " >/dev/null"),
                  0);
        const fs::path still = dir / (moment + "-" + std::to_string(builds) + ".png");
        EXPECT_EQ(RunShell(std::string(CAPTURE_TOOL) + " --data " + Quote(data) + " --start-at " + moment +
                           " --still " + Quote(still) + " >/dev/null 2>&1"),
                  0);
        return ReadPicture(still);
    }

    // Both pictures kept beside the test's folder when they differ.
    void ExpectSame(const RgbPicture& screen, const RgbPicture& expected, const std::string& label) {
        if (SameStill(screen, expected)) return;
        std::string error;
        WritePngRgb((dir / (label + "-window.png")).string(), screen.rgb.data(), screen.width, screen.height, &error);
        WritePngRgb((dir / (label + "-capture.png")).string(), expected.rgb.data(), expected.width, expected.height,
                    &error);
        ADD_FAILURE() << label << ": the window differs from the capture's still; both in " << dir;
    }
};

TEST_F(PreviewWindow, FollowsSavesOfPagesWithTheirMistakes) {
    const fs::path page = assets / "pages" / "faq-3.txt";
    const std::string text = FileContents(page);
    const RgbPicture before = Screen();

    // Written in place, as vim writes: that page at rest, as the capture starts there.
    Save([&] { WriteContents(page, "# Resting\n" + text.substr(text.find('\n') + 1)); });
    const RgbPicture saved = Screen();
    EXPECT_FALSE(SameStill(saved, before));
    ExpectSame(saved, Expected("faq-3"), "faq-3");

    // A mistake: over the picture's foot, the page above it as it was, and on the terminal.
    Save([&] { WriteContents(page, FileContents(page) + "Caf\xe9 at the door.\n"); });
    const RgbPicture mistaken = Screen();
    EXPECT_FALSE(SameStill(Rows(mistaken, 400, 480), Rows(saved, 400, 480))) << "no message at the foot";
    EXPECT_TRUE(SameStill(Rows(mistaken, 0, 300), Rows(saved, 0, 300))) << "the page did not stay";
    EXPECT_NE(FileContents(errors).find("faq-3.txt: line 14: byte 4 of the line (0xE9) is not UTF-8"), std::string::npos)
        << FileContents(errors);

    // Mended by a temporary renamed into place, as other editors save: the message gone.
    Save([&] {
        WriteContents(assets / "pages" / ".faq-3.txt.new", "# Dozing\n" + text.substr(text.find('\n') + 1));
        fs::rename(assets / "pages" / ".faq-3.txt.new", page);
    });
    EXPECT_NE(FileContents(errors).find("mended"), std::string::npos);
    ExpectSame(Screen(), Expected("faq-3"), "faq-3-mended");

    // Deleted and made again, as some editors save: followed to that page.
    const fs::path other = assets / "pages" / "travel-2.txt";
    const std::string otherText = FileContents(other);
    Save([&] {
        fs::remove(other);
        WriteContents(other, otherText + "\nSee you there.\n");
    });
    WaitFor(": travel-2", 1);
    std::this_thread::sleep_for(300ms);
    ExpectSame(Screen(), Expected("travel-2"), "travel-2");

    // The preview's own keys: the next page, and back past the first page to the last.
    Key("Next");
    std::this_thread::sleep_for(500ms);
    ExpectSame(Screen(), Expected("travel-3"), "travel-3");
    for (int i = 0; i < 3; ++i) Key("Prior");
    std::this_thread::sleep_for(500ms);
    ExpectSame(Screen(), Expected("compos-3"), "compos-3");
}

TEST_F(PreviewWindow, ShowsAPictureSavedWhereItAppears) {
    // The data tool's pictures, turned into pictures of one's own in a folder made now.
    const fs::path data = dir / "data-0";
    ASSERT_EQ(RunShell(std::string(DATA_TOOL) + " build " + Quote(data) + " --assets " + Quote(assets) + " >/dev/null"),
              0);
    fs::create_directories(assets / "pictures");
    const struct {
        std::string file;
        const char* moment;
    } cases[] = {
        {FileOf(SceneRole::TEXT_PAGE, MENU_ENTRIES[2].firstTextPage + 1), "travel-2"},
        {FileOf(SceneRole::LOGO_NAME), "intro-end"},
    };
    for (const auto& c : cases) {
        const std::string own = fs::path(c.file).stem().string() + ".png";
        Save([&] {
            ASSERT_EQ(RunShell("convert " + Quote(data / c.file) + " -negate " + Quote(dir / own)), 0);
            fs::rename(dir / own, assets / "pictures" / own);
        });
        ExpectSame(Screen(), Expected(c.moment), c.moment);
    }
}

}  // namespace
