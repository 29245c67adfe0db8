// What the rules and the computer's choice ask of the screen and the speaker. They never
// draw, sound or wait themselves; they make these requests in a fixed order relative to
// every change of the board. The view implements them; tests record them.
#pragma once

#include <string_view>

#include "rules/game_state.h"

namespace tumbrix {

// Seven notes rising by fifths, played when the last stone lands in the mover's own store.
inline constexpr std::string_view kGoAgainTune = "T150L64MSO0F>CG>DA>EB.";

class Presentation {
 public:
  virtual ~Presentation() = default;

  // Repaints the inside of the position empty.
  virtual void DrawEmptyPosition(PositionIndex position) = 0;
  // One stone at a random spot inside the position, its click when sound is on, then a
  // pause of 0.054 s.
  virtual void DrawStone(PositionIndex position, StoneColour colour) = 0;
  // The pick-up sweep of tones, then a pause of 0.054 s.
  virtual void PlayPickUpSweep() = 0;
  virtual void HighlightPosition(PositionIndex position, bool on) = 0;
  // Prints the four lines of the panel, then empties them.
  virtual void ShowMessages(MessagePanel& panel) = 0;
  virtual void Pause(double seconds) = 0;
  // Plays the tune and returns when it has been played.
  virtual void PlayTune(std::string_view tune) = 0;
};

}  // namespace tumbrix
