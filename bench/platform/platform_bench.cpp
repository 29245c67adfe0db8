// The platform's costs: synthesising sound, presenting the screen, and the CPU that the game's
// idle main loop uses. The desktop cases need a display: run under a virtual X server.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "platform/desktop/desktop.h"
#include "platform/platform.h"
#include "platform/speaker.h"

namespace tumbrix::platform {
namespace {

constexpr int kRate = 48000;

// One second of a single tone: the lowest tone the game plays has the most harmonics.
void BM_SynthesiseOneSecond(benchmark::State& state) {
  const Tone tone{static_cast<double>(state.range(0)), 583};  // 583 units: just over 1 s
  std::vector<float> samples(kRate);
  for (auto _ : state) {
    Synthesiser synthesiser(kRate);
    bool given = false;
    synthesiser.Render(samples, [&]() -> std::optional<Tone> {
      if (given) return std::nullopt;
      given = true;
      return tone;
    });
    benchmark::DoNotOptimize(samples.data());
  }
}
BENCHMARK(BM_SynthesiseOneSecond)
    ->Arg(37)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond);

#ifndef TUMBRIX_NO_DESKTOP
std::unique_ptr<Platform> OpenDesktop(benchmark::State& state) {
  std::unique_ptr<Platform> platform = CreateDesktopPlatform();
  if (!platform->ResetPointer()) {
    state.SkipWithError("no display: run under a virtual X server");
    return nullptr;
  }
  platform->screen().OpenGraphicsScreen();
  platform->ShowPointer();
  return platform;
}

// One present: a changed screen, shown by the next read once a refresh interval has passed.
void BM_Present(benchmark::State& state) {
  std::unique_ptr<Platform> platform = OpenDesktop(state);
  if (!platform) return;
  int colour = 0;
  for (auto _ : state) {
    platform->screen().FillBox(0, 0, 639, 479, colour++ % 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto start = std::chrono::steady_clock::now();
    platform->ReadKey();
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_Present)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The main loop with nothing to do for 10 s: two button reads, one key read, then a rest.
// The CPU used, all threads together, as a percentage of one core.
void BM_IdleMainLoopCpu(benchmark::State& state) {
  std::unique_ptr<Platform> platform = OpenDesktop(state);
  if (!platform) return;
  platform->PlayTone(440, 1);  // the sound device has been used once and is idle again
  platform->Pause(0.5);
  for (auto _ : state) {
    double cpu_start = ProcessCpuSeconds();
    auto start = std::chrono::steady_clock::now();
    long passes = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      platform->ReadButtonPress(kRightButton);
      platform->ReadButtonPress(kLeftButton);
      platform->ReadKey();
      platform->WaitForInput(0.01);
      ++passes;
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["cpu_percent"] = 100 * (ProcessCpuSeconds() - cpu_start) / wall;
    state.counters["passes_per_s"] = static_cast<double>(passes) / wall;
  }
}
BENCHMARK(BM_IdleMainLoopCpu)->Iterations(1)->Unit(benchmark::kSecond);
#endif

}  // namespace
}  // namespace tumbrix::platform

BENCHMARK_MAIN();
