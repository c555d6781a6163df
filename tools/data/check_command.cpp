// invitation-data check [DIR] [--assets DIR]
#include "tools/check/check.h"
#include "tools/data/commands.h"
#include "tools/generate/generate.h"
#include "tools/generate/source_check.h"

#include "platform/data_folder.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Every mistake of an assets folder's texts, as build would stop on them.
bool ReportSources(const std::string& assetsDir) {
    // The report goes to stdout. A failure to load the sources or open the fonts prints that error
    // and counts as a failure.
    PictureSources sources;
    std::string error;
    FontLibraryHandle fonts;
    // The fonts are opened only when the sources loaded, and the handle is assigned inside the
    // test so that a failure shares the same message path.
    if (!LoadPictureSources(assetsDir, sources, error) || !(fonts = OpenFonts(DEJAVU_FONT_DIR, error))) {
        std::printf("%s\n", error.c_str());
        return false;
    }
    std::vector<SourceProblem> problems = CheckSources(sources, *fonts);
    for (const SourceProblem& problem : problems) std::printf("%s\n", DescribeProblem(problem).c_str());
    if (problems.empty())
        std::printf("the texts in %s have no mistakes build would stop on\n", assetsDir.c_str());
    else
        std::printf("%zu mistakes in the texts in %s; build stops on them\n", problems.size(), assetsDir.c_str());
    // The result is true only when no mistake was found.
    return problems.empty();
}

}  // namespace

void PrintCheckUsage(std::FILE* to) {
    std::fprintf(to,
                 "usage: invitation-data check [DIR] [--assets DIR]\n"
                 "  Reports what the program will make of each picture and the module of the data folder DIR\n"
                 "  (default: data here, else beside the tool).\n"
                 "  --assets DIR  also report every mistake in that assets folder's texts that build stops on;\n"
                 "                given alone, only those\n");
}

// Unlike build, an unknown option or a second folder only marks the usage; the scan runs to the
// end before the usage is printed with status 2.
int RunDataCheck(int argc, char** argv) {
    std::string folder, assetsDir;
    bool usage = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--assets") == 0 && i + 1 < argc)
            assetsDir = argv[++i];
        else if (argv[i][0] != '-' && folder.empty())
            folder = argv[i];
        else
            usage = true;
    }
    if (usage) {
        PrintCheckUsage(stderr);
        return 2;
    }
    // With only --assets, the texts alone; without a folder named, the one the program would read.
    bool good = true;
    // The data folder is reported when one is named, or when --assets is absent. An empty name
    // lets FindDataFolder choose the folder the program would read.
    if (!folder.empty() || assetsDir.empty()) {
        std::string error;
        const std::string dir = FindDataFolder(folder, &error);
        // A folder that cannot be found ends with status 1 at once, without reporting the assets.
        if (dir.empty()) {
            std::fprintf(stderr, "invitation-data: %s\n", error.c_str());
            return 1;
        }
        good = ReportDataFolder(dir);
    }
    // ReportSources stands left of &&, so it runs even after a failed folder report, and either
    // failure gives status 1.
    if (!assetsDir.empty()) good = ReportSources(assetsDir) && good;
    return good ? 0 : 1;
}
