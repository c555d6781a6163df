// The preview's data: the data tool's build of an assets folder into a cache folder of
// the preview's own, then rebuilt piece by piece, only what a saved file touches.
#pragma once

#include "tools/generate/pictures.h"
#include "tools/generate/source_check.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct PreviewBuild {
    std::string assetsDir;
    int32_t scale = 1;
    std::string cacheDir;   // the cache of this folder at this scale
    std::string dataDir;    // its data folder, which the show loads
    FontLibraryHandle fonts;
    PictureSources sources;          // as last read
    std::vector<std::vector<SourceProblem>> pageProblems;   // each text page's, as last checked; empty: unchecked
    std::set<int32_t> pending;       // pictures to draw again once the sources are good
    bool musicPending = false;
};

// What the sources say is wrong, a line each ("FILE: line N: message"); empty when good.
struct Rebuilt {
    std::vector<int32_t> pictures;   // the pictures whose files in the data folder changed
    bool music = false;              // the module changed
    std::string mistake;
};

// The cache folder of an assets folder at a scale: under $XDG_CACHE_HOME (else ~/.cache)
// /invitation-preview/, one folder per assets folder and scale.
std::string PreviewCacheDir(const std::string& assetsDir, int32_t scale);

// Makes the data folder: as it is when the cache holds the build of these very files
// by this very program (`warm`), else built whole. When the sources are at fault the
// mistake is returned in `rebuilt` and the last good build of the cache is used, or,
// in an empty cache, the build of this program's own assets. False, with `error`,
// only when no data folder can be had.
bool OpenPreviewBuild(PreviewBuild& build, const std::string& assetsDir, int32_t scale, bool* warm, Rebuilt* rebuilt,
                      std::string* error);

// Rebuilds what the saved files (paths below the assets folder) touch: a page its
// picture, show.txt every picture drawn from it, a picture of one's own its picture,
// music/ the module. show.txt is checked every time, a page when it or show.txt was
// saved (the others' mistakes are remembered), so a mistake stays until the save that
// mends it; what it held back is done then.
Rebuilt RebuildForSaves(PreviewBuild& build, const std::vector<std::string>& saved);
