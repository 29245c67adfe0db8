// What the rules and the computer's choice ask of the screen and the speaker. They never
// draw, sound or wait themselves; they make these requests in a fixed order relative to
// every change of the board. The view implements them; tests record them.
#pragma once

#include <string_view>

#include "rules/game_state.h"

namespace tumbrix {

// Seven notes rising by fifths, played when the last stone lands in the mover's own store.
inline constexpr std::string_view kGoAgainTune = "T150L64MSO0F>CG>DA>EB.";

// Work the computer does while it thinks, in short slices, so that the machine can handle its
// events between them.
class ThinkingWork {
 public:
  virtual ~ThinkingWork() = default;
  // Does one slice of a few milliseconds; true once the whole work is done.
  virtual bool DoSlice() = 0;
};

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
  // A pause of `seconds` during which `work` runs slice by slice; when the work takes longer,
  // the pause lasts until it is done. Where nothing happens between slices the work may just
  // as well run first.
  virtual void PauseWhileThinking(double seconds, ThinkingWork& work) {
    while (!work.DoSlice()) {
    }
    Pause(seconds);
  }
  // Plays the tune and returns when it has been played.
  virtual void PlayTune(std::string_view tune) = 0;
};

// A game no one watches, played at full speed: it draws nothing, sounds nothing and waits for
// nothing, as the rules and the computer's choice run by themselves.
class SilentPresentation final : public Presentation {
 public:
  void DrawEmptyPosition(PositionIndex) override {}
  void DrawStone(PositionIndex, StoneColour) override {}
  void PlayPickUpSweep() override {}
  void HighlightPosition(PositionIndex, bool) override {}
  void ShowMessages(MessagePanel& panel) override { panel = {}; }
  void Pause(double) override {}
  void PlayTune(std::string_view) override {}
};

}  // namespace tumbrix
