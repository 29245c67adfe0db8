// A whole game through the installed server, which the package check started: the port comes
// from TUMBRIX_SERVED_PORT.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "rules/random_source.h"
#include "server/room_fixture.h"

namespace tumbrix::testing {
namespace {

TEST(InstalledServer, PlaysAWholeGame) {
  const char* port_text = std::getenv("TUMBRIX_SERVED_PORT");
  ASSERT_NE(port_text, nullptr) << "run by check_server_package, with TUMBRIX_SERVED_PORT";
  const auto port = static_cast<unsigned short>(std::stoi(port_text));
  RoomPair pair = MakeRoom(port);
  online::OnlineGame local = LocalGame(pair.first.last);
  RandomGenerator pick(0.29);
  while (!local.Over()) {
    PlayAndCheck(pair, local, LegalPit(local, static_cast<int>(pick.NextUniform() * 14)));
  }
  EXPECT_EQ(pair.first.last.board, pair.second.last.board);
  EXPECT_EQ(pair.first.last.board[0] + pair.first.last.board[7],
            12 * pair.first.last.record.stones);
}

}  // namespace
}  // namespace tumbrix::testing
