// Asked to end (by a signal, or by the window's close box) at any moment of a pass, the program
// ends there: the rest of the turn is not played and the queued tones are not played out. Each
// moment is found on a run of the same pass that nothing stops. Esc typed at such a moment keeps
// its old meaning: read in a pass in which the computer moves, it is lost.
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "platform/timer.h"
#include "session.h"
#include "support/case_name.h"

namespace tumbrix::testing {
namespace {

constexpr double kTickSeconds = 1 / platform::kTicksPerSecond;
// The end comes at the request; a backend that looks at its events now and then may take this
// long.
constexpr double kEndWithinSeconds = 2 * kTickSeconds;

std::size_t StonesOnTheBoard(const Board& board) {
  std::size_t stones = 0;
  for (const PitContents& position : board) stones += position.size();
  return stones;
}

// Three stones a pit, the default.
constexpr std::size_t kDealtStones = 36;

void DealForTwoPersons(Session& session) {
  session.Key(" ");
  ASSERT_TRUE(session.Pass());
  ASSERT_EQ(session.state().turn, 1);
}

struct EndMoment {
  const char* name;
  // Readies a started session for the pass: options chosen, a game dealt, the pass's input
  // made.
  void (*prepare)(Session& session);
  // When the end is asked for, in seconds: from the pass's start, and the same pass run to its
  // end beside it.
  double (*moment)(double start, const Session& played_out);
  // Whether the pass was played to its end, from the board it began with.
  bool (*finished)(Session& session, const Board& before);
};

const EndMoment kMoments[] = {
    {"DuringTheComputersThink",
     [](Session& session) {
       ASSERT_TRUE(session.Click(OptionBox(4)));  // computer opponent
       ASSERT_TRUE(session.Click(OptionBox(5)));  // the computer moves first
       session.Key(" ");
       ASSERT_TRUE(session.Pass());
       ASSERT_EQ(session.state().turn, -1);
     },
     // "Thinking...." shows as the pass starts, for a second.
     [](double start, const Session&) { return start + 0.5; },
     [](Session& session, const Board& before) { return session.state().board != before; }},
    {"DuringTheDeal", [](Session& session) { session.Key(" "); },
     [](double start, const Session& played_out) { return (start + played_out.now_seconds()) / 2; },
     [](Session& session, const Board&) {
       return StonesOnTheBoard(session.state().board) == kDealtStones;
     }},
    {"DuringTheSowing",
     [](Session& session) {
       DealForTwoPersons(session);
       session.Press(PitCentre(9));
     },
     // Each stone takes its click and a pause of 0.154 s: this is before the last one.
     [](double, const Session& played_out) { return played_out.now_seconds() - 0.2; },
     [](Session& session, const Board&) {
       return StonesOnTheBoard(session.state().board) == kDealtStones;
     }},
    {"DuringTheTune",
     [](Session& session) {
       DealForTwoPersons(session);
       session.Press(PitCentre(11));  // its last stone lands in player #1's store
     },
     // The tune's last note, halfway through.
     [](double, const Session& played_out) {
       const platform::LoggedTone& last = played_out.tones().back();
       return static_cast<double>(last.start_units + last.duration_units / 2) /
              platform::kToneUnitsPerSecond;
     },
     [](Session& session, const Board&) {
       return session.state().turn == 1 &&
              PanelShows(session.screen(), {"", "Tumbrix!", "Go Again!", ""});
     }},
};

void PrintTo(const EndMoment& moment, std::ostream* out) { *out << moment.name; }

class EndRequestTest : public ::testing::TestWithParam<EndMoment> {
 protected:
  void SetUp() override { folder_.CopyDefaultPicture(); }

  ProgramFolder folder_;
};

TEST_P(EndRequestTest, EndsThePassThereWithoutPlayingTheRest) {
  const EndMoment& moment = GetParam();
  Session played_out;
  played_out.StartUp();
  moment.prepare(played_out);
  ASSERT_FALSE(HasFatalFailure());
  const Board board_before = played_out.state().board;
  const double start = played_out.now_seconds();
  ASSERT_TRUE(played_out.Pass());
  ASSERT_TRUE(moment.finished(played_out, board_before)) << "the pass played out does not show it";
  const double request = moment.moment(start, played_out);
  ASSERT_GT(request, start);
  ASSERT_LT(request, played_out.now_seconds()) << "the moment lies after the pass";

  Session session;
  session.StartUp();
  moment.prepare(session);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(session.now_seconds(), start) << "the two runs went apart before the pass";
  session.platform.headless().ScheduleEndRequest(request);
  EXPECT_FALSE(session.Pass()) << "the program did not end";
  EXPECT_GE(session.now_seconds(), request - kTickSeconds);
  EXPECT_LE(session.now_seconds(), request + kEndWithinSeconds)
      << "the program went on for " << session.now_seconds() - request << " s";
  EXPECT_FALSE(moment.finished(session, board_before)) << "the rest of the turn was played";
  EXPECT_EQ(session.platform.unfinished_tones_at_finish, -1) << "the tones were played out";
}

INSTANTIATE_TEST_SUITE_P(Moments, EndRequestTest, ::testing::ValuesIn(kMoments), CaseName{});

// Asked to end while it rests, the program ends at once, without the Esc button's click.
TEST_F(EndRequestTest, EndsARestAtOnce) {
  Session session;
  session.StartUp();
  const double request = session.now_seconds() + 0.3;
  session.platform.headless().ScheduleEndRequest(request);
  EXPECT_FALSE(session.Pass()) << "the program did not end in the pass that rested";
  EXPECT_LE(session.now_seconds(), request + kEndWithinSeconds);
  EXPECT_TRUE(session.tones().empty());
}

// Esc at the same moment of the computer's think is read in the pass in which the computer
// moves, and lost: the computer plays its move, and the game goes on.
TEST_F(EndRequestTest, EscapeDuringTheComputersThinkIsLost) {
  const EndMoment& think = kMoments[0];
  Session session;
  session.StartUp();
  think.prepare(session);
  ASSERT_FALSE(HasFatalFailure());
  const Board board_before = session.state().board;
  session.platform.headless().ScheduleKey(session.now_seconds() + 0.5,
                                          std::string(1, platform::kEscapeKey));
  ASSERT_TRUE(session.Pass());
  EXPECT_TRUE(think.finished(session, board_before)) << "the computer's move was not played";
  // The first move at three stones a pit ends in the computer's store: its extra move's pass
  // reads the Esc.
  ASSERT_EQ(session.state().turn, -1) << "no extra move for the computer";
  const Board board_after_first = session.state().board;
  ASSERT_TRUE(session.Pass()) << "the Esc read in the computer's pass ended the game";
  EXPECT_NE(session.state().board, board_after_first) << "the computer's extra move was not played";
  for (int pass = 0; pass < 4 && session.state().turn == -1; ++pass) ASSERT_TRUE(session.Pass());
  ASSERT_EQ(session.state().turn, 1);
  EXPECT_TRUE(session.Pass()) << "the Esc read in the computer's pass was not lost";
}

}  // namespace
}  // namespace tumbrix::testing
