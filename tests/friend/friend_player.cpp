#include "friend/friend_player.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/platform.h"

namespace tumbrix::testing {

namespace {

// Each device starts at a time of day of its own: only the server's seed makes the deals agree.
platform::HeadlessOptions QuietInput(FriendGame::Role role) {
  platform::HeadlessOptions options;
  options.escape_when_script_ends = false;
  options.time_of_day_seconds = role == FriendGame::Role::kCreate ? 9 * 3600.0 : 21 * 3600.0 + 0.5;
  return options;
}

// A pass after which nothing of the room waits to be shown and no input waits to be read.
bool Idle(FriendPlayer& player) { return !player.running() || !player.game().busy(); }

}  // namespace

void Arrivals::WaitBeyond(std::uint64_t seen, double seconds) {
  std::unique_lock lock(mutex_);
  signal_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return count_ > seen; });
}

ScreenPoint PitPoint(PositionIndex pit) {
  const int row = pit / 7;
  const int column = pit - 1 - 7 * row;
  return {120 + 70 * column + 25, 80 + 120 * row + 40};
}

ScreenPoint StonesPoint(int stones) { return {68 + 40 * stones, 456}; }

FriendPlayer::FriendPlayer(FriendGame::Role role, const std::string& address, Arrivals& arrivals,
                           const platform::ConnectionLimits& limits)
    : platform_(QuietInput(role)) {
  const std::optional<int> status = program_.StartUp();
  EXPECT_FALSE(status) << errors_.str();
  std::string problem;
  const std::optional<PageAddress> page = ParsePageAddress(address, problem);
  EXPECT_TRUE(page) << problem;
  const PageAddress known = page.value_or(PageAddress{});
  connection_ = platform::OpenWebSocket(known.Endpoint(known.room), limits, [this, &arrivals] {
    own_arrivals_.Note();
    arrivals.Note();
  });
  friend_game_ = std::make_unique<FriendGame>(*connection_, role, known, platform_,
                                              invitations_sink_, notices_sink_);
  program_.PlayFriend(*friend_game_);
}

FriendPlayer::~FriendPlayer() {
  friend_game_.reset();
  connection_.reset();
}

void FriendPlayer::Pass() {
  if (running_) running_ = program_.RunPass();
}

void FriendPlayer::Press(ScreenPoint point) {
  platform_.ScheduleButtonPress(platform_.elapsed_seconds(), platform::kLeftButton, point.x,
                                point.y);
}

std::vector<std::uint8_t> FriendPlayer::pixels() {
  const auto visible = platform_.screen().pixels().first(
      static_cast<std::size_t>(platform::kScreenWidth) * platform::kScreenHeight);
  return {visible.begin(), visible.end()};
}

std::vector<std::pair<double, int>> FriendPlayer::sounds() const {
  std::vector<std::pair<double, int>> sounds;
  for (const platform::LoggedTone& tone : platform_.tone_log())
    sounds.emplace_back(tone.frequency_hz, tone.duration_units);
  return sounds;
}

bool PlayUntil(std::vector<FriendPlayer*> players, Arrivals& arrivals,
               const std::function<bool()>& done, double bound_seconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(bound_seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    const std::uint64_t seen = arrivals.count();
    for (FriendPlayer* player : players) player->Pass();
    bool idle = true;
    for (FriendPlayer* player : players) idle = idle && Idle(*player);
    // Nothing left to show: the next step is the network's.
    if (idle && !done()) arrivals.WaitBeyond(seen, 0.05);
  }
  return true;
}

}  // namespace tumbrix::testing
