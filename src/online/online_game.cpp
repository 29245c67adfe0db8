#include "online/online_game.h"

#include "rules/preconditions.h"
#include "view/number_text.h"

namespace tumbrix::online {

OnlineGame::OnlineGame(std::uint64_t seed, std::int16_t stones_per_pit)
    : seed_(seed), stones_per_pit_(stones_per_pit), random_(static_cast<double>(seed)) {
  NumberTextReader reader;
  state_.sowing_successor = ReadSowingTable(reader);
  // Sound off: the rules then ask for no tune and no sweep; no computer in a friend's game.
  state_.settings.SoundEnabled() = 0;
  state_.settings.ComputerOpponent() = 0;
  state_.settings.StonesPerPit() = stones_per_pit;
  StartNewGame(context_);
}

// The context refers to this object's own members, so a copy makes its own.
OnlineGame::OnlineGame(const OnlineGame& other)
    : seed_(other.seed_),
      stones_per_pit_(other.stones_per_pit_),
      state_(other.state_),
      random_(other.random_),
      moves_(other.moves_) {}

OnlineGame& OnlineGame::operator=(const OnlineGame& other) {
  seed_ = other.seed_;
  stones_per_pit_ = other.stones_per_pit_;
  state_ = other.state_;
  random_ = other.random_;
  moves_ = other.moves_;
  return *this;
}

std::optional<OnlineGame> OnlineGame::Replay(std::uint64_t seed, std::int16_t stones_per_pit,
                                             const std::vector<PositionIndex>& moves) {
  OnlineGame game(seed, stones_per_pit);
  for (const PositionIndex pit : moves) {
    if (game.Judge(game.ToMove(), pit) != MoveVerdict::Legal) return std::nullopt;
    game.Play(pit);
  }
  return game;
}

MoveVerdict OnlineGame::Judge(Seat seat, PositionIndex pit) const {
  if (Over()) return MoveVerdict::GameOver;
  if (seat != ToMove()) return MoveVerdict::NotYourTurn;
  if (!IsPit(pit) || SideOfPit(pit) != SideOfSeat(seat)) return MoveVerdict::NotYourPit;
  if (state_.board[pit].empty()) return MoveVerdict::EmptyPit;
  if (moves_.size() >= kMaxMovesPerGame) return MoveVerdict::TooLong;
  return MoveVerdict::Legal;
}

void OnlineGame::Play(PositionIndex pit) {
  PlayMove(context_, pit);
  moves_.push_back(pit);
}

bool OnlineGame::Over() const {
  return SideHasStones(state_.board, 0) == 0 || SideHasStones(state_.board, 1) == 0;
}

std::array<int, kPositionCount> OnlineGame::Counts() const {
  std::array<int, kPositionCount> counts{};
  for (int i = 0; i < kPositionCount; ++i) counts[i] = static_cast<int>(state_.board[i].size());
  return counts;
}

}  // namespace tumbrix::online
