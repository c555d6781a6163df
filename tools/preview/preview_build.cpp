// The preview's builds: whole into its cache at start, then only the pictures a save touches.
#include "tools/preview/preview_build.h"

#include "scene/scene_table.h"
#include "show/menu.h"
#include "tools/generate/generate.h"
#include "tools/generate/own_pictures.h"
#include "tools/generate/source_check.h"
#include "tools/preview/file_watch.h"

#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;

// What the cache was built from: every file of the assets folder with its size and
// time, and the program that built it. Equal lines: the cache is that build.
std::string SourcesStamp(const std::string& assetsDir, int32_t scale) {
    // Each line reads "NAME SIZE SECONDS.NANOSECONDS", and the stamp is compared only as a whole
    // for equality.
    std::vector<std::string> lines;
    auto fileLine = [](const fs::path& path, const std::string& name) {
        struct stat facts {};
        // A file that cannot be read still gets a line, so the stamp still differs when it appears
        // or goes away.
        if (stat(path.c_str(), &facts) != 0) return name + " ?";
        return name + " " + std::to_string(facts.st_size) + " " + std::to_string(facts.st_mtim.tv_sec) + "." +
               std::to_string(facts.st_mtim.tv_nsec);
    };
    std::error_code code;
    // The program's own file is part of the stamp, so a rebuilt program makes the cache cold.
    lines.push_back(fileLine("/proc/self/exe", fs::read_symlink("/proc/self/exe", code).string()));
    lines.push_back("scale " + std::to_string(scale));
    // A walk error ends the loop early and leaves a shorter stamp.
    for (fs::recursive_directory_iterator it(assetsDir, code), end; !code && it != end; it.increment(code)) {
        const std::string name = it->path().filename().string();
        if (IsScratchName(name)) {
            // The same names the watch ignores are skipped here, along with the contents of such
            // folders, so an editor's swap file never makes the cache cold.
            if (it->is_directory(code)) it.disable_recursion_pending();
            continue;
        }
        // Names are relative to the assets folder, as TakeSavedFiles gives them.
        if (it->is_regular_file(code)) lines.push_back(fileLine(it->path(), fs::relative(it->path(), assetsDir, code).string()));
    }
    // Directory order is unspecified, so the file lines are sorted to make the same files give the
    // same stamp, while the program and scale lines stay first.
    std::sort(lines.begin() + 2, lines.end());
    std::string stamp;
    for (const std::string& line : lines) stamp += line + "\n";
    return stamp;
}

std::string StampPath(const PreviewBuild& build) { return build.cacheDir + "/sources.txt"; }

void WriteStamp(const PreviewBuild& build) {
    std::string stamp = SourcesStamp(build.assetsDir, build.scale), error;
    // A write error is ignored: without a stamp, the next start only builds whole.
    WriteDataFile(StampPath(build), std::vector<uint8_t>(stamp.begin(), stamp.end()), error);
}

void DropStamp(const PreviewBuild& build) {
    std::error_code code;
    // With the stamp gone, the next start builds whole rather than trusting a data folder that
    // lags the sources.
    fs::remove(StampPath(build), code);
}

bool StampMatches(const PreviewBuild& build) {
    std::string stamp, error;
    // A missing or unreadable stamp never matches.
    return ReadRegularFile(StampPath(build), &stamp, &error) && stamp == SourcesStamp(build.assetsDir, build.scale);
}

bool HasBuild(const PreviewBuild& build) {
    std::error_code code;
    // The music module's file is taken as the sign that the data folder holds a build.
    return fs::is_regular_file(fs::path(build.dataDir) / SceneFileName(MUSIC_MODULE_PATH), code);
}

// The picture a file of pictures/ stands for ("kopf@2x.png" for kopf.bmp), or -1.
int32_t OwnPictureNumber(const std::string& file) {
    std::string stem = fs::path(file).stem().string();
    stem = stem.substr(0, stem.find('@'));
    for (const ScenePicture& picture : SCENE_PICTURES)
        if (fs::path(SceneFileName(picture.path)).stem().string() == stem) return picture.number;
    return -1;
}

int32_t PageNumber(const std::string& file) {
    for (int32_t k = 0; k < TEXT_PAGE_COUNT; ++k)
        if (file == PageSourceName(k)) return FIRST_TEXT_PAGE_PANEL + k;
    return -1;
}

bool ReadFileBytes(const fs::path& path, std::vector<uint8_t>* bytes) {
    std::string text, error;
    if (!ReadRegularFile(path.string(), &text, &error)) return false;
    bytes->assign(text.begin(), text.end());
    return true;
}

// Writes what differs from the data folder's file; true when it did.
bool WriteIfChanged(const fs::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::vector<uint8_t> old;
    // A file that cannot be read counts as changed, while identical bytes are left untouched, so
    // that picture is neither reported nor reloaded.
    if (ReadFileBytes(path, &old) && old == bytes) return false;
    return WriteDataFile(path, bytes, error);
}

}  // namespace

std::string PreviewCacheDir(const std::string& assetsDir, int32_t scale) {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // Uses $XDG_CACHE_HOME when it is set and not empty, else $HOME/.cache, else /tmp/.cache.
    fs::path root = xdg && *xdg ? fs::path(xdg) : fs::path(home && *home ? home : "/tmp") / ".cache";
    std::error_code code;
    // Canonical, so that "assets" and "./assets/" give the same cache folder.
    fs::path canonical = fs::weakly_canonical(assetsDir, code);
    // For example "assets-123456789-2x": the folder's name, then a hash of its whole path to tell
    // apart same-named folders elsewhere, then the scale.
    const std::string key = canonical.filename().string() + "-" +
                            std::to_string(std::hash<std::string>{}(canonical.string()) % 1000000007u) + "-" +
                            std::to_string(scale) + "x";
    return (root / "invitation-preview" / key).string();
}

bool OpenPreviewBuild(PreviewBuild& build, const std::string& assetsDir, int32_t scale, bool* warm, Rebuilt* rebuilt,
                      std::string* error) {
    build.assetsDir = assetsDir;
    build.scale = scale;
    build.cacheDir = PreviewCacheDir(assetsDir, scale);
    build.dataDir = build.cacheDir + "/data";
    build.fonts = OpenFonts(DEJAVU_FONT_DIR, *error);
    if (!build.fonts) return false;
    *warm = StampMatches(build) && HasBuild(build);
    *rebuilt = {};
    // A fault in them is the build's to name.
    std::string unread;
    // Read errors are ignored here, because the build below reports the same faults itself.
    LoadPictureSources(assetsDir, build.sources, unread);
    // The cache's stamp and a build that went through both say every text is good.
    if (*warm) {
        // Filled to TEXT_PAGE_COUNT, so the first RebuildForSaves rechecks only the pages that
        // were saved.
        build.pageProblems.assign(TEXT_PAGE_COUNT, {});
        return true;
    }
    std::string mistake;
    if (BuildDataFolder(assetsDir, build.dataDir, scale, mistake)) {
        build.pageProblems.assign(TEXT_PAGE_COUNT, {});
        // The stamp is written only after a build that went through.
        WriteStamp(build);
        return true;
    }
    rebuilt->mistake = mistake;
    DropStamp(build);
    // Everything is drawn again once the sources are good.
    for (const ScenePicture& picture : SCENE_PICTURES) build.pending.insert(picture.number);
    build.musicPending = true;
    // An earlier good build in the cache is kept and shown under the mistake.
    if (HasBuild(build)) return true;
    // With an empty cache, this program's own assets are built, so the show has data to open.
    if (!BuildDataFolder(DefaultAssetsDir(), build.dataDir, scale, *error)) return false;
    return true;
}

Rebuilt RebuildForSaves(PreviewBuild& build, const std::vector<std::string>& saved) {
    Rebuilt rebuilt;
    // Starts true after an open that failed, when `pageProblems` has not been filled, so that
    // every page gets checked.
    bool showSaved = build.pageProblems.size() != static_cast<size_t>(TEXT_PAGE_COUNT);
    std::set<int32_t> pagesSaved;
    for (const std::string& file : saved) {
        const fs::path path(file);
        // Only files directly in pages/, pictures/ or music/ match, so "pages/a/b.txt" touches
        // nothing.
        const std::string folder = path.parent_path().string();
        if (file == "show.txt") {
            for (const ScenePicture& picture : SCENE_PICTURES) build.pending.insert(picture.number);
            showSaved = true;
        } else if (folder == "pages") {
            int32_t number = PageNumber(path.filename().string());
            if (number >= 0) build.pending.insert(number);
            if (number >= 0) pagesSaved.insert(number - FIRST_TEXT_PAGE_PANEL);
        } else if (folder == "pictures") {
            int32_t number = OwnPictureNumber(path.filename().string());
            if (number >= 0) build.pending.insert(number);
        } else if (folder == "music") {
            build.musicPending = true;
        }
    }
    std::string& mistake = rebuilt.mistake;
    // A mistake anywhere holds every picture back, as the data tool's build does.
    if (!LoadPictureSources(build.assetsDir, build.sources, mistake)) return rebuilt;
    std::vector<SourceProblem> problems = CheckShowSources(build.sources, *build.fonts);
    build.pageProblems.resize(TEXT_PAGE_COUNT);
    for (int32_t k = 0; k < TEXT_PAGE_COUNT; ++k) {
        // Pages that were not saved keep the problems found at their last check.
        if (!showSaved && !pagesSaved.contains(k)) continue;
        build.pageProblems[k].clear();
        CheckPageSource(build.sources, *build.fonts, k, build.pageProblems[k]);
    }
    // Remembered problems of unsaved pages still hold everything back.
    for (const std::vector<SourceProblem>& page : build.pageProblems)
        problems.insert(problems.end(), page.begin(), page.end());
    if (!problems.empty()) {
        mistake = DescribeProblems(problems);
        DropStamp(build);
        return rebuilt;
    }
    std::vector<GeneratedPicture> pictures;
    for (int32_t number : build.pending) {
        GeneratedPicture picture;
        // Returns with `pending` untouched, so the next save tries every picture again.
        if (!DrawPicture(build.sources, *build.fonts, number, build.scale, picture, mistake)) return rebuilt;
        pictures.push_back(std::move(picture));
    }
    // Also with no picture to draw: a misnamed file in pictures/ is named.
    if (!UseOwnPictures(build.assetsDir, build.scale, pictures, nullptr, mistake)) return rebuilt;
    std::vector<uint8_t> module;
    if (build.musicPending && !BuildMusic(build.assetsDir, module, mistake)) return rebuilt;

    for (const GeneratedPicture& picture : pictures) {
        // Empty bytes mean the encoding failed, with the reason in `mistake`.
        std::vector<uint8_t> bytes = EncodeBmp(picture.picture, picture.kind, mistake);
        if (bytes.empty()) return rebuilt;
        const bool changed = WriteIfChanged(fs::path(build.dataDir) / picture.fileName, bytes, mistake);
        // WriteIfChanged's false alone only means the bytes were unchanged, so a write failure is
        // told by a non-empty `mistake`.
        if (!mistake.empty()) return rebuilt;
        if (changed) rebuilt.pictures.push_back(picture.number);
    }
    // Cleared only once every picture is written.
    build.pending.clear();
    if (build.musicPending) {
        rebuilt.music = WriteIfChanged(fs::path(build.dataDir) / SceneFileName(MUSIC_MODULE_PATH), module, mistake);
        if (!mistake.empty()) return rebuilt;
        build.musicPending = false;
    }
    // The stamp now describes the sources this data folder was built from.
    WriteStamp(build);
    return rebuilt;
}
