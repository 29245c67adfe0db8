// The state of a game: the board, the sowing order, whose turn it is, the settings and the
// message panel. One instance of each, owned by the program and passed by reference.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace tumbrix {

// 0 left store, 1-6 upper row (side 0), 7 right store, 8-13 lower row (side 1).
using PositionIndex = std::int16_t;
// 0 owns the upper row and the left store; 1 the lower row and the right store.
using Side = std::int16_t;
// Picks one of the four stone pictures.
using StoneColour = std::uint8_t;

inline constexpr int kPositionCount = 14;
inline constexpr int kStoneColourCount = 4;

// The stones of one position as colour codes 0-3 (bytes, not digits), first arrival first.
// Stones arrive at the end and leave from the end.
using PitContents = std::string;
using Board = std::array<PitContents, kPositionCount>;
// After a stone has gone to position i, the next one goes to SowingSuccessor[i].
using SowingTable = std::array<PositionIndex, kPositionCount>;

struct Settings {
  std::array<std::int16_t, 8> element{};

  std::int16_t& SoundEnabled() { return element[0]; }
  std::int16_t& ComputerOpponent() { return element[3]; }
  std::int16_t& ComputerMovesFirst() { return element[4]; }
  std::int16_t& StonesPerPit() { return element[5]; }
  std::int16_t SoundEnabled() const { return element[0]; }
  std::int16_t ComputerOpponent() const { return element[3]; }
  std::int16_t ComputerMovesFirst() const { return element[4]; }
  std::int16_t StonesPerPit() const { return element[5]; }

  // As the game starts: sound on, three stones a pit.
  void SetStartUpDefaults() {
    SoundEnabled() = 1;
    StonesPerPit() = 3;
  }
};

// Four lines shown at the lower right by ShowMessages, which empties them afterwards.
struct MessagePanel {
  std::array<std::string, 4> lines;
};

inline constexpr bool IsStore(PositionIndex position) { return position % 7 == 0; }
inline constexpr Side SideOfPit(PositionIndex pit) { return static_cast<Side>((pit + 1) / 9); }
inline constexpr PositionIndex StoreOf(Side side) { return static_cast<PositionIndex>(7 * side); }
inline constexpr PositionIndex OppositePit(PositionIndex pit) {
  return static_cast<PositionIndex>(pit + 7 - 14 * SideOfPit(pit));
}

struct GameState {
  Board board;
  SowingTable sowing_successor{};
  // +1: side 1 (Player #1) to move; -1: side 0.
  std::int16_t turn = 1;
  // Non-zero while the computer plays side 0 in the current game.
  std::int16_t computer_in_game = 0;
  Settings settings;
  MessagePanel message_panel;
};

}  // namespace tumbrix
