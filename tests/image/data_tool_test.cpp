// invitation-data decode and check, run as the makers run them.
#include "scene/scene_table.h"
#include "tests/image/bmp_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/tool_run.h"
#include "tests/music/tiny_mod.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>

namespace {

// Binary mode, so the PPM comparison sees every byte as written; a file that cannot be opened
// reads as an empty string.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `prefix` runs the tool through another program, such as on-full-disk.
ToolRun RunTool(const ScratchFolder& folder, const std::string& arguments, const std::string& prefix = "") {
    // Single quotes keep spaces in the tool's path intact for the shell, and "timeout 20" ends a
    // run that hangs, such as one blocked opening a FIFO; the prefix goes before the quoted tool,
    // so a wrapper receives the tool and its arguments as its own trailing ones.
    return RunCommandIn(folder, "timeout 20 " + prefix + "'" + INVITATION_DATA_TOOL + "' " + arguments);
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The report line of one file: the line that holds its name.
std::string LineOf(const std::string& report, const std::string& name) {
    std::istringstream lines(report);
    std::string line;
    // The name must have a space on each side, so a longer name that merely ends in it, such as
    // "xgfx.bmp" for "gfx.bmp", does not match.
    while (std::getline(lines, line))
        if (line.find(" " + name + " ") != std::string::npos) return line;
    // Empty when no line names the file.
    return {};
}

TEST(DataTool, DecodeWritesTopRowFirst) {
    ScratchFolder folder;
    // The expected PPM lists the pixels with values 3 and 4 first, then 1 and 2: the callback's y
    // = 0 row ends up as the PPM's bottom row, and each value lands in the blue byte.
    const std::string in = folder.Write("in.bmp", Assemble24(2, 2, [](int x, int y) {
        return y == 0 ? (x ? 0x000002u : 0x000001u) : (x ? 0x000004u : 0x000003u);
    }));
    const ToolRun run = RunTool(folder, "decode " + Quoted(in) + " " + Quoted(folder.path / "out.ppm"));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // "P6", width, height and maximum 255, then 2 x 2 pixels of 3 bytes; the length 12 is given
    // because the literal starts with NUL bytes.
    const std::string expected = std::string("P6\n2 2\n255\n") + std::string("\0\0\3\0\0\4\0\0\1\0\0\2", 12);
    EXPECT_EQ(ReadText(folder.path / "out.ppm"), expected);
}

TEST(DataTool, DecodeFailuresGiveTheLoadersMessage) {
    ScratchFolder folder;
    BmpPieces v5;
    // A 124-byte header with nothing else changed, which the loader does not know.
    v5.headerSize = 124;
    v5.pixels = {1, 2, 3, 0};
    const std::string bad = folder.Write("v5.bmp", AssembleBmp(v5));
    const std::string missing = (folder.path / "none.bmp").string();
    const struct {
        std::string in;
        std::string err;
    } cases[] = {
        {bad, "Error: " + bad + ": Unknown DIB file format.\n"},
        {missing, "Error: Failed to open DIB file " + missing + ".\n"},
    };
    // Each failure exits 1 with "Error: " and the loader's own message, and must leave no out.ppm,
    // so no case is helped by an earlier one's file.
    for (const auto& c : cases) {
        const ToolRun run = RunTool(folder, "decode " + Quoted(c.in) + " " + Quoted(folder.path / "out.ppm"));
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_FALSE(std::filesystem::exists(folder.path / "out.ppm"));
    }
    // A missing OUT.ppm is a usage error, status 2, not a failed decode.
    EXPECT_EQ(RunTool(folder, "decode " + Quoted(bad)).status, 2);
}

// Nothing that is not a regular file is opened, so nothing waits on a FIFO;
// the PPM appears only when complete, and an older one stays until then.
TEST(DataTool, DecodeNeverWaitsAndNeverLeavesAPartialFile) {
    ScratchFolder folder;
    const std::string fifo = (folder.path / "fifo.bmp").string();
    // The FIFO has no writer, so opening it would block until timeout ends the run; status 1 with
    // the open message shows the tool turned it down without waiting.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.path / "folder.bmp");
    // 196,623 bytes of PPM for a disk of 64 KiB.
    const std::string big = folder.Write("big.bmp", Assemble24(256, 256, [](int x, int y) {
        return static_cast<uint32_t>(x * 0x010203 + y * 0x030201);
    }));
    // The seed folder's contents, an out.ppm holding "old", are what the full disk starts with;
    // the disk folder is where the tool writes.
    const std::string seed = (folder.path / "seed").string();
    const std::string disk = (folder.path / "disk").string();
    folder.Write("seed/out.ppm", {'o', 'l', 'd'});
    std::filesystem::create_directory(disk);
    // A 64 KiB disk; the trailing space lets RunTool append the quoted tool directly.
    const std::string fullDisk = std::string("'") + ON_FULL_DISK + "' 64 " + Quoted(seed) + " " + Quoted(disk) + " ";
    // Only the big picture gets far enough to write; its message goes on after the colon with the
    // system's reason, which is why the check below uses find rather than equality.
    const struct {
        std::string command;
        std::string err;
    } cases[] = {
        {"decode " + Quoted(fifo), "Error: Failed to open DIB file " + fifo + ".\n"},
        {"decode " + Quoted(folder.path / "folder.bmp"),
         "Error: Failed to open DIB file " + (folder.path / "folder.bmp").string() + ".\n"},
        {"decode " + Quoted(big), "Error: cannot write " + disk + "/out.ppm: "},
    };
    for (const auto& c : cases) {
        // The tool runs on a full disk that holds an older out.ppm; the listing of what is left follows.
        const ToolRun run = RunTool(folder, c.command + " " + Quoted(disk + "/out.ppm"), fullDisk);
        EXPECT_EQ(run.status, 1) << c.command << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // The same listing line in every case shows that no failure, not even running out of space
        // midway, replaced or shortened the older file.
        EXPECT_EQ(run.out, "./out.ppm 3 149603e6c03516362a8da23f624db945\n") << c.command;   // "old"
    }
}

// A folder check accepts: each scene picture as an 8 x 4, 24-bit BMP under the name SceneFileName
// gives it, and a module with two orders.
void WriteGoodFolder(const ScratchFolder& folder) {
    for (const ScenePicture& picture : SCENE_PICTURES)
        folder.Write(std::string("data/") + SceneFileName(picture.path),
                     Assemble24(8, 4, [](int x, int y) { return 0x10101u * static_cast<uint32_t>(x + y); }));
    folder.Write("data/phatfunk.mod", BuildTinyMod(TinyModOfTwoOrders()));
}

TEST(DataTool, CheckPassesAGoodFolderAndWarnsWithoutFailing) {
    ScratchFolder folder;
    WriteGoodFolder(folder);
    // Replaces picture 51's file with one 6 pixels wide, which must warn while the status stays 0.
    folder.Write("data/gfx.bmp", Assemble24(6, 4, [](int, int) { return 0u; }));
    const ToolRun run = RunTool(folder, "check " + Quoted(folder.path / "data"));
    EXPECT_EQ(run.status, 0) << run.out;
    for (const ScenePicture& picture : SCENE_PICTURES) {
        const std::string line = LineOf(run.out, SceneFileName(picture.path));
        ASSERT_FALSE(line.empty()) << picture.path;
        if (picture.number == 51) {
            // The warning names the width and a power of two, 8, to scale it to.
            EXPECT_NE(line.find("width 6 is not a power of two"), std::string::npos) << line;
            EXPECT_NE(line.find("scale it to 8"), std::string::npos) << line;
        } else {
            EXPECT_NE(line.find(" yes "), std::string::npos) << line;
            EXPECT_NE(line.find(" 8x4 "), std::string::npos) << line;
            EXPECT_EQ(line.substr(line.size() - 2), "OK") << line;
        }
    }
    EXPECT_EQ(LineOf(run.out, "phatfunk.mod").substr(LineOf(run.out, "phatfunk.mod").size() - 2), "OK");
    // The warned picture still counts as one that loads.
    EXPECT_NE(run.out.find("41 of 41 pictures load"), std::string::npos) << run.out;
    // rfind with position 0 only matches at the start, so the report must open with the scale and
    // screen size.
    EXPECT_EQ(run.out.rfind("pictures at scale 1, for a screen of 640 x 480\n", 0), 0u) << run.out;
}

// With no folder named, check looks where the program looks: data here, else beside the tool.
TEST(DataTool, CheckWithoutAFolderFindsItAsTheProgramDoes) {
    ScratchFolder here;
    WriteGoodFolder(here);
    std::filesystem::remove(here.path / "data/opac.bmp");
    {
        WorkingFolder inside(here.path);
        const ToolRun run = RunTool(here, "check");
        // opac.bmp was removed only here, so 40 of 41 proves check read this working folder's data
        // rather than the one beside the tool.
        EXPECT_NE(run.out.find("40 of 41 pictures load"), std::string::npos) << run.out << run.err;
    }
    ScratchFolder empty;
    // The first WorkingFolder went out of scope with its block, so this one changes from the
    // original working folder to an empty one with no data.
    WorkingFolder inside(empty.path);
    const ToolRun run = RunTool(empty, "check");
    const std::filesystem::path beside = std::filesystem::path(INVITATION_DATA_TOOL).parent_path() / "data";
    // Whether a data folder sits beside the built tool depends on the build tree, so both outcomes
    // are accepted; the error names the working folder's data first, then the one beside the tool.
    if (std::filesystem::is_directory(beside)) {
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("41 of 41 pictures load"), std::string::npos) << run.out;
    } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "invitation-data: no data folder: neither " + (empty.path / "data").string() + " nor " +
                               beside.string() + " exists\n");
    }
}

TEST(DataTool, CheckNamesEachProblemAndWhatToDo) {
    ScratchFolder folder;
    WriteGoodFolder(folder);
    std::filesystem::remove(folder.path / "data/opac.bmp");
    std::filesystem::remove(folder.path / "data/phatfunk.mod");
    BmpPieces v4;
    // 96 bytes are exactly 8 x 4 pixels of 3 bytes, so only the 108-byte header is wrong.
    v4.headerSize = 108, v4.width = 8, v4.height = 4;
    v4.pixels.assign(96, 0);
    folder.Write("data/kopf.bmp", AssembleBmp(v4));
    std::vector<uint8_t> cut = Assemble24(8, 4, [](int, int) { return 0u; });
    // 60 bytes, fewer than the 96 its pixels alone need, so the file ends before its pixel data
    // does.
    cut.resize(60);
    folder.Write("data/font1.bmp", cut);
    BmpPieces rle2;
    // 8 bits with compression 2, which the report names RLE4 and does not read.
    rle2.width = 8, rle2.height = 4, rle2.bitsPerPixel = 8, rle2.compression = 2;
    rle2.palette.assign(256, 0);
    rle2.pixels = {0, 1};
    folder.Write("data/code.bmp", AssembleBmp(rle2));

    const ToolRun run = RunTool(folder, "check " + Quoted(folder.path / "data"));
    EXPECT_EQ(run.status, 1) << run.out;
    // Each text is looked for only on the named file's line, so a message printed on another
    // file's line does not count; one file can have several texts, one per column.
    const struct {
        const char* name;
        const char* text;
    } expected[] = {
        {"opac.bmp", " no "},
        {"opac.bmp", "missing: the program reports \"texture data\\opac.bmp not found!\""},
        {"kopf.bmp", " 108 "},
        {"kopf.bmp", " 8x4 "},
        {"kopf.bmp", "does not load (\"Unknown DIB file format.\"): 108-byte header: save it as a BMP with a "
                     "40-byte header, for example \"BMP3\""},
        {"font1.bmp", "does not load (\"Image file conversion error.\"): the file ends before"},
        {"code.bmp", " RLE4 "},
        {"code.bmp", "8 bits with compression RLE4 cannot be read: save it with 24 bits, uncompressed"},
        {"phatfunk.mod", "missing: the program stops with \"cannot play audio\""},
    };
    for (const auto& e : expected) {
        const std::string line = LineOf(run.out, e.name);
        EXPECT_NE(line.find(e.text), std::string::npos) << e.name << ": " << line;
    }
    // scr1.bmp is left alone and still ends in "OK": the broken files do not affect the others.
    EXPECT_EQ(LineOf(run.out, "scr1.bmp").substr(LineOf(run.out, "scr1.bmp").size() - 2), "OK");
    // opac, kopf, font1 and code fail, so 41 - 4 = 37; the missing module is judged apart from the
    // pictures.
    EXPECT_NE(run.out.find("37 of 41 pictures load"), std::string::npos) << run.out;
}

// check loads the module as the program does and tells of what the player
// loads without a word: a file cut short is usable, damaged.
TEST(DataTool, CheckJudgesTheModuleAsThePlayerLoadsIt) {
    const std::vector<uint8_t> whole = BuildTinyMod(TinyModOfTwoOrders());
    // Keeps the first size bytes of the complete module.
    auto cut = [&](size_t size) { return std::vector<uint8_t>(whole.begin(), whole.begin() + size); };
    enum Kind { FILE, FOLDER, FIFO };
    // Either cut still loads and is reported as usable but damaged, yet gives status 1, as does
    // every case but the whole module.
    const struct {
        const char* what;
        Kind kind;
        std::vector<uint8_t> bytes;
        int status;
        const char* statusText;
        const char* summary;
    } cases[] = {
        {"whole", FILE, whole, 0, "OK", "the module is usable"},
        {"one byte short", FILE, cut(whole.size() - 1), 1, "usable, damaged: sample 1 is cut short; the program plays "
                                                           "what the player loads",
         "the module is usable, damaged"},
        {"its header alone", FILE, cut(1084), 1, "usable, damaged: the pattern data is cut short: 1084 of 3132 bytes; "
                                                 "sample 1 is missing: the file ends before it",
         "the module is usable, damaged"},
        {"no module", FILE, std::vector<uint8_t>(2048, 0), 1, "does not load (the player cannot load it as a module): "
                                                              "the program stops with \"cannot play audio\"",
         "the module is not usable"},
        {"empty", FILE, {}, 1, "does not load (it is empty)", "the module is not usable"},
        {"a folder", FOLDER, {}, 1, "does not load (it is a folder): the program stops with \"cannot play audio\"; "
                                    "put a file in its place",
         "the module is not usable"},
        {"a FIFO", FIFO, {}, 1, "does not load (it is not a regular file)", "the module is not usable"},
        {"one order", FILE, BuildTinyMod(TinyMod{}), 1,
         "the show cannot follow it: it never reaches its second order", "the module is not usable"},
    };
    // A fresh folder per case starts from the good set and replaces only the module, so the
    // pictures give 41 of 41 in every case.
    for (const auto& c : cases) {
        ScratchFolder folder;
        WriteGoodFolder(folder);
        const std::filesystem::path module = folder.path / "data/phatfunk.mod";
        std::filesystem::remove(module);
        if (c.kind == FILE) folder.Write("data/phatfunk.mod", c.bytes);
        if (c.kind == FOLDER) std::filesystem::create_directory(module);
        if (c.kind == FIFO) {
            ASSERT_EQ(mkfifo(module.c_str(), 0600), 0);
        }
        const ToolRun run = RunTool(folder, "check " + Quoted(folder.path / "data"));
        EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out;
        const std::string line = LineOf(run.out, "phatfunk.mod");
        EXPECT_NE(line.find(c.statusText), std::string::npos) << c.what << ": " << line;
        // The summary joins the picture count and the module's verdict with "; " and ends the
        // line, so the newline keeps "usable" from matching a longer "usable, damaged".
        EXPECT_NE(run.out.find(std::string("41 of 41 pictures load; ") + c.summary + "\n"), std::string::npos)
            << c.what << ": " << run.out;
    }
}

// A picture that is a FIFO or a folder is reported at once as one that cannot be read.
TEST(DataTool, CheckReadsNoPictureThatIsNotARegularFile) {
    ScratchFolder folder;
    WriteGoodFolder(folder);
    std::filesystem::remove(folder.path / "data/kopf.bmp");
    // A FIFO with no writer: the report has to come without waiting on it, inside RunTool's 20
    // seconds.
    ASSERT_EQ(mkfifo((folder.path / "data/kopf.bmp").c_str(), 0600), 0);
    std::filesystem::remove(folder.path / "data/gfx.bmp");
    std::filesystem::create_directory(folder.path / "data/gfx.bmp");
    const ToolRun run = RunTool(folder, "check " + Quoted(folder.path / "data"));
    EXPECT_EQ(run.status, 1) << run.out;
    // The FIFO's line quotes the loader's message with the program's backslash path before the
    // check's own reason.
    EXPECT_NE(LineOf(run.out, "kopf.bmp")
                  .find("does not load (\"Failed to open DIB file data\\kopf.bmp.\"): cannot be read (it is not a "
                        "regular file): put a file in its place"),
              std::string::npos)
        << run.out;
    EXPECT_NE(LineOf(run.out, "gfx.bmp").find("cannot be read (it is a folder): put a file in its place"),
              std::string::npos)
        << run.out;
    // Two of 41 fail, and the module is untouched, so it stays usable.
    EXPECT_NE(run.out.find("39 of 41 pictures load; the module is usable"), std::string::npos) << run.out;
}

}  // namespace

// Help is asked for, not a mistake: status 0, every command and option on stdout.
TEST(DataTool, HelpListsEveryCommandAndOption) {
    ScratchFolder folder;
    const struct {
        std::string arguments;
        std::vector<std::string> words;
    } cases[] = {
        {"--help", {"build OUT_DIR", "--assets DIR", "--scale N", "check [DIR]", "decode IN.bmp OUT.ppm",
                    "page OUT.json"}},
        {"-h", {"build OUT_DIR", "check [DIR]", "decode"}},
        {"build --help", {"build OUT_DIR", "--assets DIR", "default: this build's own", "--scale N"}},
        {"check --help", {"check [DIR] [--assets DIR]", "--assets DIR"}},
        {"decode --help", {"decode IN.bmp OUT.ppm"}},
        {"page --help", {"page OUT.json [--assets DIR]", "party.group", "page.language"}},
    };
    // Each word is searched for separately, so their order and the text around them are free.
    for (const auto& c : cases) {
        const ToolRun run = RunTool(folder, c.arguments);
        EXPECT_EQ(run.status, 0) << c.arguments;
        for (const std::string& word : c.words) EXPECT_NE(run.out.find(word), std::string::npos) << c.arguments << ": " << word;
    }
    // A wrong command line still gets the usage on stderr and status 2.
    for (const char* wrong : {"", "bulid out", "build", "check a b", "page", "page a b"}) {
        // An unknown command, "build" or "page" without its argument, "check a b" and "page a b"
        // with one argument too many, and an empty command line: each exits 2.
        const ToolRun run = RunTool(folder, wrong);
        EXPECT_EQ(run.status, 2) << wrong;
        EXPECT_NE(run.err.find("usage: invitation-data"), std::string::npos) << wrong;
    }
}
