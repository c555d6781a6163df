// invitation-preview: the show built from an assets folder in a window, following every
// save in the folder: the page or picture saved is shown where it appears, a mistake
// over the last good picture until the save that mends it.
#include "tools/preview/file_watch.h"
#include "tools/preview/preview_build.h"
#include "tools/preview/preview_overlay.h"

#include "app/run_program.h"
#include "image/texture.h"
#include "music/music.h"
#include "panel/draw.h"
#include "platform/data_folder.h"
#include "scene/scene_table.h"
#include "show/intro.h"
#include "show/outro.h"
#include "show/show.h"
#include "tools/generate/generate.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The preview's own keys act at their release as the show's do; this line lists them all.
const std::vector<std::string> KEYS_LINES = {
    "Up Down Space Enter Esc: as in the show   PgUp PgDn: pages   Home: intro's end   End: outro   F1: hide"};
// An editor's save may be several events (a delete, then the new file): they are taken
// together once the folder has been quiet this long.
constexpr int SAVE_QUIET_MS = 15;
constexpr int SAVE_WAIT_MAX_MS = 250;

struct PreviewOptions {
    std::string assetsDir;
    int32_t scale = 1;
    bool report = false;
    bool help = false;
};

std::string PreviewUsage() {
    return "usage: invitation-preview [DIR] [--scale N] [--report]\n"
           "  Shows the invitation built from the assets folder DIR (default: this build's own) in a\n"
           "  window and follows every save in it: a page saved is shown at rest in the menu, a picture\n"
           "  where it appears, show.txt's texts where they changed; music/ plays the intro again. A\n"
           "  mistake is shown over the last good picture, with its file and line, and on the terminal,\n"
           "  until the save that mends it. The build is kept in a cache folder of its own\n"
           "  ($XDG_CACHE_HOME or ~/.cache, invitation-preview/), so a second start is quicker.\n"
           "  --scale N   pictures drawn for N times 640 x 480, N from 1 to " + std::to_string(MAX_PICTURE_SCALE) +
           " (default 1)\n"
           "  --report    the times of each step on standard error (for benchmarks)\n"
           "Keys: Up, Down, Space, Enter, Escape as in the show; PgUp and PgDn (or Left and Right) step\n"
           "  through the pages, Home jumps to the intro's end, End to the outro, F1 hides the keys' line.\n"
           "  Closing the window ends the preview.\n";
}

bool ParsePreviewArguments(int argc, char** argv, PreviewOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options->help = true;
        } else if (argument == "--report") {
            options->report = true;
        } else if (argument == "--scale") {
            const char* value = i + 1 < argc ? argv[++i] : "";
            if (std::strlen(value) != 1 || value[0] < '1' || value[0] > '0' + MAX_PICTURE_SCALE) {
                *error = "--scale takes 1 to " + std::to_string(MAX_PICTURE_SCALE) + ", not \"" + value + "\"";
                return false;
            }
            options->scale = value[0] - '0';
        } else if (!argument.starts_with("-") && options->assetsDir.empty()) {
            options->assetsDir = argument;
        } else {
            *error = "unknown option " + std::string(argument);
            return false;
        }
    }
    if (options->assetsDir.empty()) options->assetsDir = DefaultAssetsDir();
    return true;
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long long MonotonicNanoseconds(Clock::time_point when) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
}

// Where a picture is seen: a page at rest, the logo complete, an entry's label at its
// first page, a credit at its brightest, the rest in the menu as it is.
struct Moment {
    ShowStart start;
    bool holdLogo = false;   // the intro held at its complete logo
    bool menuAsItIs = false;
};

Moment MomentOfPicture(int32_t number) {
    const ScenePicture& picture = *FindScenePicture(number);
    const int32_t index = number - SceneNumber(picture.role);
    Moment moment;
    switch (picture.role) {
    case SceneRole::TEXT_PAGE: moment.start = {StartPoint::PAGE, index, 0}; break;
    case SceneRole::ENTRY_PICTURE:
        moment.start = {StartPoint::PAGE, MENU_ENTRIES[static_cast<size_t>(index)].firstTextPage, 0};
        break;
    case SceneRole::LOGO_CLOCK:
    case SceneRole::LOGO_LOWER_BAR:
    case SceneRole::LOGO_NAME:
    case SceneRole::LOGO_UPPER_BAR:
    case SceneRole::LOGO_YEAR:
        moment.start = {StartPoint::INTRO_END, 0, 0};
        moment.holdLogo = true;
        break;
    case SceneRole::CREDIT_WORD:
    case SceneRole::CREDIT_NAME:
        moment.start = {StartPoint::OUTRO, 0, static_cast<int32_t>((index + 0.5) / OUTRO_RATE)};
        break;
    case SceneRole::BLINK: moment.start = {StartPoint::OUTRO, 0, index * BLINK_PERIOD_MS + BLINK_PERIOD_MS / 2}; break;
    default: moment.menuAsItIs = true; break;
    }
    return moment;
}

struct Preview {
    PreviewOptions options;
    PreviewBuild build;
    FileWatch watch;
    Program program;
    ShowState show;
    bool holdLogo = false;
    int32_t lastPage = MENU_ENTRIES[0].firstTextPage;   // the text page shown last, for stepping
    std::string mistake;               // shown while not empty
    bool keysShown = true;
    std::array<int32_t, KEY_TABLE_SIZE> keysBefore{};
};

void Report(const Preview& preview, const char* format, auto... values) {
    if (!preview.options.report) return;
    std::fprintf(stderr, "invitation-preview: report ");
    std::fprintf(stderr, format, values...);
    std::fputc('\n', stderr);
}

// The music from the start of `order` (0: the beginning).
void RestartMusic(int32_t order) {
    StopMusic();
    if (!StartMusicAt(MUSIC_MODULE_PATH, order)) std::fprintf(stderr, "invitation-preview: %s\n", MUSIC_START_FAILURE);
}

// The show at a moment. The music starts again where the show reads it: from its
// beginning, or at the intro's end; the menu and the outro take it as it is.
void GoTo(Preview& preview, const ShowStart& start, bool holdLogo = false) {
    if (start.point == StartPoint::BEGINNING) RestartMusic(0);
    if (start.point == StartPoint::INTRO_END && !holdLogo) RestartMusic(ShowStartMusicOrder(start));
    preview.show = StartShowAt(start, TimeGetTime());
    preview.holdLogo = holdLogo;
    if (start.point == StartPoint::PAGE) preview.lastPage = start.textPage;
}

// The mistake's panel, above the keys' line when that is shown.
void ShowMistake(Preview& preview) {
    Scene& scene = *preview.program.scene;
    const int32_t keysHeight = OverlayHeight(static_cast<int32_t>(KEYS_LINES.size()));
    if (preview.mistake.empty()) return;
    std::vector<std::string> lines;
    for (size_t start = 0; start < preview.mistake.size() && lines.size() < MESSAGE_LINES;) {
        size_t end = std::min(preview.mistake.find('\n', start), preview.mistake.size());
        if (end > start) lines.push_back(preview.mistake.substr(start, end - start));
        start = end + 1;
    }
    // Paths in the message are told from the assets folder.
    for (std::string& line : lines)
        if (line.starts_with(preview.build.assetsDir + "/")) line.erase(0, preview.build.assetsDir.size() + 1);
    SetOverlayText(scene, *preview.build.fonts, MESSAGE_PANEL, lines, true, preview.keysShown ? keysHeight : 0);
}

void SayMistake(const std::string& mistake) {
    for (size_t start = 0; start < mistake.size();) {
        size_t end = std::min(mistake.find('\n', start), mistake.size());
        if (end > start) std::fprintf(stderr, "invitation-preview: %.*s\n", static_cast<int>(end - start), mistake.data() + start);
        start = end + 1;
    }
}

std::string Joined(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) text += (text.empty() ? "" : ", ") + file;
    return text;
}

// The saves taken together: rebuilt, uploaded between frames, and the show taken where they
// are seen. False when the news held no save (a folder made, an editor's own file).
bool FollowSaves(Preview& preview, Clock::time_point noticed) {
    std::vector<std::string> saved = TakeSavedFiles(preview.watch);
    for (Clock::time_point start = Clock::now();
         WaitForFileNews(preview.watch, SAVE_QUIET_MS) && MillisecondsSince(start) < SAVE_WAIT_MAX_MS;) {
        std::vector<std::string> more = TakeSavedFiles(preview.watch);
        saved.insert(saved.end(), more.begin(), more.end());
    }
    if (saved.empty()) return false;
    const Clock::time_point buildStart = Clock::now();
    const double gathered = std::chrono::duration<double, std::milli>(buildStart - noticed).count();
    Rebuilt rebuilt = RebuildForSaves(preview.build, saved);
    const double built = MillisecondsSince(buildStart);
    const Clock::time_point uploadStart = Clock::now();
    Scene& scene = *preview.program.scene;
    for (int32_t number : rebuilt.pictures) ReloadTexture(FindScenePicture(number)->path, &scene.textures[number]);
    const double uploaded = MillisecondsSince(uploadStart);

    const bool hadMistake = !preview.mistake.empty();
    const bool newMistake = rebuilt.mistake != preview.mistake;
    preview.mistake = rebuilt.mistake;
    if (!rebuilt.mistake.empty()) {
        SayMistake(rebuilt.mistake);
    } else {
        if (hadMistake) std::fprintf(stderr, "invitation-preview: mended\n");
        std::string shown = "nothing the show draws changed";
        if (rebuilt.music) {
            GoTo(preview, {StartPoint::BEGINNING, 0, 0});
            shown = "the music, from the intro";
        } else if (!rebuilt.pictures.empty()) {
            Moment moment = MomentOfPicture(rebuilt.pictures.front());
            if (moment.menuAsItIs) moment.start = {StartPoint::PAGE, preview.lastPage, 0};
            // In the menu already, a picture of the menu's own is seen where it is.
            if (!moment.menuAsItIs || preview.show.phase != ShowPhase::MENU)
                GoTo(preview, moment.start, moment.holdLogo);
            shown = moment.holdLogo ? "the intro's complete logo" : ShowStartName(moment.start);
        }
        std::fprintf(stderr, "invitation-preview: %s: %s\n", Joined(saved).c_str(), shown.c_str());
    }
    if (newMistake) ShowMistake(preview);
    Report(preview, "saved %s noticed %lld gathered %.1f built %.1f uploaded %.1f pictures %zu", Joined(saved).c_str(),
           MonotonicNanoseconds(noticed), gathered, built, uploaded, rebuilt.pictures.size());
    return true;
}

// The text page `step` pages on from `textPage` in the menu's order (its entries top to
// bottom, each entry's pages in order), wrapping at both ends.
int32_t SteppedPage(int32_t textPage, int32_t step) {
    std::vector<int32_t> order;
    for (const MenuEntry& entry : MENU_ENTRIES)
        for (int32_t page = 0; page <= entry.lastPage; ++page) order.push_back(entry.firstTextPage + page);
    const auto at = std::find(order.begin(), order.end(), textPage) - order.begin();
    const auto count = static_cast<ptrdiff_t>(order.size());
    return order[static_cast<size_t>(((at + step) % count + count) % count)];
}

bool Released(Preview& preview, int32_t key) { return preview.keysBefore[key] && !KeyTable[key]; }

void TakePreviewKeys(Preview& preview) {
    const bool showKey = Released(preview, VK_UP) || Released(preview, VK_DOWN) || Released(preview, VK_SPACE) ||
                         Released(preview, VK_RETURN) || Released(preview, VK_ESCAPE);
    if (preview.holdLogo && showKey) GoTo(preview, {StartPoint::INTRO_END, 0, 0});
    if (Released(preview, VK_NEXT) || Released(preview, VK_RIGHT))
        GoTo(preview, {StartPoint::PAGE, SteppedPage(preview.lastPage, 1), 0});
    if (Released(preview, VK_PRIOR) || Released(preview, VK_LEFT))
        GoTo(preview, {StartPoint::PAGE, SteppedPage(preview.lastPage, -1), 0});
    if (Released(preview, VK_HOME)) GoTo(preview, {StartPoint::INTRO_END, 0, 0});
    if (Released(preview, VK_END)) GoTo(preview, {StartPoint::OUTRO, 0, 0});
    if (Released(preview, VK_F1)) {
        preview.keysShown = !preview.keysShown;
        ShowMistake(preview);
    }
    std::copy(KeyTable, KeyTable + KEY_TABLE_SIZE, preview.keysBefore.begin());
}

}  // namespace

int main(int argc, char** argv) {
    Preview preview;
    std::string error;
    if (!ParsePreviewArguments(argc, argv, &preview.options, &error)) {
        std::fprintf(stderr, "invitation-preview: %s\n%s", error.c_str(), PreviewUsage().c_str());
        return 2;
    }
    if (preview.options.help) {
        std::fputs(PreviewUsage().c_str(), stdout);
        return 0;
    }
    const Clock::time_point launched = Clock::now();
    std::error_code code;
    if (!fs::is_directory(preview.options.assetsDir, code)) {
        std::fprintf(stderr, "invitation-preview: %s is not a folder\n", preview.options.assetsDir.c_str());
        return 1;
    }
    // Watched before the build reads anything, so that no save in between is missed.
    if (!StartFileWatch(preview.watch, preview.options.assetsDir, &error)) {
        std::fprintf(stderr, "invitation-preview: %s\n", error.c_str());
        return 1;
    }
    bool warm = false;
    Rebuilt first;
    if (!OpenPreviewBuild(preview.build, preview.options.assetsDir, preview.options.scale, &warm, &first, &error)) {
        std::fprintf(stderr, "invitation-preview: %s\n", error.c_str());
        return 1;
    }
    const double built = MillisecondsSince(launched);
    preview.mistake = first.mistake;
    if (!first.mistake.empty()) SayMistake(first.mistake);

    ProgramOptions programOptions;
    programOptions.display = DISPLAY_WINDOWED;
    programOptions.dataFolder = preview.build.dataDir;
    preview.program = StartProgram(programOptions, nullptr);
    if (!preview.program.window) return 1;
    const double started = MillisecondsSince(launched);
    SetOverlayText(*preview.program.scene, *preview.build.fonts, KEYS_PANEL, KEYS_LINES, false, 0);
    ShowMistake(preview);
    preview.show = StartShow();
    std::fprintf(stderr, "invitation-preview: showing %s (data in %s, %s)\n", preview.options.assetsDir.c_str(),
                 preview.build.dataDir.c_str(), warm ? "from the cache" : "built");

    for (bool firstFrame = true;; firstFrame = false) {
        if (PumpMessages() == PumpResult::CLOSE_REQUESTED) {
            StopMusic();
            SendCloseRequest(preview.program.window);
        }
        TakePreviewKeys(preview);
        bool followed = false;
        Clock::time_point noticed;
        if (WaitForFileNews(preview.watch, 0)) {
            noticed = Clock::now();
            followed = FollowSaves(preview, noticed);
        }
        FrameInput input = ReadFrameInput();
        // Held at its complete logo, the intro reads the music's last row before its end.
        if (preview.holdLogo && preview.show.phase == ShowPhase::INTRO)
            input.music = {0, INTRO_LOGO_STEPS.back().row, input.music.milliseconds};
        Frame frame = StepShow(preview.show, input);
        if (frame.status.phase == ShowPhase::MENU)
            preview.lastPage = MENU_ENTRIES[static_cast<size_t>(frame.status.entry)].firstTextPage + frame.status.page;
        if (preview.keysShown) frame.calls.Add(OverlayCall(KEYS_PANEL));
        if (!preview.mistake.empty()) frame.calls.Add(OverlayCall(MESSAGE_PANEL));
        DrawFrameCalls(*preview.program.scene, frame.calls);
        SetMusicLevel(frame.musicLevel);
        PresentFrame();
        if (firstFrame)
            Report(preview, "first-shown %lld %s built %.1f started %.1f shown %.1f",
                   MonotonicNanoseconds(Clock::now()), warm ? "warm" : "cold", built, started,
                   MillisecondsSince(launched));
        if (followed) Report(preview, "shown %lld", MonotonicNanoseconds(Clock::now()));
        // The preview never ends by itself: after the outro the show starts again.
        if (ShowOver(preview.show)) GoTo(preview, {StartPoint::BEGINNING, 0, 0});
    }
}
