// Scripted sessions of the whole program on the headless backend: a scratch folder holding the
// picture file, a platform that also counts pointer calls and watches every pause, and helpers
// to press, type and read the screen back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "shell/program.h"
#include "shell/stream_console.h"
#include "support/scratch_folder.h"

namespace tumbrix::testing {

// A scratch folder that is the current one for the life of the object, where the program
// looks for its picture.
class ProgramFolder : public ScratchFolder {
 public:
  ProgramFolder() { Enter(); }
  // Puts the default picture into the folder under `name`.
  void CopyDefaultPicture(const std::string& name = "TUMBRIX!.DAT") const;
};

// The headless backend behind a layer that notes what the program asks of the pointer, the
// clock and the speaker. Drawing goes to this platform's own screen.
class SessionPlatform final : public platform::Platform {
 public:
  explicit SessionPlatform(platform::HeadlessOptions options) : headless_(options) {}

  platform::HeadlessPlatform& headless() { return headless_; }
  const platform::HeadlessPlatform& headless() const { return headless_; }

  bool ResetPointer() override { return headless_.ResetPointer(); }
  void ShowPointer() override;
  void HidePointer() override;
  platform::ButtonPress ReadButtonPress(int button) override {
    return headless_.ReadButtonPress(button);
  }
  std::string ReadKey() override { return headless_.ReadKey(); }
  void WaitForInput(double max_seconds) override;
  double TimeOfDaySeconds() override { return headless_.TimeOfDaySeconds(); }
  void Pause(double seconds) override;
  void PlayTone(int frequency_hz, double duration_ticks) override {
    headless_.PlayTone(frequency_hz, duration_ticks);
  }
  void PlayTune(std::string_view tune) override { headless_.PlayTune(tune); }
  void FinishSound() override;

  int hide_calls = 0;
  int show_calls = 0;
  // Virtual time, in 1/32 ticks, at which the latest idle rest began.
  std::int64_t rest_started_units = -1;
  // Tones still to play when the program asked for the rest to be played out.
  int unfinished_tones_at_finish = -1;
  // Called at the start of every pause, with what was drawn so far on the screen.
  std::function<void(double seconds)> on_pause;

 private:
  platform::HeadlessPlatform headless_;
};

// The screen's 640 x 480 visible pixels.
std::vector<std::uint8_t> VisiblePixels(const platform::Screen& screen);

// Whether the text cells from (row, column) show `text` as PrintText draws it.
::testing::AssertionResult CellsShow(const platform::Screen& screen, int row, int column,
                                     const std::string& text);
// Whether the message panel shows these four lines, each padded with blanks to its 20 cells.
::testing::AssertionResult PanelShows(const platform::Screen& screen,
                                      const std::vector<std::string>& lines);
// The colours on both diagonals of option box 1 to 5.
std::vector<int> CrossColours(const platform::Screen& screen, int box);

// Screen points of the places the program reacts to.
struct Point {
  int x;
  int y;
};
Point PitCentre(PositionIndex pit);
inline constexpr Point kNewButton{90, 350};
inline constexpr Point kExitButton{90, 430};
inline constexpr Point kReadoutSwitch{500, 350};
Point OptionBox(int box);
Point StonesPerPitButton(int stones);

// Quiet input: once the script has been read nothing more comes.
platform::HeadlessOptions ScriptedOnly();

// One run of the program. The picture file must be in the current folder before StartUp.
struct Session {
  explicit Session(platform::HeadlessOptions options = ScriptedOnly()) : platform(options) {}

  // Start-up that must succeed.
  void StartUp();
  bool Pass() { return program.RunPass(); }
  // Input arriving now, read by the next pass.
  void Press(Point point, int button = platform::kLeftButton);
  void Key(const std::string& key);
  // A pass acting on one press made now.
  bool Click(Point point) {
    Press(point);
    return Pass();
  }

  std::int64_t now_units() const { return platform.headless().elapsed_units(); }
  double now_seconds() const { return platform.headless().elapsed_seconds(); }
  const std::vector<platform::LoggedTone>& tones() const { return platform.headless().tone_log(); }
  const GameState& state() const { return program.state(); }
  const platform::Screen& screen() { return platform.screen(); }
  std::vector<std::uint8_t> pixels() { return VisiblePixels(platform.screen()); }

  SessionPlatform platform;
  std::ostringstream console;
  std::ostringstream errors;
  StreamConsole console_sink{console};
  StreamConsole errors_sink{errors};
  Program program{platform, console_sink, errors_sink};
};

// A started session in a scratch folder holding the default picture.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.CopyDefaultPicture();
    session.StartUp();
  }

  ProgramFolder folder;
  Session session;
};

// The colours on the outline of a rectangle.
std::vector<int> OutlineColours(const platform::Screen& screen, int x1, int y1, int x2, int y2);

// The frequencies of tones [first, end) of the log.
std::vector<double> Frequencies(const std::vector<platform::LoggedTone>& tones, std::size_t first);

}  // namespace tumbrix::testing
