// What every transport of the connection shares: the events taken in the order they came, the
// unread messages held to their limit while the other events still go through, the arrival
// callback until it is stopped; and the wait before another try, doubling from the first to the
// longest, anew after a WebSocket that came up, and none once out of reach for too long.
#include "platform/connection_core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace tumbrix::platform {
namespace {

using Kind = ConnectionEvent::Kind;

TEST(EventQueueTest, TakesInOrderAndHoldsUnreadMessagesToTheirLimit) {
  int calls = 0;
  EventQueue queue(2, [&] { ++calls; });
  queue.Push({Kind::kOpened, ""});
  EXPECT_TRUE(queue.PushMessage("one"));
  EXPECT_FALSE(queue.PushMessage("two")) << "two events unread: the limit";
  queue.Push({Kind::kLost, "why"});
  EXPECT_EQ(calls, 3) << "once for each event queued, none for the message refused";
  const std::vector<std::pair<Kind, std::string>> expected = {
      {Kind::kOpened, ""}, {Kind::kMessage, "one"}, {Kind::kLost, "why"}};
  for (const auto& [kind, text] : expected) {
    const std::optional<ConnectionEvent> event = queue.Pop();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, kind);
    EXPECT_EQ(event->text, text);
  }
  EXPECT_FALSE(queue.Pop());
  EXPECT_TRUE(queue.PushMessage("three")) << "taken: room again";
  queue.StopCalling();
  queue.Push({Kind::kFailed, ""});
  EXPECT_EQ(calls, 4);
}

// One loss, after the WebSocket came up or not, and the wait it should bring (none: give up).
struct Loss {
  bool was_up;
  std::optional<double> wait_seconds;
};

struct RetryCase {
  const char* name;
  double give_up_seconds;
  std::vector<Loss> losses;
};

void PrintTo(const RetryCase& c, std::ostream* out) { *out << c.name; }

class RetryPlanTest : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RetryPlanTest, WaitsAsLongAsItShould) {
  ConnectionLimits limits;
  limits.first_retry_seconds = 0.25;
  limits.longest_retry_seconds = 1.5;
  limits.give_up_seconds = GetParam().give_up_seconds;
  RetryPlan plan(limits);
  int number = 0;
  for (const Loss& loss : GetParam().losses) {
    ++number;
    if (loss.was_up) plan.Up();
    const std::optional<SteadyClock::duration> wait = plan.Lost(loss.was_up);
    ASSERT_EQ(wait.has_value(), loss.wait_seconds.has_value()) << "loss " << number;
    if (wait) {
      EXPECT_DOUBLE_EQ(std::chrono::duration<double>(*wait).count(), *loss.wait_seconds)
          << "loss " << number;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RetryPlanTest,
    ::testing::Values(
        RetryCase{"DoublesUpToTheLongest",
                  600,
                  {{false, 0.25}, {false, 0.5}, {false, 1.0}, {false, 1.5}, {false, 1.5}}},
        RetryCase{"StartsAnewAfterAWebSocketCameUp",
                  600,
                  {{false, 0.25}, {false, 0.5}, {true, 0.25}, {false, 0.5}}},
        RetryCase{"GivesUpOnceOutOfReachForTooLong", 0, {{false, std::nullopt}}},
        RetryCase{"GivesUpEvenJustAfterAWebSocketWhenNoTimeIsAllowed", 0, {{true, std::nullopt}}}),
    testing::CaseName());

}  // namespace
}  // namespace tumbrix::platform
