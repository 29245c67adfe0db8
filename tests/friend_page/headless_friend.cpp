// One device of a friend's game on the headless backend, for the browser tests: the desktop
// program with its real connection, driven by lines on standard input, and telling on standard
// output, a line each, what its screen has shown of the room. The picture file is read from
// the current folder.
//   tumbrix_headless_friend --join=LINK | --play-friend=PAGE
// In:  "press X Y" (a left press on the screen), "screen FILE" (its 640 x 480 colour indices,
//      a byte each, written to FILE), "quit".
// Out: "link LINK" once the room is made, "news {...}" at every change, "screen FILE" once
//      written, "ended" when the program has.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "friend/friend_player.h"

namespace {

using tumbrix::FriendGame;
using tumbrix::testing::FriendPlayer;

std::string NewsOf(FriendPlayer& player) {
  FriendGame& game = player.game();
  std::ostringstream out;
  out << "news {\"shownGame\":" << game.shown_game() << ",\"shownMoves\":" << game.shown_ply()
      << ",\"busy\":" << (game.busy() ? "true" : "false")
      << ",\"ended\":" << (game.ended() ? "true" : "false");
  if (const auto& state = game.latest()) {
    out << ",\"friendJoined\":" << (state->record.joined ? "true" : "false")
        << ",\"game\":" << state->record.game << ",\"moves\":" << state->record.moves.size()
        << ",\"turn\":" << (state->over ? 0 : tumbrix::online::SeatNumber(state->turn));
  }
  out << "}";
  return out.str();
}

// A line from standard input when one has come; never waits.
bool ReadLine(std::string& pending, std::string& line, bool& closed) {
  for (;;) {
    const std::size_t end = pending.find('\n');
    if (end != std::string::npos) {
      line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return true;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (closed || poll(&input, 1, 0) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
      closed = true;
      return false;
    }
    pending.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view option = argc == 2 ? argv[1] : "";
  constexpr std::string_view kJoin = "--join=";
  constexpr std::string_view kPlayFriend = "--play-friend=";
  const bool joining = option.starts_with(kJoin);
  if (!joining && !option.starts_with(kPlayFriend)) {
    std::cerr << "usage: tumbrix_headless_friend --join=LINK | --play-friend=PAGE\n";
    return 2;
  }
  tumbrix::testing::Arrivals arrivals;
  FriendPlayer player(joining ? FriendGame::Role::kJoin : FriendGame::Role::kCreate,
                      std::string(option.substr(joining ? kJoin.size() : kPlayFriend.size())),
                      arrivals);
  std::string told;
  bool linked = false;
  std::string pending;
  bool closed = false;
  while (player.running() && !closed) {
    const std::uint64_t seen = arrivals.count();
    player.Pass();
    if (!linked && !player.invitations().empty()) {
      linked = true;
      std::cout << "link " << player.invitations() << std::flush;  // it ends its own line
    }
    const std::string news = NewsOf(player);
    if (news != told) std::cout << news << std::endl;
    told = news;
    std::string line;
    bool commanded = false;
    while (ReadLine(pending, line, closed)) {
      commanded = true;
      std::istringstream words(line);
      std::string command;
      words >> command;
      if (command == "press") {
        int x = 0;
        int y = 0;
        words >> x >> y;
        player.Press({x, y});
      } else if (command == "screen") {
        std::string file;
        words >> file;
        const std::vector<std::uint8_t> pixels = player.pixels();
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(pixels.data()),
                   static_cast<std::streamsize>(pixels.size()));
        std::cout << "screen " << file << std::endl;
      } else if (command == "quit") {
        closed = true;
      }
    }
    // Nothing to show and nothing asked: the next step is the network's or the test's.
    if (!commanded && !player.game().busy()) arrivals.WaitBeyond(seen, 0.02);
  }
  std::cout << "ended" << std::endl;
  return 0;
}
