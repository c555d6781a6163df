// One second of music rendered offline, as the device thread renders it live
// (slices of 256 frames, the position read between them). core_percent is the
// CPU time one second of audio costs, as a share of one core (target: 0.5).
// BM_ProgramModuleQuanta: the same player asked for 128 frames at a time, as the
// browser's audio worklet asks: the time per quantum against its 2.9 ms budget.
#include "music/offline.h"
#include "tests/music/tiny_mod.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The order notices go elsewhere while the music plays: stdout is the report's.
// Returns what puts stdout back.
int QuietStdout() {
    std::fflush(stdout);
    int saved = dup(1);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    close(quiet);
    return saved;
}

void RestoreStdout(int saved) {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

void RenderOneSecond(benchmark::State& state, const std::string& path) {
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no module at " + path).c_str());
        return;
    }
    int saved = QuietStdout();
    auto restore = [saved] { RestoreStdout(saved); };
    if (!StartMusic(path.c_str())) {
        restore();
        state.SkipWithError("cannot start the music");
        return;
    }
    std::vector<int16_t> samples;
    samples.reserve(MUSIC_MIX_RATE * MUSIC_CHANNELS);
    int64_t frame = 0;
    double cpuBefore = ThreadCpuSeconds();
    for (auto _ : state) {
        samples.clear();
        frame += MUSIC_MIX_RATE;
        RenderMusicUntil(frame, &samples);
        benchmark::DoNotOptimize(samples.data());
    }
    double cpuSeconds = ThreadCpuSeconds() - cpuBefore;
    StopMusic();
    restore();
    // CPU seconds per second of audio, in percent.
    state.counters["core_percent"] = 100.0 * cpuSeconds / static_cast<double>(state.iterations());
}

// The program's module 128 frames at a time, from its start and on through the song
// (a minute and a half of music between restarts): the mean time per quantum, the
// longest one, and the mean as a share of the quantum's own 2.9 ms.
void BM_ProgramModuleQuanta(benchmark::State& state) {
    constexpr int64_t QUANTUM = 128;
    constexpr int64_t RESTART_FRAMES = 90 * MUSIC_MIX_RATE;
    const std::string path = std::string(INVITATION_BUILD_DIR) + "/data/phatfunk.mod";
    if (!std::filesystem::exists(path)) {
        state.SkipWithError(("no module at " + path).c_str());
        return;
    }
    int saved = QuietStdout();
    bool started = StartMusic(path.c_str());
    std::vector<int16_t> samples;
    samples.reserve(QUANTUM * MUSIC_CHANNELS * 2);
    int64_t frame = 0;
    double longest = 0, total = 0;
    for (auto _ : state) {
        if (frame >= RESTART_FRAMES) {
            state.PauseTiming();
            StopMusic();
            StartMusic(path.c_str());
            frame = 0;
            state.ResumeTiming();
        }
        double before = ThreadCpuSeconds();
        samples.clear();
        frame += QUANTUM;
        RenderMusicUntil(frame, &samples);
        benchmark::DoNotOptimize(samples.data());
        double spent = ThreadCpuSeconds() - before;
        total += spent;
        longest = std::max(longest, spent);
    }
    StopMusic();
    RestoreStdout(saved);
    if (!started) {
        state.SkipWithError("cannot start the music");
        return;
    }
    state.counters["longest_us"] = longest * 1e6;
    state.counters["mean_us"] = total / static_cast<double>(state.iterations()) * 1e6;
    // CPU time per quantum as a share of the quantum's 2.9 ms.
    state.counters["budget_percent"] =
        100.0 * total / static_cast<double>(state.iterations()) * MUSIC_MIX_RATE / static_cast<double>(QUANTUM);
}

void BM_ProgramModule(benchmark::State& state) {
    RenderOneSecond(state, std::string(INVITATION_BUILD_DIR) + "/data/phatfunk.mod");
}

void BM_PublicModule(benchmark::State& state) {
    RenderOneSecond(state, std::string(INVITATION_TESTDATA) + "/mods/cv_tech.mod");
}

void BM_SmallModule(benchmark::State& state) {
    TinyMod mod;
    for (int32_t channel = 0; channel < TINY_CHANNELS; ++channel) mod.Cell(0, 0, channel) = {1, TINY_C2, 0, 0};
    static const std::string path = WriteTempFile("bench.mod", BuildTinyMod(mod));
    RenderOneSecond(state, path);
}

}  // namespace

BENCHMARK(BM_ProgramModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProgramModuleQuanta)->Unit(benchmark::kMicrosecond)->MinTime(3.0);
BENCHMARK(BM_PublicModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmallModule)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
