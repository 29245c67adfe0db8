// The presentation on the screen and the speaker: sprites, positions, stones, highlights,
// push-button frames, the message panel and the sound effects.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "rules/game_state.h"
#include "rules/presentation.h"
#include "rules/random_source.h"
#include "view/number_text.h"

namespace tumbrix {

// The one buffer every sprite is loaded into before it is drawn (and the read-out field's
// capture goes into).
inline constexpr int kSpriteBufferWords = 301;
using SpriteBuffer = std::array<std::int16_t, kSpriteBufferWords>;

// The argument with which each sprite is loaded: its count of stored numbers, less one.
inline constexpr int LastIndex(SpriteName sprite) {
  return kStoredNumberCounts[static_cast<int>(sprite)] - 1;
}

// Clears the whole buffer, then reads words 0 to last_index from the read position.
void LoadSprite(NumberTextReader& reader, SpriteBuffer& buffer, int last_index);

class View final : public Presentation {
 public:
  View(platform::Platform& platform, const Settings& settings, UniformRandom& random);

  // Requests of the rules.
  void DrawEmptyPosition(PositionIndex position) override;
  void DrawStone(PositionIndex position, StoneColour colour) override;
  void PlayPickUpSweep() override;
  void HighlightPosition(PositionIndex position, bool on) override;
  void ShowMessages(MessagePanel& panel) override;
  void Pause(double seconds) override;
  void PauseWhileThinking(double seconds, ThinkingWork& work) override;
  void PlayTune(std::string_view tune) override;

  // Raised (state 1) or pressed (state 0) edges of the push button at y offset 0 or 80.
  void ButtonFrame(int state, int y_offset);

  // Sound effects for the controls; the caller tests SoundEnabled.
  void PlayButtonClick();
  void PlayOptionWarble(int value);
  void PlayFirstSelectorClick();
  void PlaySecondSelectorClick();

  // Sprite loading for the controls and the main loop.
  void SetReadPosition(SpriteName sprite) { reader_.SetReadPosition(sprite); }
  void LoadSprite(int last_index) { tumbrix::LoadSprite(reader_, sprite_buffer_, last_index); }
  SpriteBuffer& sprite_buffer() { return sprite_buffer_; }
  NumberTextReader& reader() { return reader_; }

  platform::Screen& screen() { return platform_.screen(); }
  platform::Platform& platform() { return platform_; }

 private:
  void PlayStoneClick();

  platform::Platform& platform_;
  const Settings& settings_;
  UniformRandom& random_;
  NumberTextReader reader_;
  SpriteBuffer sprite_buffer_{};
};

}  // namespace tumbrix
