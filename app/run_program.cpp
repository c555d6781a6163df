// The program's start-up order and its life from the first frame to the close.
#include "app/run_program.h"

#include "image/texture.h"
#include "music/music.h"
#include "panel/draw.h"
#include "panel/panel.h"
#include "scene/scene_table.h"
#include "platform/data_folder.h"
#include "show/show.h"

#include <cstdio>
#include <string_view>

// Walks the arguments from index 1, so a later option overrides an earlier one. It stops at the
// first unknown option or empty --data value, which leaves `options` partly filled. For example,
// "--window --data=pics" gives windowed display and folder "pics".
bool ParseProgramArguments(int argc, const char* const* argv, ProgramOptions* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options->help = true;
        } else if (argument == "--window") {
            options->display = DISPLAY_WINDOWED;
        } else if (argument == "--desktop") {
            options->display = DISPLAY_DESKTOP;
        } else if (argument == "--data" || argument.starts_with("--data=")) {
            std::string_view value;
            // "--data=pics" takes the text after the seven characters of "--data=". A bare
            // "--data" consumes the next argument, so the loop skips it. "--data" given last, or
            // "--data=" alone, leaves the value empty and fails.
            if (argument != "--data")
                value = argument.substr(7);
            else if (i + 1 < argc)
                value = argv[++i];
            if (value.empty()) {
                *error = "--data needs a folder";
                return false;
            }
            options->dataFolder = value;
        } else {
            *error = "unknown option " + std::string(argument);
            return false;
        }
    }
    return true;
}

const char* ProgramUsage() {
    return "usage: invitation [--window | --desktop] [--data DIR]\n"
           "  (no option)   fullscreen in a 640 x 480 display mode\n"
           "  --window      a window that can be resized; the picture follows its size\n"
           "  --desktop     the whole screen in the desktop's own mode, the picture centred\n"
           "  --data DIR    read the pictures and the music from DIR (default: data here,\n"
           "                else data beside the program)\n"
           "Keys: Up, Down, Space, Enter, Escape; Alt+F4 or closing the window ends it.\n";
}

namespace {

// A start-up that fails while the pictures and the music are still read ahead: no
// thread may be mid-way through anything (an allocation) when a message box forks
// its child, which would wait for that thread for ever.
void StopWorkAhead() {
    StopScenePrefetch();
    DropMusicAhead();
}

}  // namespace

// On every failure the window stays null, even when the scene loaded. Callers only need to test
// `window`.
Program StartProgramPictures(const ProgramOptions& options, void* instance) {
    Program program;
    std::string error;
    std::string data = FindDataFolder(options.dataFolder, &error);
    if (data.empty()) {
        ShowErrorMessage(error.c_str());
        return program;
    }
    // Must come before the prefetch and the music load, which read from the chosen folder.
    UseDataFolder(data);
    // The pictures are decoded and the music loaded while the window and its mode are being made.
    PrefetchScenePictures();
    LoadMusicAhead(MUSIC_MODULE_PATH);
    WindowHandle window = CreateDisplayWindow(options.width, options.height, options.display, instance);
    if (!window) {
        StopWorkAhead();
        ShowErrorMessage("cannot init opengl-window");
        // The hint goes to stderr after the message box, and only when the requested mode itself
        // was missing.
        if (DisplayModeMissing())
            std::fprintf(stderr, "Hint: no %d x %d display mode here; try invitation --desktop or invitation --window\n",
                         options.width, options.height);
        return program;
    }
    program.scene.reset(LoadScene());
    if (!program.scene) {
        StopWorkAhead();
        ShowErrorMessage("cannot load scenes or textures");
        return program;
    }
    // The window is set last, so a non-null window means the scene loaded too.
    program.window = window;
    return program;
}

void StartProgramMusic(Program& program) {
    // A failed picture start-up has already been reported, so the music is not tried.
    if (!program.window) return;
    if (!StartMusic(MUSIC_MODULE_PATH)) {
        ShowErrorMessage(MUSIC_START_FAILURE);
        // Clearing the window makes a music failure look like any other start-up failure, and
        // RunProgram then returns 1.
        program.window = nullptr;
    }
}

Program StartProgram(const ProgramOptions& options, void* instance) {
    Program program = StartProgramPictures(options, instance);
    StartProgramMusic(program);
    return program;
}

FrameInput ReadFrameInput() {
    // The music position is filled after construction, so the key table, clock and music position
    // are read together at the frame's start.
    FrameInput input{KeyTable, TimeGetTime(), {}};
    GetMusicPosition(input.music);
    return input;
}

int32_t RunProgram(void* instance, const ProgramOptions& options) {
    Program program = StartProgram(options, instance);
    if (!program.window) return 1;
    ShowState show = StartShow();
    while (!ShowOver(show)) {
        // Messages are pumped only while the show takes input. A close request is passed on to the
        // window rather than leaving the loop here.
        if (ShowTakesInput(show) && PumpMessages() == PumpResult::CLOSE_REQUESTED) SendCloseRequest(program.window);
        Frame frame = StepShow(show, ReadFrameInput());
        DrawFrameCalls(*program.scene, frame.calls);
        // The show sets the music level every frame, so fades follow the show's steps.
        SetMusicLevel(frame.musicLevel);
        PresentFrame();
    }
    // The music stops before the window is asked to close.
    StopMusic();
    SendCloseRequest(program.window);
}
