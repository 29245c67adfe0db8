// The built-in text of decimal numbers: its first line is the sowing table, then come the ten
// sprites. Sprites are never kept decoded: every drawing re-reads its numbers from the text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rules/game_state.h"

namespace tumbrix {

enum class SpriteName {
  ExitLabel,
  NewLabel,
  Stone0,
  Stone1,
  Stone2,
  Stone3,
  PitStrip,
  StoreTop,
  StoreMiddle,
  StoreBottom,
};
inline constexpr int kSpriteCount = 10;
inline constexpr int kSowingTableNumbers = 14;

// How many numbers each sprite has in the text, in text order. Some store fewer numbers than
// their record has words; the words left out are 0.
inline constexpr std::array<int, kSpriteCount> kStoredNumberCounts = {130, 130, 122, 122, 122,
                                                                      122, 97,  142, 126, 130};

// Lines ended by a carriage return, numbers separated by commas, the end mark 26 after the
// last line.
std::string_view NumberText();

// The one read position in the text.
class NumberTextReader {
 public:
  explicit NumberTextReader(std::string_view text = NumberText());

  // Moves to the first number of the sprite.
  void SetReadPosition(SpriteName sprite);
  // The number at the read position; moves on to the next one, across a line end.
  std::int16_t ReadNumber();

  // Character offset of the read position in the text.
  std::size_t read_position() const { return position_; }
  std::size_t SpriteStart(SpriteName sprite) const;

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::array<std::size_t, kSpriteCount> sprite_starts_{};
};

// Reads the first 14 numbers from the read position: the sowing table, read once at start-up
// from the start of the text.
SowingTable ReadSowingTable(NumberTextReader& reader);

}  // namespace tumbrix
