#include <cassert>

#include "rules/preconditions.h"
#include "rules/rules.h"

namespace tumbrix {

namespace {

constexpr double kPickUpPauseSeconds = 0.25;
constexpr double kSowPauseSeconds = 0.1;
constexpr double kCapturePauseSeconds = 0.25;

PositionIndex Successor(const SowingTable& table, PositionIndex position) {
  const PositionIndex next = table[position];
  assert(IsPosition(next) && "sowing table entry outside the board");
  return next;
}

}  // namespace

void PlayMove(GameContext& game, PositionIndex pit) {
  GameState& state = game.state;
  Presentation& presentation = game.presentation;
  assert(IsPit(pit) && "only a pit starts a move");
  assert(!state.board[pit].empty() && "a move needs stones to sow");

  // Wipe whatever the previous move or the computer left on the panel.
  presentation.ShowMessages(state.message_panel);

  const Side mover = SideOfPit(pit);
  const PositionIndex own_store = StoreOf(mover);
  const PositionIndex other_store = StoreOf(static_cast<Side>(1 - mover));
  PositionIndex current = pit;
  PitContents hand = state.board[pit];

  presentation.HighlightPosition(pit, true);
  ClearPosition(game, pit, state.settings.SoundEnabled());
  presentation.Pause(kPickUpPauseSeconds);
  presentation.HighlightPosition(pit, false);

  // The last stone lifted goes first. The chosen pit is not skipped: a long hand laps it.
  while (!hand.empty()) {
    current = Successor(state.sowing_successor, current);
    if (current == other_store) current = Successor(state.sowing_successor, current);
    const auto colour = static_cast<StoneColour>(hand.back());
    assert(IsStoneColour(colour));
    presentation.HighlightPosition(current, true);
    presentation.DrawStone(current, colour);
    presentation.Pause(kSowPauseSeconds);
    presentation.HighlightPosition(current, false);
    state.board[current].push_back(static_cast<char>(colour));
    hand.pop_back();
  }

  state.turn = static_cast<std::int16_t>(1 - 2 * mover);

  // The last stone in the mover's own store: the same side moves again.
  if (current == own_store) {
    if (state.settings.SoundEnabled() != 0) presentation.PlayTune(kGoAgainTune);
    state.turn = static_cast<std::int16_t>(-state.turn);
    state.message_panel.lines[1] = "Tumbrix!";
    state.message_panel.lines[2] = "Go Again!";
    presentation.ShowMessages(state.message_panel);
  }

  // The last stone alone in a pit of the mover's side: it takes the facing stones, if any.
  if (!IsStore(current) && SideOfPit(current) == mover && state.board[current].size() == 1) {
    const PositionIndex opposite = OppositePit(current);
    if (!state.board[opposite].empty()) {
      state.message_panel.lines[1] = "Capture!";
      presentation.ShowMessages(state.message_panel);
      presentation.HighlightPosition(current, true);
      presentation.HighlightPosition(opposite, true);
      presentation.Pause(kCapturePauseSeconds);
      TransferStones(game, opposite, own_store);
      TransferStones(game, current, own_store);
      presentation.HighlightPosition(current, false);
      presentation.HighlightPosition(opposite, false);
      presentation.ShowMessages(state.message_panel);
    }
  }

  CheckEndOfGame(game);
}

}  // namespace tumbrix
