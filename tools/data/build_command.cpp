// invitation-data build OUT_DIR [--assets DIR] [--scale N]
#include "scene/scene_table.h"
#include "platform/files.h"
#include "tools/data/commands.h"
#include "tools/generate/generate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

// The defaults in the text come from DefaultAssetsDir and MAX_PICTURE_SCALE, so the usage follows
// them.
void PrintBuildUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: invitation-data build OUT_DIR [--assets DIR] [--scale N]\n"
                 "  Draws the pictures and writes the module from an assets folder into OUT_DIR. Stops, writing\n"
                 "  nothing, on every mistake in the folder's texts, each with its file, line and what to do.\n"
                 "  The music is DIR/music's one module of your own (.mod .xm .s3m .it, copied as it is) or the\n"
                 "  one made from its score; its shape as the show plays it is reported, and a module whose\n"
                 "  intro never ends or ends before the logo is built stops the build. DIR/pictures/NAME.png\n"
                 "  or NAME.bmp (NAME@Nx.png at scale N) replace generated pictures; the part of each the\n"
                 "  show uses is printed.\n"
                 "  --assets DIR  the assets folder to read (default: this build's own, %s)\n"
                 "  --scale N     draw the pictures N times larger each way, N from 1 to %d (default 1)\n",
                 DefaultAssetsDir().c_str(), MAX_PICTURE_SCALE);
}

// The exit status is 2 for a wrong command line, 1 when the build fails, and 0 when it is written.
int RunDataBuild(int argc, char** argv) {
    std::string outDir, assetsDir = DefaultAssetsDir();
    int32_t scale = 1;
    for (int i = 0; i < argc; ++i) {
        // An --assets or --scale with no value after it falls through to the last branch, which
        // clears OUT_DIR and so prints the usage.
        if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
            assetsDir = argv[++i];
        } else if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
            const char* text = argv[++i];
            // Only a single digit from 1 to MAX_PICTURE_SCALE passes: "3" gives scale 3, while
            // "0", "10" or "x" stop with status 2.
            if (std::strlen(text) != 1 || text[0] < '1' || text[0] > '0' + MAX_PICTURE_SCALE) {
                std::fprintf(stderr, "invitation-data build: --scale takes 1 to %d, not \"%s\"\n", MAX_PICTURE_SCALE,
                             text);
                return 2;
            }
            scale = text[0] - '0';
        } else if (argv[i][0] != '-' && outDir.empty()) {
            outDir = argv[i];
        } else {
            outDir.clear();
            break;
        }
    }
    if (outDir.empty()) {
        PrintBuildUsage(stderr);
        return 2;
    }
    // Scripts build this repository's own assets without naming them: say which folder was read.
    const bool ownAssets = assetsDir == DefaultAssetsDir();
    // This is called before BuildDataFolder, the step that writes into OUT_DIR.
    RemoveOutputsOnSignal();
    std::string error;
    // A larger scale takes seconds: a terminal sees how far the build is.
    BuildProgress progress = nullptr;
    // Progress is shown only when stderr is a terminal, so redirected output gets no
    // carriage-return lines.
    if (isatty(STDERR_FILENO) == 1)
        progress = [scale](int32_t done, int32_t steps) {
            // The percentage uses integer division, so 3 of 8 steps prints " 37%", overwriting the
            // same line each time.
            std::fprintf(stderr, "\rinvitation-data build: scale %d, %3d%%", scale, 100 * done / steps);
        };
    std::vector<std::string> notes;
    const bool built = BuildDataFolder(assetsDir, outDir, scale, error, progress, &notes);
    // The progress line is blanked with 40 spaces between carriage returns, so the next message
    // starts on a cleared line.
    if (progress) std::fprintf(stderr, "\r%40s\r", "");
    if (!built) {
        // One line per mistake, each with its file.
        for (size_t start = 0; start <= error.size();) {
            size_t end = std::min(error.find('\n', start), error.size());
            std::fprintf(stderr, "invitation-data build: %.*s\n", static_cast<int>(end - start), error.data() + start);
            start = end + 1;
        }
        return 1;
    }
    // The notes go to stdout, and only after a build that succeeded.
    for (const std::string& note : notes) std::printf("%s\n", note.c_str());
    std::printf("invitation-data build: %d pictures and %s written to %s from the assets in %s%s\n",
                SCENE_PICTURE_COUNT, SceneFileName(MUSIC_MODULE_PATH), outDir.c_str(), assetsDir.c_str(),
                ownAssets ? " (this build's own; --assets DIR reads yours)" : "");
    return 0;
}
