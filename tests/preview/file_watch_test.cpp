// The preview's watch: which events of a folder count as saves, and which files are an editor's own;
// the preview's command line.
#include "tools/preview/file_watch.h"
#include "tests/support/scratch_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An ASSERT here returns only from this helper, so a failed open records a failure and the test
// goes on. The file is closed before returning, and the close is what the watch counts as a save.
void WriteText(const fs::path& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// The judgement is by name alone. Swap, lock, tilde, hash, backup and temporary names, vim's 4913
// probe and dot names count as an editor's own; plain files and a folder name such as pages do
// not.
TEST(FileWatch, EditorsOwnFilesAreNotSaves) {
    for (const char* name : {".show.txt.swp", ".#faq-1.txt", "faq-1.txt~", "#faq-1.txt#", "faq-1.txt.swp",
                             "show.txt.bak", "4913", "x.tmp", ".hidden"})
        EXPECT_TRUE(IsScratchName(name)) << name;
    for (const char* name : {"faq-1.txt", "show.txt", "kopf.png", "kopf@2x.png", "phatfunk.txt", "pages", "x.mod"})
        EXPECT_FALSE(IsScratchName(name)) << name;
}

// Each way an editor or a user saves, and what the watch says of it.
TEST(FileWatch, SavesAreTakenWhenCompleteWhereverTheyAre) {
    // pages/faq-1.txt exists before the watch starts, so its creation is never reported, and the
    // cases can rewrite, rename and remove it.
    ScratchFolder scratch;
    const fs::path root = scratch.path;
    fs::create_directories(root / "pages");
    WriteText(root / "pages" / "faq-1.txt", "old");
    FileWatch watch;
    std::string error;
    ASSERT_TRUE(StartFileWatch(watch, root.string(), &error)) << error;
    const struct {
        const char* what;
        std::function<void()> save;
        std::vector<std::string> saved;
    } cases[] = {
        {"written in place", [&] { WriteText(root / "pages" / "faq-1.txt", "new"); }, {"pages/faq-1.txt"}},
        {"a temporary renamed into place",
         [&] {
             WriteText(root / "pages" / ".faq-1.txt.tmp", "newer");
             fs::rename(root / "pages" / ".faq-1.txt.tmp", root / "pages" / "faq-1.txt");
         },
         {"pages/faq-1.txt"}},
        {"vim's way: swap file, probe, backup, the file written",
         [&] {
             WriteText(root / "pages" / ".faq-1.txt.swp", "swap");
             WriteText(root / "pages" / "4913", "");
             fs::remove(root / "pages" / "4913");
             fs::rename(root / "pages" / "faq-1.txt", root / "pages" / "faq-1.txt~");
             WriteText(root / "pages" / "faq-1.txt", "newest");
             fs::remove(root / "pages" / "faq-1.txt~");
         },
         {"pages/faq-1.txt"}},
        {"deleted, then made again", [&] {
             fs::remove(root / "show.txt");
             WriteText(root / "show.txt", "again");
         },
         {"show.txt"}},
        {"a folder made later, and a file in it",
         [&] {
             fs::create_directories(root / "pictures");
             WriteText(root / "pictures" / "kopf.png", "png");
         },
         {"pictures/kopf.png"}},
        {"a file saved in that folder later", [&] { WriteText(root / "pictures" / "balken1.png", "png"); },
         {"pictures/balken1.png"}},
        {"hidden and backup files alone", [&] { WriteText(root / "pages" / "faq-2.txt~", "x"); }, {}},
    };
    // show.txt is written after the watch starts and its news is drained. The deletion case then
    // has a file to remove, and the first case starts with nothing pending.
    WriteText(root / "show.txt", "first");
    WaitForFileNews(watch, 200);
    TakeSavedFiles(watch);
    // The cases run in order and build on one another: the vim case renames the file the earlier
    // cases wrote, and the balken1.png case needs the pictures folder made by the case before it.
    for (const auto& c : cases) {
        c.save();
        // At most three rounds are collected, ending at the first wait that brings no news, so a
        // case expecting nothing waits out a single round.
        std::vector<std::string> saved;
        // The news of a folder made later come in two rounds: the folder, then what is in it.
        for (int round = 0; round < 3 && WaitForFileNews(watch, 200); ++round) {
            std::vector<std::string> more = TakeSavedFiles(watch);
            saved.insert(saved.end(), more.begin(), more.end());
        }
        // Sorted and made unique because the same save may come in more than one round. Names are
        // relative to the watched root and use forward slashes.
        std::sort(saved.begin(), saved.end());
        saved.erase(std::unique(saved.begin(), saved.end()), saved.end());
        EXPECT_EQ(saved, c.saved) << c.what;
    }
    StopFileWatch(watch);
}

TEST(FileWatch, AWriteIsNotASaveUntilTheFileIsClosed) {
    ScratchFolder scratch;
    FileWatch watch;
    std::string error;
    ASSERT_TRUE(StartFileWatch(watch, scratch.path.string(), &error)) << error;
    std::FILE* file = std::fopen((scratch.path / "show.txt").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("half", file);
    // The flush puts half the text into the file while it stays open. Taking the saves then,
    // without waiting, must give nothing; only the close produces the single save.
    std::fflush(file);
    EXPECT_TRUE(TakeSavedFiles(watch).empty()) << "written, not yet closed";
    std::fputs(" and the rest", file);
    std::fclose(file);
    ASSERT_TRUE(WaitForFileNews(watch, 1000));
    EXPECT_EQ(TakeSavedFiles(watch), std::vector<std::string>{"show.txt"});
    StopFileWatch(watch);
}

}  // namespace

namespace {

// Status stays −1 when the program could not be started or did not exit normally.
struct Outcome {
    int status;
    std::string output;   // standard output and error together
};

// Runs PREVIEW_PROGRAM through the shell with the arguments as given and standard error merged
// into the pipe. It reads to end of file before pclose, and the status is the program's exit code.
Outcome RunPreview(const std::string& arguments) {
    Outcome outcome{-1, ""};
    std::FILE* pipe = popen((std::string(PREVIEW_PROGRAM) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
    int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Before any window: the usage, and refusals with their status.
TEST(PreviewCommand, SaysItsUsageAndRefusesWhatItCannotShow) {
    // Help exits 0, an unknown option or bad value 2, and a missing assets folder 1. Each case
    // passes if its text appears anywhere in the output.
    const struct {
        std::string arguments;
        int status;
        std::string says;
    } cases[] = {
        {"--help", 0, "PgUp and PgDn"},
        {"--bogus", 2, "unknown option --bogus"},
        {"--scale 5", 2, "--scale takes 1 to 4, not \"5\""},
        {"/nonexistent/assets", 1, "/nonexistent/assets is not a folder"},
    };
    for (const auto& c : cases) {
        Outcome outcome = RunPreview(c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.says), std::string::npos) << c.arguments << "\n" << outcome.output;
    }
}

}  // namespace
