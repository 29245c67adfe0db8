// What one drawing costs: sprites are parsed from the number text every time.
#include <benchmark/benchmark.h>

#include "default_picture.h"
#include "platform/headless/headless.h"
#include "rules/random_source.h"
#include "view/view.h"

namespace tumbrix {
namespace {

struct Bench {
  platform::HeadlessPlatform platform;
  Settings settings;
  RandomGenerator random{0.25};
  // Stays last: members are initialised in declaration order, and the view is built from the three
  // above.
  View view{platform, settings, random};
};

void BM_LoadStoneSprite(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    // Set again on every pass, because loading reads on from this position.
    bench.view.SetReadPosition(SpriteName::Stone3);
    bench.view.LoadSprite(LastIndex(SpriteName::Stone3));
    benchmark::DoNotOptimize(bench.view.sprite_buffer());
  }
}
BENCHMARK(BM_LoadStoneSprite);

void BM_DrawStone(benchmark::State& state) {
  Bench bench;
  const auto position = static_cast<PositionIndex>(state.range(0));
  for (auto _ : state) bench.view.DrawStone(position, 1);
}
// Position 3 is a pit, 7 the store of side 1.
BENCHMARK(BM_DrawStone)->Arg(3)->Arg(7);

void BM_DrawEmptyPosition(benchmark::State& state) {
  Bench bench;
  const auto position = static_cast<PositionIndex>(state.range(0));
  for (auto _ : state) bench.view.DrawEmptyPosition(position);
}
BENCHMARK(BM_DrawEmptyPosition)->Arg(3)->Arg(7);

void BM_ShowMessages(benchmark::State& state) {
  Bench bench;
  MessagePanel panel;
  for (auto _ : state) {
    // Refilled on every pass, so each call gets the same text whatever the last one left in the
    // panel.
    panel.lines = {"Game Over.", "", " Player #1:20", " Computer :16"};
    bench.view.ShowMessages(panel);
  }
}
BENCHMARK(BM_ShowMessages);

void BM_DrawDefaultPicture(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) artwork::DrawDefaultPicture(bench.view);
}
BENCHMARK(BM_DrawDefaultPicture)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tumbrix

BENCHMARK_MAIN();
