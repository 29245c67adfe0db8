// The web backend, for the browser build's main.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tumbrix::platform {

// The game in a page: the canvas #screen, its pointer and touch presses, the page's keys,
// the page's clock and Web Audio. Never fails: before the player's first press, and wherever
// the page has no sound, the tones drain silently at the same pace.
std::unique_ptr<Platform> CreateWebPlatform();

// Tells the page the game has ended, with its status and what it printed.
void ReportWebGameEnded(int status, const std::string& console_text);

// The oldest word the page has handed the running game since the last look (the level chosen
// in its bar), or nothing. A word waiting ends a rest as input does.
std::optional<std::string> TakeWebPageRequest();

// What the page's notice says of a friend's game online, outside the game's picture.
struct FriendRoomNews {
  // 1 for the room's maker (the lower row), 2 for the friend who joined (the upper row).
  int own_seat = 1;
  // The link the friend opens, once the room is made; "" before.
  std::string invite_link;
  // The friend has taken seat 2.
  bool friend_joined = false;
  enum class Friend { kNotYet, kHere, kAway, kGone };
  Friend friend_presence = Friend::kNotYet;
  // The server's game: its number, the moves played in it, the seat to move (0 once it is
  // over); and how far this screen has shown it.
  std::uint32_t game = 0;
  std::size_t moves = 0;
  int turn = 0;
  std::uint32_t shown_game = 0;
  std::size_t shown_moves = 0;
  // The room is over for this page (ended, refused, or out of reach), and why.
  bool ended = false;
  std::string ended_why;

  bool operator==(const FriendRoomNews&) const = default;
};
void TellPageOfFriendRoom(const FriendRoomNews& news);

// What the game does when the page goes away, or starts another game in its place: called at
// most once, by the page, at any moment of the game's waits; nothing when empty.
void OnPageLeaving(std::function<void()> leave);

}  // namespace tumbrix::platform
