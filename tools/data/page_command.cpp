// invitation-data page OUT.json [--assets DIR]: what the web page says, from an assets folder.
#include "platform/files.h"
#include "tools/check/music_shape.h"
#include "tools/data/commands.h"
#include "tools/generate/generate.h"
#include "tools/generate/source_check.h"
#include "tools/generate/web_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

void PrintPageUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: invitation-data page OUT.json [--assets DIR]\n"
                 "  Writes what the web page takes from an assets folder's texts as JSON: its language, title,\n"
                 "  description, the party's facts and makers, the pages as HTML and the moment of the preview\n"
                 "  picture (the menu's first page, settled). Stops on every mistake build stops on, and on a\n"
                 "  missing page key of show.txt (party.group, party.dates, party.place, page.language).\n"
                 "  --assets DIR  the assets folder to read (default: this build's own, %s)\n",
                 DefaultAssetsDir().c_str());
}

// The command line is read as build reads it: the first plain word is OUT.json, and any other word
// or an option missing its value clears it, which prints the usage.
int RunDataPage(int argc, char** argv) {
    std::string out, assetsDir = DefaultAssetsDir();
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc) {
            assetsDir = argv[++i];
        } else if (argv[i][0] != '-' && out.empty()) {
            out = argv[i];
        } else {
            out.clear();
            break;
        }
    }
    if (out.empty()) {
        PrintPageUsage(stderr);
        return 2;
    }
    RemoveOutputsOnSignal();
    // fail prints each line of the error with the command's prefix and returns 1, so each "return
    // fail(...)" exits with status 1.
    auto fail = [](const std::string& error) {
        for (size_t start = 0; start <= error.size();) {
            size_t end = std::min(error.find('\n', start), error.size());
            std::fprintf(stderr, "invitation-data page: %.*s\n", static_cast<int>(end - start), error.data() + start);
            start = end + 1;
        }
        return 1;
    };
    PictureSources sources;
    std::string error;
    FontLibraryHandle fonts;
    if (!LoadPictureSources(assetsDir, sources, error) || !(fonts = OpenFonts(DEJAVU_FONT_DIR, error)))
        return fail(error);
    std::vector<SourceProblem> problems = CheckSources(sources, *fonts);
    // Missing page keys are added after the text mistakes, so all of them are reported together in
    // one failure.
    for (SourceProblem& problem : CheckPageKeys(sources)) problems.push_back(std::move(problem));
    if (!problems.empty()) return fail(DescribeProblems(problems));
    // The preview is the menu as it stands once it has settled after the music's intro.
    std::vector<uint8_t> module;
    std::string musicSource;
    if (!ChooseMusic(assetsDir, module, musicSource, error)) return fail(error);
    // The module's bytes are copied into the char vector that TraceMusicShape takes.
    const MusicShape shape = TraceMusicShape(std::vector<char>(module.begin(), module.end()));
    // A module that cannot be loaded also leaves reachesSecondOrder false, so it ends here with
    // the same message.
    if (!shape.reachesSecondOrder) return fail("the music (" + musicSource + "): its intro never ends");
    // The intro's end is rounded up to whole milliseconds before the settle time is added: 20.0004
    // s gives 20001 ms plus PREVIEW_SETTLE_MS.
    const int32_t previewMs = static_cast<int32_t>(std::ceil(shape.introSeconds * 1000)) + PREVIEW_SETTLE_MS;
    OutputFile file;
    const std::string json = WebPageJson(sources, previewMs);
    if (!OpenOutputFile(file, out, &error)) return fail(error);
    // On a short write, the output file is discarded instead of committed.
    if (std::fwrite(json.data(), 1, json.size(), file.stream) != json.size()) {
        DiscardOutputFile(file);
        return fail("cannot write " + out);
    }
    if (!CommitOutputFile(file, &error)) return fail(error);
    return 0;
}
