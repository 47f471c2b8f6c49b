// The window host's cost to the program: a poll with nothing due, beside the
// headless host's poll and no host at all; and a picture decoded onto the
// screen with the window presenting it, beside the same decode under the
// headless host. The window needs a display (run under xvfb-run, or on a
// desktop); without one those cases say so and are skipped.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdlib>
#include <vector>

// The host code is built into the vistrel executable only; the benchmark
// compiles the files it measures here, as the host tests do.
#include "host/ending_signals.cpp"
#include "host/headless.cpp"
#include "host/headless_capture.cpp"
#include "host/headless_script.cpp"
#include "host/png_writer.cpp"
#include "host/sdl_full_screen.cpp"
#include "host/sdl_host.cpp"
#include "host/sdl_library.cpp"
#include "host/sdl_present.cpp"
#include "host/sdl_screenshot.cpp"
#include "host/sdl_title.cpp"
#include "host/sdl_window.cpp"
#include "host/sdl_x11.cpp"
#include "host/typed_text.cpp"
#include "host/window_view.cpp"

#include "gif/decoder.h"
#include "shell/entry.h"

#include "bench_pictures.h"
#include "selection/commands.h"

namespace {

// The headless host with a script that only lets time pass, far longer than
// any run here, under a tick limit further still.
bool useHeadlessHost() {
    static char script[] = "/tmp/vistrel-bench-XXXXXX";
    static bool written = false;
    if (!written) {
        const int fd = mkstemp(script);
        if (fd < 0)
            return false;
        const char text[] = "wait 900000000\n";
        written = write(fd, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1);
        close(fd);
        std::atexit([] { unlink(script); });
    }
    setenv("VISTREL_SCRIPT", script, 1);
    setenv("VISTREL_MAX_TICKS", "1000000000", 1);
    return written && startHeadlessHost();
}

// The window, opened once for the whole run and kept.
bool useWindowHost() {
    static HostHooks windowHooks;
    static bool open = false;
    if (!open) {
        // VISTREL_SCALE as given, else 1
        setenv("VISTREL_SCALE", "1", 0);
        if (!startSdlHost())
            return false;
        windowHooks = hostHooks;
        open = true;
    }
    hostHooks = windowHooks;
    return true;
}

// tickCount as the program calls it, when no poll of the host has anything to do.
void pollNothingDue(benchmark::State& state, int host) {
    startMachine();
    hostHooks = HostHooks{};
    if (host == 1 && !useHeadlessHost()) {
        state.SkipWithError("the headless host did not start");
        return;
    }
    if (host == 2) {
        // The timing state alone: no window is needed for a poll with nothing due.
        sdlHost.startNs = monotonicNs();
        sdlHost.nextDueNs = sdlHost.startNs + 3600 * NanosecondsPerSecond;
        // past the count at which a poll is served anyway
        sdlHost.pollsSinceWork = IdleAfterPolls;
        hostHooks.poll = pollSdl;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(tickCount());
    hostHooks = HostHooks{};
}

void pollWithoutHost(benchmark::State& state) {
    pollNothingDue(state, 0);
}
void pollHeadless(benchmark::State& state) {
    pollNothingDue(state, 1);
}
void pollWindow(benchmark::State& state) {
    pollNothingDue(state, 2);
}

// decodePicture straight onto the screen (mode 16 forced), the host polled at
// every 64-byte refill as in the program.
void decodeUnder(benchmark::State& state, bool window) {
    startMachine();
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    if (window ? !useWindowHost() : !useHeadlessHost()) {
        state.SkipWithError(window ? "no display for the window (run under xvfb-run)"
                                   : "the headless host did not start");
        return;
    }
    const std::vector<uint8_t> bytes = noisyGif(width, height);
    const uint64_t framesBefore = sdlHost.framesPresented;
    for (auto _ : state) {
        const DosHandle handle = openMemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(decodePicture(handle, ForceMode, pollDuringDecode));
        closeFile(handle);
    }
    state.SetItemsProcessed(state.iterations() * width * height);
    if (window)
        state.counters["frames"] =
            benchmark::Counter(static_cast<double>(sdlHost.framesPresented - framesBefore),
                               benchmark::Counter::kIsRate);
    hostHooks = HostHooks{};
}

void decodeHeadless(benchmark::State& state) {
    decodeUnder(state, false);
}
void decodeInWindow(benchmark::State& state) {
    decodeUnder(state, true);
}

// One frame after the program changed `rows` of the text screen (a key in
// the list changes two, a new screen all 25): what the window host pays per
// frame on this renderer (SDL_RENDER_DRIVER chooses, else the host does).
void presentText(benchmark::State& state) {
    startMachine();
    if (!useWindowHost()) {
        state.SkipWithError("no display for the window (run under xvfb-run)");
        return;
    }
    const int rows = static_cast<int>(state.range(0));
    uint8_t character = 'A';
    for (auto _ : state) {
        character = character == 'A' ? 'B' : 'A';
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < 80; ++column)
                emulatedPc.text.cells[static_cast<size_t>(row * 80 + column) * 2] = character;
        ++emulatedPc.activity.work;
        presentFrame(monotonicNs());
    }
    state.SetLabel(sdlHost.rendererName);
    hostHooks = HostHooks{};
}

} // namespace

BENCHMARK(presentText)->Arg(2)->Arg(25)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(pollWithoutHost);
BENCHMARK(pollHeadless);
BENCHMARK(pollWindow);
BENCHMARK(decodeHeadless)
    ->Args({640, 480})
    ->Args({640, 350})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(decodeInWindow)
    ->Args({640, 480})
    ->Args({640, 350})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
