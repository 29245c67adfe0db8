// The built game in a real window on a virtual X display, played as a person would with
// xdotool: an option box, the read-out switch, the space bar, a pit and Esc. The window is read
// back with xwd and the sound captured through SDL's disk audio driver.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/speaker.h"
#include "shell/background_picture.h"
#include "support/case_name.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"
#include "support/x11_snapshot.h"
#include "support/x11_window.h"
#include "view/pit_layout.h"
#include "x11_test_client.h"

namespace tumbrix {
namespace {

namespace fs = std::filesystem;
using platform::kPalette;
using testing::Output;
using testing::Snapshot;
using testing::TakeSnapshot;
using testing::WaitFor;

void RunCommand(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

int CountToneBursts(const std::vector<float>& samples, double frequency_hz, int min_samples);

class GameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each ctest entry picks its cases with --gtest_filter: a case missing what drives it fails.
    if (std::getenv("DISPLAY") == nullptr) GTEST_FAIL() << "no DISPLAY: run through ctest";
    if ((std::getenv("TUMBRIX_EXPECT_FAILURE") != nullptr) != ExpectsFailure())
      GTEST_FAIL() << "TUMBRIX_EXPECT_FAILURE must be set for an unusable display, and only then";
    // The display outlives each test's game; the next one starts as on a fresh display.
    ASSERT_TRUE(testing::LetFocusFollowThePointer());
    fs::copy_file(TUMBRIX_PICTURE_PATH, folder_ / "TUMBRIX!.DAT",
                  fs::copy_options::overwrite_existing);
    picture_.OpenGraphicsScreen();
    ASSERT_FALSE(LoadBackgroundPicture(picture_, TUMBRIX_PICTURE_PATH).has_value());
  }

  void TearDown() override {
    game_.reset();
    // A key left down on the display would reach every later game: none may be.
    EXPECT_EQ(testing::KeysHeld(), std::vector<std::string>{}) << "a key stays held on the display";
  }

  virtual bool ExpectsFailure() const { return false; }

  // Starts the game in the scratch folder, its output going to files there.
  void LaunchGame() {
    testing::Launch launch;
    launch.arguments = {TUMBRIX_GAME_PATH};
    launch.arguments.insert(launch.arguments.end(), arguments_.begin(), arguments_.end());
    launch.folder = folder_.path().string();
    launch.environment = {{"SDL_AUDIODRIVER", "disk"},
                          {"SDL_DISKAUDIOFILE", (folder_ / "sound.raw").string()}};
    for (const auto& setting : environment_) launch.environment.push_back(setting);
    launch.output_file = (folder_ / "stdout.txt").string();
    launch.error_file = (folder_ / "stderr.txt").string();
    game_.emplace(testing::Program(launch));
  }

  // The game's exit status, or nullopt when it has not ended within the timeout.
  std::optional<int> WaitForEnd() { return game_->WaitForEnd(); }

  std::string OutputFile(const char* name) const { return folder_.ReadFile(name); }

  void StartGame() {
    LaunchGame();
    // This game's window, by its process: an earlier test's may not be gone from the server yet.
    const std::string search = "xdotool search --pid " + std::to_string(game_->pid()) +
                               " --name '^Tumbrix$' 2>/dev/null | head -n 1";
    ASSERT_TRUE(WaitFor([&] {
      window_ = Output(search);
      return !window_.empty();
    })) << "no game window";
    window_.erase(window_.find_last_not_of('\n') + 1);
    std::istringstream geometry(Output("xdotool getwindowgeometry --shell " + window_));
    for (std::string line; std::getline(geometry, line);) {
      if (line.rfind("X=", 0) == 0) left_ = std::stoi(line.substr(2));
      if (line.rfind("Y=", 0) == 0) top_ = std::stoi(line.substr(2));
    }
  }

  std::uint32_t Shown(const Snapshot& snapshot, int x, int y) const {
    return snapshot.At(left_ + x, top_ + y);
  }
  std::uint32_t Expected(int colour) const { return kPalette[static_cast<std::size_t>(colour)]; }
  std::uint32_t PictureAt(int x, int y) const { return Expected(picture_.Pixel(x, y)); }

  // How many pixels of the rectangle differ from the background picture.
  int Changed(const Snapshot& snapshot, int x1, int y1, int x2, int y2) const {
    int changed = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) changed += Shown(snapshot, x, y) != PictureAt(x, y);
    }
    return changed;
  }

  bool PixelBecomes(int x, int y, int colour) const {
    return WaitFor([&] { return Shown(TakeSnapshot(), x, y) == Expected(colour); });
  }

  // A stone shows in every pit, as after the space bar's deal.
  bool Dealt(const Snapshot& snapshot) const {
    for (int pit : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}) {
      const ControlRect inside = PitInside(static_cast<PositionIndex>(pit));
      if (Changed(snapshot, inside.left, inside.top, inside.right, inside.bottom) == 0)
        return false;
    }
    return true;
  }

  // Presses Esc until the game takes it (a key read in a pass in which the computer moves is
  // lost); its exit status, or nullopt when it did not end.
  std::optional<int> EscapeUntilEnded() {
    std::optional<int> status;
    WaitFor([&] {
      status = game_->EndStatus();
      if (status) return true;
      PressEscape();
      return false;
    });
    return status;
  }

  // Esc for the game: pressed and released through XTest with the pointer over its window. A
  // key sent at the window itself has its release lost when the window goes at the press, and
  // the display then holds it down, its repeats reaching every later game. The window may be
  // gone by now: the command's own failure does not matter.
  void PressEscape() const {
    [[maybe_unused]] const int ignored = std::system(
        ("xdotool mousemove --window " + window_ + " 320 240 key Escape 2>/dev/null").c_str());
  }

  void Click(int x, int y, int button) {
    RunCommand("xdotool mousemove --window " + window_ + " " + std::to_string(x) + " " +
               std::to_string(y) + " click " + std::to_string(button));
  }

  // The 1000 Hz part of each stone's click in the captured sound: one for each stone drawn, in
  // the part of the sound the device took before the game ended.
  int CapturedStoneClicks() const {
    std::ifstream sound(folder_ / "sound.raw", std::ios::binary);
    std::vector<float> samples;
    for (float sample = 0; sound.read(reinterpret_cast<char*>(&sample), sizeof sample);)
      samples.push_back(sample);
    return CountToneBursts(samples, 1000.0, 1000);
  }

  testing::ScratchFolder folder_;
  std::vector<std::string> arguments_;  // the game's command line after its name
  // Set for the game after the defaults (the disk audio driver and its file).
  std::vector<std::pair<std::string, std::string>> environment_;
  platform::Screen picture_;
  std::optional<testing::ChildProcess> game_;
  std::string window_;
  int left_ = 0;
  int top_ = 0;
};

// Bursts of a tone at `frequency_hz` in the captured sound: runs of zero crossings spaced half
// its period apart, at least `min_samples` long.
int CountToneBursts(const std::vector<float>& samples, double frequency_hz, int min_samples) {
  const double half_period = platform::kSampleRateHz / frequency_hz / 2;
  int bursts = 0;
  std::size_t run_start = 0;
  std::size_t last_crossing = 0;
  bool in_run = false;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) == (samples[i] < 0)) continue;
    const double gap = static_cast<double>(i - last_crossing);
    const bool fits = std::fabs(gap - half_period) <= 2.0;
    if (fits && !in_run) {
      in_run = true;
      run_start = last_crossing;
    } else if (!fits && in_run) {
      in_run = false;
      bursts += static_cast<int>(last_crossing - run_start) >= min_samples;
    }
    last_crossing = i;
  }
  return bursts;
}

TEST_F(GameWindowTest, PlaysAndEndsLikeThePicturedGame) {
  StartGame();
  ASSERT_FALSE(HasFatalFailure());

  // The first frame holds the whole picture, nothing else.
  ASSERT_TRUE(WaitFor([&] { return Changed(TakeSnapshot(), 0, 0, 639, 479) == 0; }))
      << "the window never showed the picture";

  // Computer opponent on: its cross turns light magenta, box 5's outline white.
  Click(187, 387, 1);
  EXPECT_TRUE(PixelBecomes(187, 387, 13));
  EXPECT_TRUE(PixelBecomes(180, 400, 15));

  // The read-out switch draws the count field.
  Click(490, 350, 3);
  EXPECT_TRUE(PixelBecomes(469, 29, 5));
  EXPECT_TRUE(PixelBecomes(470, 30, 1));
  EXPECT_TRUE(PixelBecomes(475, 35, 0));

  // The space bar deals: a stone shows in every pit, the stores stay empty.
  RunCommand("xdotool key --window " + window_ + " space");
  const auto pit_inside = [](int pit) {
    const ControlRect inside = PitInside(static_cast<PositionIndex>(pit));
    return std::array<int, 4>{inside.left, inside.top, inside.right, inside.bottom};
  };
  const auto dealt = [&](const Snapshot& snapshot) {
    for (int pit : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}) {
      const auto [x1, y1, x2, y2] = pit_inside(pit);
      if (Changed(snapshot, x1, y1, x2, y2) == 0) return false;
    }
    return true;
  };
  ASSERT_TRUE(WaitFor([&] { return dealt(TakeSnapshot()); })) << "no deal";
  {
    // Where a store's stones would land: the left store, and the right one 500 pixels further.
    const Snapshot after_deal = TakeSnapshot();
    EXPECT_EQ(Changed(after_deal, 41, 81, 100, 280), 0) << "a stone in the left store";
    EXPECT_EQ(Changed(after_deal, 541, 81, 600, 280), 0) << "a stone in the right store";
  }

  // Player #1 plays pit 9: it ends empty, exactly as the picture shows an empty pit.
  Click(215, 240, 1);
  ASSERT_TRUE(WaitFor([&] {
    const auto [x1, y1, x2, y2] = pit_inside(9);
    return Changed(TakeSnapshot(), x1, y1, x2, y2) == 0;
  })) << "pit 9 was not emptied";

  // Esc ends the game with status 0 once the queued tones have played. A key read in a pass in
  // which the computer moves is lost, so Esc is pressed until it is taken.
  int status = -1;
  ASSERT_TRUE(WaitFor([&] {
    if (const std::optional<int> end = game_->EndStatus()) {
      status = *end;
      return true;
    }
    PressEscape();
    return false;
  })) << "the game did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The sound: each stone click is 500, 1000 and 500 Hz; the 1000 Hz part lasts 13 units,
  // about 1071 samples. The move's three stones at least were captured.
  std::ifstream sound(folder_ / "sound.raw", std::ios::binary);
  std::vector<float> samples;
  for (float sample = 0; sound.read(reinterpret_cast<char*>(&sample), sizeof sample);) {
    samples.push_back(sample);
  }
  ASSERT_FALSE(samples.empty()) << "no sound captured";
  EXPECT_GE(CountToneBursts(samples, 1000.0, 1000), 3);
}

// With no sound device the game deals at its pace, silently, and says nothing about it: not a
// line of its own, nor the sound library's (ALSA prints eight where it finds no card). The card
// is taken away by an empty ALSA configuration, so the case holds on a machine that has one.
TEST_F(GameWindowTest, WithoutASoundDeviceDealsAndSaysNothing) {
  const fs::path empty_configuration = folder_ / "no-card.conf";
  std::ofstream(empty_configuration).close();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> environment;
  };
  const Case cases[] = {
      {"ALSA asked for by name", {{"SDL_AUDIODRIVER", "alsa"}}},
      // SDL tries the sound server first, then ALSA.
      {"SDL's own choice, no sound server", {{"SDL_AUDIODRIVER", ""}}},
  };
  for (const Case& with : cases) {
    SCOPED_TRACE(with.name);
    environment_ = with.environment;
    environment_.emplace_back("ALSA_CONFIG_PATH", empty_configuration.string());
    environment_.emplace_back("PULSE_SERVER", "unix:" + (folder_ / "no-server").string());
    StartGame();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WaitFor([&] { return Changed(TakeSnapshot(), 0, 0, 639, 479) == 0; }))
        << "the window never showed the picture";
    // The deal's tones look for the sound device.
    RunCommand("xdotool key --window " + window_ + " space");
    ASSERT_TRUE(WaitFor([&] { return Dealt(TakeSnapshot()); })) << "no deal";
    const std::optional<int> status = EscapeUntilEnded();
    ASSERT_TRUE(status.has_value()) << "the game did not end";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_EQ(OutputFile("stderr.txt"), "");
    EXPECT_EQ(OutputFile("stdout.txt"), "");
  }
}

// A pointer already resting where the window comes up can press at once: the press lands where
// the pointer is, though the pointer never moved over the window.
TEST_F(GameWindowTest, APressWithoutMotionLandsUnderThePointer) {
  testing::X11TestClient client;
  ASSERT_TRUE(client.connected());
  // The window comes up centred, at scale 1 on this display.
  const int left = (client.display_width() - 640) / 2;
  const int top = (client.display_height() - 480) / 2;
  client.MovePointer(left + 490, top + 350);
  StartGame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(left_, left);
  ASSERT_EQ(top_, top);
  ASSERT_TRUE(WaitFor([&] { return Changed(TakeSnapshot(), 0, 0, 639, 479) == 0; }))
      << "the window never showed the picture";
  // The read-out switch, right-clicked where the pointer rests, draws the count field.
  RunCommand("xdotool click 3");
  EXPECT_TRUE(PixelBecomes(469, 29, 5));
}

// The window takes input from the moment it is mapped, before SDL2 is loaded: a space or a
// click sent the instant the window appears is kept, and so it is while SDL2's loading is held
// back (as by a slow disk). The window manager's ping is answered before SDL2 is there, and
// after SDL has taken the window over.
struct FirstFrameInput {
  const char* name;
  bool space;      // else a left click on the computer opponent's option box
  bool load_held;  // SDL2's loading held until the test lets it go
};

void PrintTo(const FirstFrameInput& c, std::ostream* out) { *out << c.name; }

class FirstFrameInputTest : public GameWindowTest,
                            public ::testing::WithParamInterface<FirstFrameInput> {
 protected:
  bool SdlLoaded() const {
    std::ifstream maps("/proc/" + std::to_string(game_->pid()) + "/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), {});
    return text.find("libSDL2") != std::string::npos;
  }
};

TEST_P(FirstFrameInputTest, IsKeptAndTheWindowAnswers) {
  const fs::path gate = folder_ / "let-sdl-load";
#ifndef TUMBRIX_GAME_LOADS_SDL
  if (GetParam().load_held) GTEST_SKIP() << "the game is linked with SDL2: no load to hold";
#endif
  if (GetParam().load_held) environment_.emplace_back("TUMBRIX_TEST_SDL_LOAD_GATE", gate.string());
  testing::X11TestClient client;
  ASSERT_TRUE(client.connected());
  // The pointer rests where the option box will come up (centred, scale 1 on this display):
  // keys follow the pointer here, and the click lands on the box.
  const int left = (client.display_width() - 640) / 2;
  const int top = (client.display_height() - 480) / 2;
  client.MovePointer(left + 187, top + 387);
  LaunchGame();
  ASSERT_FALSE(HasFatalFailure());
  const unsigned long window = client.NextMappedWindow(testing::kWaitTimeoutSeconds);
  ASSERT_NE(window, 0u) << "no window was mapped";
  if (GetParam().space) {
    client.TapKey("space");
  } else {
    client.Click(1);
  }
  if (GetParam().load_held) {
    EXPECT_TRUE(client.PingAnswered(window, testing::kWaitTimeoutSeconds))
        << "no answer to the ping before SDL2 was loaded";
    EXPECT_FALSE(SdlLoaded()) << "the load was not held";
    std::ofstream(gate).close();
  }
  window_ = std::to_string(window);
  left_ = left;
  top_ = top;
  if (GetParam().space) {
    EXPECT_TRUE(WaitFor([&] { return Dealt(TakeSnapshot()); })) << "the space was lost";
  } else {
    // The computer opponent's cross turns light magenta.
    EXPECT_TRUE(PixelBecomes(187, 387, 13)) << "the click was lost";
  }
  ASSERT_TRUE(SdlLoaded());
  EXPECT_TRUE(client.PingAnswered(window, testing::kWaitTimeoutSeconds))
      << "no answer to the ping after SDL took the window over";
  const std::optional<int> status = EscapeUntilEnded();
  ASSERT_TRUE(status.has_value()) << "the game did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

INSTANTIATE_TEST_SUITE_P(FromTheMap, FirstFrameInputTest,
                         ::testing::Values(FirstFrameInput{"Space", true, false},
                                           FirstFrameInput{"Click", false, false},
                                           FirstFrameInput{"SpaceWhileSdlLoads", true, true},
                                           FirstFrameInput{"ClickWhileSdlLoads", false, true}),
                         testing::CaseName());

// Asked to end while it rests, the game ends by itself with status 0, like after Esc: by the
// window manager's close request (the player closing the window) or by a signal, as on logging
// out.
struct EndRequest {
  const char* name;
  bool close_window;  // else SIGTERM
};

void PrintTo(const EndRequest& c, std::ostream* out) { *out << c.name; }

class GameEndRequestTest : public GameWindowTest,
                           public ::testing::WithParamInterface<EndRequest> {};

TEST_P(GameEndRequestTest, EndsTheGame) {
  StartGame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitFor([&] { return Changed(TakeSnapshot(), 0, 0, 639, 479) == 0; }))
      << "the window never showed the picture";
  if (GetParam().close_window) {
    ASSERT_TRUE(testing::SendCloseRequest(std::stoul(window_)));
  } else {
    ASSERT_TRUE(game_->Signal(SIGTERM));
  }
  const std::optional<int> status = WaitForEnd();
  ASSERT_TRUE(status.has_value()) << "the game did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(OutputFile("stderr.txt").find("tumbrix:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Requests, GameEndRequestTest,
                         ::testing::Values(EndRequest{"CloseWindow", true},
                                           EndRequest{"Terminate", false}),
                         testing::CaseName());

// Asked to end while the computer thinks, its move shown as "Thinking....", the game ends there:
// the move is never sown, so no stone's click follows the deal's. The think of `classic` is a
// pause, that of `strong` a search run in slices through the pause.
struct EndDuringThink {
  const char* name;
  int signal_number;  // 0: the window manager's close request
  const char* level;
};

void PrintTo(const EndDuringThink& end, std::ostream* out) { *out << end.name; }

class GameEndDuringThinkTest : public GameWindowTest,
                               public ::testing::WithParamInterface<EndDuringThink> {
 protected:
  // The message panel's second line reads "Thinking....".
  bool ShowsThinking(const Snapshot& snapshot) const {
    platform::Screen text;
    text.OpenGraphicsScreen();
    text.SetTextPosition(kThinkingRow, kPanelColumn);
    text.PrintText("Thinking....");
    for (int y = (kThinkingRow - 1) * 16; y < kThinkingRow * 16; ++y)
      for (int x = (kPanelColumn - 1) * 8; x < (kPanelColumn - 1 + 12) * 8; ++x)
        if (Shown(snapshot, x, y) != Expected(text.Pixel(x, y))) return false;
    return true;
  }

  static constexpr int kThinkingRow = 27;
  static constexpr int kPanelColumn = 55;
  // Three stones in each of the twelve pits.
  static constexpr int kDealtStones = 36;
};

TEST_P(GameEndDuringThinkTest, EndsBeforeTheComputerSowsItsMove) {
  arguments_ = {std::string("--computer=") + GetParam().level};
  StartGame();
  ASSERT_FALSE(HasFatalFailure());
  // The board as the picture has it (the option boxes below it may start ticked).
  ASSERT_TRUE(WaitFor([&] { return Changed(TakeSnapshot(), 0, 0, 639, 300) == 0; }))
      << "the window never showed the picture";
  // The computer opponent, and the computer moving first: their crosses light magenta.
  if (Shown(TakeSnapshot(), 187, 387) != Expected(13)) Click(187, 387, 1);
  ASSERT_TRUE(PixelBecomes(187, 387, 13));
  Click(187, 407, 1);
  ASSERT_TRUE(PixelBecomes(187, 407, 13));
  RunCommand("xdotool key --window " + window_ + " space");
  ASSERT_TRUE(WaitFor([&] { return ShowsThinking(TakeSnapshot()); }))
      << "the computer never showed its think";
  if (GetParam().signal_number == 0) {
    ASSERT_TRUE(testing::SendCloseRequest(std::stoul(window_)));
  } else {
    ASSERT_TRUE(game_->Signal(GetParam().signal_number));
  }
  const std::optional<int> status = WaitForEnd();
  ASSERT_TRUE(status.has_value()) << "the game did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_LE(CapturedStoneClicks(), kDealtStones) << "the computer's move was sown";
  EXPECT_EQ(OutputFile("stderr.txt").find("tumbrix:"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Requests, GameEndDuringThinkTest,
                         ::testing::Values(EndDuringThink{"CloseWindowInAPause", 0, "classic"},
                                           EndDuringThink{"TerminateInAPause", SIGTERM, "classic"},
                                           EndDuringThink{"CloseWindowInASearch", 0, "strong"},
                                           EndDuringThink{"TerminateInASearch", SIGTERM, "strong"},
                                           EndDuringThink{"InterruptInASearch", SIGINT, "strong"}),
                         testing::CaseName());

// A storm of input and then one Esc: the spaces the game has not read yet do not hold the Esc
// back (each would deal a game of its own), and the game ends soon.
TEST_F(GameWindowTest, OneEscapeAfterAStormOfInputEndsTheGame) {
  StartGame();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(WaitFor([&] { return Changed(TakeSnapshot(), 0, 0, 639, 479) == 0; }))
      << "the window never showed the picture";
  std::string storm = "xdotool mousemove --window " + window_ + " 320 240 key --delay 2";
  for (int i = 0; i < 40; ++i) storm += i % 10 == 9 ? " Tab" : " space";
  RunCommand(storm + " click 1 click 3 key F1 Escape");
  const std::optional<int> status = WaitForEnd();
  ASSERT_TRUE(status.has_value()) << "one Esc did not end the game";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_EQ(OutputFile("stderr.txt").find("tumbrix:"), std::string::npos);
}

// Asked to end at any moment, from the first instant on, the game ends: by itself with status
// 0, or by the signal where it arrived before the game could take it.
TEST_F(GameWindowTest, EndsWhenSignalledAtAnyMomentOfStartUp) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    for (const int delay_ms : {0, 20, 60, 150, 400}) {
      SCOPED_TRACE("signal " + std::to_string(signal_number) + " after " +
                   std::to_string(delay_ms) + " ms");
      LaunchGame();
      ASSERT_FALSE(HasFatalFailure());
      ::usleep(static_cast<useconds_t>(delay_ms) * 1000);
      ASSERT_TRUE(game_->Signal(signal_number));
      const std::optional<int> status = WaitForEnd();
      ASSERT_TRUE(status.has_value()) << "the game did not end";
      if (WIFSIGNALED(*status)) {
        EXPECT_EQ(WTERMSIG(*status), signal_number);
      } else {
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0);
      }
    }
  }
}

// On a display the game's window cannot be drawn on (8 bits a pixel), or where the window never
// appears, the game says so in one line and ends with status 1, instead of waiting for input
// that can never come. TUMBRIX_EXPECT_FAILURE holds the start of the line.
class UnusableDisplayTest : public GameWindowTest {
 protected:
  bool ExpectsFailure() const override { return true; }
};

TEST_F(UnusableDisplayTest, EndsSoonWithOneLineAndStatus1) {
  const std::string expected = std::getenv("TUMBRIX_EXPECT_FAILURE");
  LaunchGame();
  ASSERT_FALSE(HasFatalFailure());
  const std::optional<int> status = WaitForEnd();
  ASSERT_TRUE(status.has_value()) << "the game did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  const std::string errors = OutputFile("stderr.txt");
  EXPECT_EQ(errors.rfind(expected, 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(OutputFile("stdout.txt"), "");
}

// A level named on the command line reaches the game: the computer-opponent box is ticked at
// start, and the computer, moving first, opens a game of 3 stones a pit with its level's pit.
struct NamedLevelCase {
  std::string name;
  std::string level;
  int opening_pit;
};

void PrintTo(const NamedLevelCase& c, std::ostream* out) { *out << c.name; }

class NamedLevelWindowTest : public GameWindowTest,
                             public ::testing::WithParamInterface<NamedLevelCase> {};

TEST_P(NamedLevelWindowTest, TicksTheBoxAndTheComputerOpensAsItsLevelDoes) {
  arguments_ = {"--computer=" + GetParam().level};
  StartGame();
  ASSERT_FALSE(HasFatalFailure());
  // Both diagonals of a box's cross in light magenta, box 4 from 380 down, box 5 from 400.
  const auto ticked = [&](int top) {
    const Snapshot snapshot = TakeSnapshot();
    for (int i = 1; i <= 14; ++i)
      if (Shown(snapshot, 180 + i, top + i) != Expected(13) ||
          Shown(snapshot, 180 + i, top + 15 - i) != Expected(13))
        return false;
    return true;
  };
  ASSERT_TRUE(WaitFor([&] { return ticked(380); })) << "the computer-opponent box is not ticked";
  EXPECT_TRUE(PixelBecomes(180, 400, 15)) << "box 5 is not enabled";
  Click(187, 407, 1);
  // The space only once the press is seen: read in one pass, the key would take it.
  ASSERT_TRUE(WaitFor([&] { return ticked(400); })) << "box 5 was not ticked";
  RunCommand("xdotool key --window " + window_ + " space");
  ASSERT_TRUE(WaitFor([&] { return Dealt(TakeSnapshot()); })) << "no deal";
  std::vector<int> emptied;
  ASSERT_TRUE(WaitFor([&] {
    const Snapshot snapshot = TakeSnapshot();
    for (int pit = 1; pit <= 6; ++pit)
      if (Changed(snapshot, 70 * pit + 51, 82, 70 * pit + 99, 160) == 0) emptied.push_back(pit);
    return !emptied.empty();
  })) << "the computer did not move";
  EXPECT_EQ(emptied, std::vector<int>{GetParam().opening_pit});
  const std::optional<int> status = EscapeUntilEnded();
  ASSERT_TRUE(status.has_value()) << "the game did not end";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, NamedLevelWindowTest,
                         ::testing::Values(NamedLevelCase{"Classic", "classic", 3},
                                           NamedLevelCase{"Good", "good", 1},
                                           NamedLevelCase{"Strong", "strong", 2}),
                         testing::CaseName());

}  // namespace
}  // namespace tumbrix
