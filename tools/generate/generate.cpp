// Building the data folder from the sources in assets/.
#include "tools/generate/generate.h"

#include "scene/scene_table.h"
#include "show/menu.h"
#include "tools/check/music_shape.h"
#include "tools/generate/module.h"
#include "tools/generate/own_pictures.h"
#include "tools/generate/source_check.h"

#include "music/module_file.h"
#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <filesystem>

namespace {

// The module formats a group's own music may come in, as file name endings.
constexpr const char* MODULE_ENDINGS[] = {".mod", ".xm", ".s3m", ".it"};
// The score and samples the music is made from otherwise.
constexpr const char* SCORE_FILES[] = {"phatfunk.txt", "samples.txt"};

std::string Lower(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool IsModuleName(const std::string& name) {
    const std::string lower = Lower(name);
    for (const char* ending : MODULE_ENDINGS) {
        const std::string e(ending);
        // The match ignores case, and the name must be longer than the ending. "Song.XM" counts,
        // but a file named just ".mod" does not.
        if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
    }
    return false;
}

}  // namespace

bool ChooseMusic(const std::string& assetsDir, std::vector<uint8_t>& module, std::string& source,
                 std::string& error) {
    const std::string musicDir = assetsDir + "/music";
    std::vector<std::string> modules, scores;
    std::error_code code;
    // With the error_code form, a folder that cannot be listed yields no entries instead of
    // throwing. The build then falls through to reading the score, whose error names the missing
    // file.
    for (const auto& entry : std::filesystem::directory_iterator(musicDir, code)) {
        const std::string name = entry.path().filename().string();
        if (IsModuleName(name)) modules.push_back(name);
        for (const char* score : SCORE_FILES)
            if (name == score) scores.push_back(name);
    }
    // Directory order is unspecified. Sorting makes the message name the same first two modules on
    // every run.
    std::sort(modules.begin(), modules.end());
    if (modules.size() > 1) {
        error = musicDir + ": " + std::to_string(modules.size()) + " modules (" + modules[0] + ", " + modules[1] +
                "...): keep the one the show plays";
        return false;
    }
    // A module and a score together are refused rather than picking one. The message names both
    // score files when both are there, else the one found.
    if (modules.size() == 1 && !scores.empty()) {
        error = musicDir + ": both a module of your own (" + modules[0] + ") and the score it would be made from (" +
                scores[0] + "): remove " + (scores.size() > 1 ? "phatfunk.txt and samples.txt" : scores[0]) +
                " to use " + modules[0] + ", or " + modules[0] + " to use the score";
        return false;
    }
    if (modules.size() == 1) {
        const std::string path = musicDir + "/" + modules[0];
        std::string failure;
        std::vector<char> bytes = ReadModuleFile(path, &failure);
        // An empty result is treated as a failure, so an empty module file is reported as
        // unreadable.
        if (bytes.empty()) {
            error = path + ": cannot be read (" + failure + ")";
            return false;
        }
        module.assign(bytes.begin(), bytes.end());
        source = "your own module music/" + modules[0] + ", copied as it is";
        return true;
    }
    // With no module present, both score files are required. Either one missing returns
    // ReadTextFile's error unchanged.
    std::string score, samples;
    if (!ReadTextFile(musicDir + "/" + SCORE_FILES[0], score, error)) return false;
    if (!ReadTextFile(musicDir + "/" + SCORE_FILES[1], samples, error)) return false;
    if (!BuildModule(score, samples, module, error)) {
        error = musicDir + ": " + error;
        return false;
    }
    source = std::string("made from music/") + SCORE_FILES[0] + " and music/" + SCORE_FILES[1];
    return true;
}

namespace {

// The music's shape, or why the show cannot follow it.
bool JudgeMusic(const std::vector<uint8_t>& module, const std::string& source, std::vector<std::string>* notes,
                std::string& error) {
    // The bytes are copied to a char vector for the tracer. Any problem fails the build, and
    // warnings only become notes.
    const ShapeJudgement judgement = JudgeMusicShape(TraceMusicShape(std::vector<char>(module.begin(), module.end())));
    if (!judgement.problem.empty()) {
        error = "the music (" + source + "): the show cannot follow it: " + judgement.problem;
        return false;
    }
    // With no notes vector the judgement is still made; only the report is skipped.
    if (!notes) return true;
    notes->push_back("music: " + source);
    for (const std::string& line : judgement.lines) notes->push_back("music: " + line);
    for (const std::string& warning : judgement.warnings) notes->push_back("warning: music: " + warning);
    return true;
}

}  // namespace

bool WriteDataFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    OutputFile file;
    if (!OpenOutputFile(file, path.string(), &error)) return false;
    // A short write is reported with errno's text. The file is then not committed.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream) != bytes.size()) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    return CommitOutputFile(file, &error);
}

std::string DefaultAssetsDir() {
    return INVITATION_ASSETS_DIR;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    return ReadRegularFile(path, &text, &error);
}

bool LoadPictureSources(const std::string& assetsDir, PictureSources& sources, std::string& error) {
    sources.assetsDir = assetsDir;
    sources.showName = assetsDir + "/show.txt";
    if (!ReadTextFile(sources.showName, sources.show, error)) return false;
    // Editors that write a byte-order mark mean nothing by it.
    sources.show.erase(0, sources.show.size() - WithoutByteOrderMark(sources.show).size());
    sources.texts = ParseShowTexts(sources.show, error, &sources.keyLines);
    if (!error.empty()) {
        error = sources.showName + ": " + error;
        return false;
    }
    sources.pages.clear();
    sources.pageNames.clear();
    for (int32_t k = 0; k < TEXT_PAGE_COUNT; ++k) {
        std::string path = assetsDir + "/pages/" + PageSourceName(k);
        std::string page;
        // A missing page is one of the mistakes the check names, with the rest.
        std::error_code code;
        // A page that does not exist gets an empty entry and its path, so pages and pageNames stay
        // indexed by k for the check to name it. If existence cannot be determined, the code is
        // set and the read below reports the error.
        if (!std::filesystem::exists(path, code) && !code) {
            sources.pages.emplace_back();
            sources.pageNames.push_back(path);
            continue;
        }
        if (!ReadTextFile(path, page, error)) return false;
        page.erase(0, page.size() - WithoutByteOrderMark(page).size());
        sources.pages.push_back(page);
        sources.pageNames.push_back(path);
    }
    return true;
}

bool BuildMusic(const std::string& assetsDir, std::vector<uint8_t>& module, std::string& error,
                std::vector<std::string>* notes) {
    std::string source;
    // Short-circuits: the music is judged only once one source has been chosen and built.
    return ChooseMusic(assetsDir, module, source, error) && JudgeMusic(module, source, notes, error);
}

bool BuildDataFolder(const std::string& assetsDir, const std::string& outDir, int32_t scale, std::string& error,
                     const BuildProgress& progress, std::vector<std::string>* notes) {
    PictureSources sources;
    if (!LoadPictureSources(assetsDir, sources, error)) return false;
    // The music first: a module the show cannot follow stops the build before the pictures are drawn.
    std::vector<uint8_t> module;
    if (!BuildMusic(assetsDir, module, error, notes)) return false;
    FontLibraryHandle fonts = OpenFonts(DEJAVU_FONT_DIR, error);
    if (!fonts) return false;
    // Every mistake a viewer would see, all named at once, before anything is drawn.
    if (std::vector<SourceProblem> problems = CheckSources(sources, *fonts); !problems.empty()) {
        error = DescribeProblems(problems);
        return false;
    }
    // Drawing each picture, writing each file.
    const int32_t steps = 2 * SCENE_PICTURE_COUNT + 1;
    int32_t done = 0;
    auto step = [&] {
        if (progress) progress(++done, steps);
    };
    std::vector<GeneratedPicture> pictures;
    if (!DrawPictures(sources, *fonts, scale, pictures, error, [&](const GeneratedPicture&) { step(); })) return false;
    // Own pictures from assets may replace drawn ones before encoding.
    if (!UseOwnPictures(assetsDir, scale, pictures, notes, error)) return false;


    std::error_code code;
    // An existing folder is not an error here; only a failure to create it is.
    std::filesystem::create_directories(outDir, code);
    if (code) {
        error = "cannot create " + outDir + ": " + code.message();
        return false;
    }
    for (const GeneratedPicture& picture : pictures) {
        std::vector<uint8_t> bytes = EncodeBmp(picture.picture, picture.kind, error);
        // An empty encoding is a failure, reported under the picture's file name.
        if (bytes.empty()) {
            error = picture.fileName + ": " + error;
            return false;
        }
        if (!WriteDataFile(std::filesystem::path(outDir) / picture.fileName, bytes, error)) return false;
        step();
    }
    // The module is written last, after every picture, under the scene's name for it.
    if (!WriteDataFile(std::filesystem::path(outDir) / SceneFileName(MUSIC_MODULE_PATH), module, error)) return false;
    step();
    return true;
}
