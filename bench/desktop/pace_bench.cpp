// The pace of dealing and sowing on the real view over the desktop backend: wall time of each
// deal or move against the tick changes of the pauses it asked for. Prints one line per run:
// "<case> <wall seconds> <ticks>". Run in a folder holding the picture, with a display.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/desktop/desktop.h"
#include "platform/platform.h"
#include "rules/rules.h"
#include "shell/background_picture.h"
#include "view/view.h"

namespace tumbrix {
namespace {

// Passes every request on to the view and adds up the tick changes of the pauses in it.
class PauseCounter final : public Presentation {
 public:
  explicit PauseCounter(View& view) : view_(view) {}

  void DrawEmptyPosition(PositionIndex position) override { view_.DrawEmptyPosition(position); }
  void DrawStone(PositionIndex position, StoneColour colour) override {
    view_.DrawStone(position, colour);
    ticks += 1;
  }
  void PlayPickUpSweep() override {
    view_.PlayPickUpSweep();
    ticks += 1;
  }
  void HighlightPosition(PositionIndex position, bool on) override {
    view_.HighlightPosition(position, on);
  }
  void ShowMessages(MessagePanel& panel) override { view_.ShowMessages(panel); }
  void Pause(double seconds) override {
    view_.Pause(seconds);
    ticks += std::lround(seconds * platform::kTicksPerSecond);
  }
  void PlayTune(std::string_view tune) override { view_.PlayTune(tune); }

  long ticks = 0;

 private:
  View& view_;
};

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Bench {
  std::unique_ptr<platform::Platform> platform = platform::CreateDesktopPlatform();
  GameState state;
  RandomGenerator random{0.5};
  View view{*platform, state.settings, random};
  PauseCounter counter{view};
  GameContext game{state, counter, random};
};

// Starts just after a tick change, so that the first pause is a whole tick like the rest.
template <typename Run>
void Measure(Bench& bench, const char* name, Run run) {
  bench.platform->Pause(0.01);  // rounds to no tick: shows what is drawn
  bench.platform->Pause(1 / platform::kTicksPerSecond);
  bench.counter.ticks = 0;
  const double start = Seconds();
  run();
  const double wall = Seconds() - start;
  std::printf("%s %.6f %ld\n", name, wall, bench.counter.ticks);
  std::fflush(stdout);
}

int Main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  Bench bench;
  if (!bench.platform->ResetPointer()) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  platform::Screen& screen = bench.platform->screen();
  screen.OpenGraphicsScreen();
  if (LoadBackgroundPicture(screen, kPictureFileName)) {
    std::fprintf(stderr, "no picture in the current folder\n");
    return 1;
  }
  bench.platform->ShowPointer();
  bench.state.sowing_successor = ReadSowingTable(bench.view.reader());
  Settings& settings = bench.state.settings;

  for (int run = 0; run < runs; ++run) {
    settings.SoundEnabled() = 0;
    Measure(bench, "deal_silent", [&] { DealStones(bench.game, 3); });
    // Thirteen stones in a pit of player #1: the sowing goes once round the board.
    bench.state.board[9] = std::string(13, '\1');
    bench.state.turn = 1;
    Measure(bench, "move_silent", [&] { PlayMove(bench.game, 9); });
    settings.SoundEnabled() = 1;
    Measure(bench, "deal_sound", [&] { DealStones(bench.game, 3); });
    bench.platform->FinishSound();
  }
  return 0;
}

}  // namespace
}  // namespace tumbrix

int main(int argc, char** argv) { return tumbrix::Main(argc, argv); }
