// The player in a native process: the module read from the data folder (ahead, on a
// thread of its own, when asked), the player in use and the level asked of it.
#include "music/player.h"

#include "music/clock.h"

#include "platform/data_folder.h"
#include "platform/platform.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

Player* ThePlayer;

namespace {

// A module read and made ready to play, not yet playing.
struct LoadedModule {
    std::string path;
    openmpt_module* module = nullptr;   // null when it could not be loaded
    std::vector<std::vector<RowFlow>> rowFlows;
};

LoadedModule LoadModule(const std::string& path) {
    LoadedModule loaded{path, nullptr, {}};
    std::string failure;
    std::vector<char> bytes = ReadModuleFile(NativePath(path.c_str()), &failure);
    if (bytes.empty()) return loaded;
    loaded.module = CreateModule(bytes);
    if (loaded.module) loaded.rowFlows = ReadRowFlows(loaded.module);
    return loaded;
}

// The module loaded on a thread of its own while the window is being made;
// the load is silent, so nothing it says can come before the pictures' messages.
std::thread LoadingAhead;
LoadedModule LoadedAhead;

LoadedModule TakeLoadedModule(const char* path) {
    if (LoadingAhead.joinable()) {
        LoadingAhead.join();
        LoadedModule loaded = std::move(LoadedAhead);
        LoadedAhead = {};
        if (loaded.path == path) return loaded;
        if (loaded.module) openmpt_module_destroy(loaded.module);
    }
    return LoadModule(path);
}

}  // namespace

void DropMusicAhead() {
    if (!LoadingAhead.joinable()) return;
    LoadingAhead.join();
    if (LoadedAhead.module) openmpt_module_destroy(LoadedAhead.module);
    LoadedAhead = {};
}


void LoadMusicAhead(const char* path) {
    if (!PLATFORM_HAS_THREADS || LoadingAhead.joinable() || !path) return;
    LoadingAhead = std::thread([wanted = std::string(path)] { LoadedAhead = LoadModule(wanted); });
    static bool dropAtExit = std::atexit(DropMusicAhead) == 0;
    (void)dropAtExit;
}

Player* MakePlayer(const char* path) {
    if (!path) return nullptr;
    LoadedModule loaded = TakeLoadedModule(path);
    if (!loaded.module) return nullptr;
    return MakePlayerOf(loaded.module, std::move(loaded.rowFlows));
}

Player* MakePlayerAt(const char* path, int32_t order) {
    Player* player = MakePlayer(path);
    if (!player || order <= 0) return player;
    // A module that never gets there (the build refuses one) stops after ten minutes.
    constexpr int64_t LIMIT = int64_t{MUSIC_MIX_RATE} * 600;
    TakeReading(*player);
    while (player->current.order < order && player->rendered < LIMIT) RenderPiece(*player, nullptr, SLICE_FRAMES);
    player->rendered = 0;
    player->watch = OrderWatch{};
    player->watch.orderCount = openmpt_module_get_num_orders(player->module);
    player->orderStarts = 0;
    player->current = {};
    return player;
}

void SetMusicLevel(float level) {
    if (Player* player = ThePlayer) player->level.store(std::clamp(level, 0.0f, 1.0f), std::memory_order_relaxed);
}
