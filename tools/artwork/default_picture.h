// The default background picture, drawn with the program's own drawing where the program
// later draws over it, so that its marks, repaints and stones fit seamlessly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "view/view.h"

namespace tumbrix::artwork {

// A platform that only offers its screen: no pointer, no keys, no sound, no time.
class QuietPlatform final : public platform::Platform {
 public:
  bool ResetPointer() override { return false; }
  void ShowPointer() override {}
  void HidePointer() override {}
  platform::ButtonPress ReadButtonPress(int) override { return {}; }
  std::string ReadKey() override { return ""; }
  void WaitForInput(double) override {}
  double TimeOfDaySeconds() override { return 0; }
  std::uint64_t TickCount() override { return 0; }
  void Pause(double) override {}
  void PlayTone(int, double) override {}
  void PlayTune(std::string_view) override {}
  void FinishSound() override {}
};

// Board, stores, controls, captions and title on the view's screen.
void DrawDefaultPicture(View& view);

// Stones scattered over the board and a message, as in the middle of a game: for looking at
// the picture as a player will see it.
void DrawGameInProgress(View& view);

}  // namespace tumbrix::artwork
