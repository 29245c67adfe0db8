// The headless backend: scripted input, virtual time, the tone log.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace tumbrix::platform {
namespace {

TEST(HeadlessPointerTest, ResetReportsTheDriverAndLeavesThePointerHidden) {
  HeadlessPlatform platform;
  EXPECT_TRUE(platform.ResetPointer());
  EXPECT_FALSE(platform.pointer_visible());
  platform.ShowPointer();
  EXPECT_TRUE(platform.pointer_visible());
  platform.HidePointer();
  EXPECT_FALSE(platform.pointer_visible());
  platform.ShowPointer();
  EXPECT_TRUE(platform.pointer_visible());
  HeadlessPlatform without_pointer({.pointer_present = false});
  EXPECT_FALSE(without_pointer.ResetPointer());
}

TEST(HeadlessPointerTest, PressesBetweenReadsCountOnceAtTheLastPlace) {
  HeadlessPlatform platform;
  platform.ResetPointer();
  platform.ScheduleButtonPress(0.10, kLeftButton, 130, 90);
  platform.ScheduleButtonPress(0.20, kRightButton, 400, 350);
  platform.ScheduleButtonPress(0.30, kLeftButton, 205, 250);
  platform.ScheduleButtonPress(0.40, kLeftButton, 639, 479);
  platform.ScheduleButtonPress(5.00, kLeftButton, 1, 2);
  EXPECT_EQ(platform.ReadButtonPress(kLeftButton).count, 0);
  platform.Pause(1);
  ButtonPress left = platform.ReadButtonPress(kLeftButton);
  EXPECT_EQ(left.count, 3);
  EXPECT_EQ(left.x, 639);
  EXPECT_EQ(left.y, 479);
  EXPECT_EQ(platform.ReadButtonPress(kLeftButton).count, 0) << "a read resets the count";
  ButtonPress right = platform.ReadButtonPress(kRightButton);
  EXPECT_EQ(right.count, 1);
  EXPECT_EQ(right.x, 400);
  EXPECT_EQ(right.y, 350);
  platform.WaitForInput(10);
  EXPECT_EQ(platform.elapsed_units(), 2914) << "the wait ends at the press at 5 s";
  left = platform.ReadButtonPress(kLeftButton);
  EXPECT_EQ(left.count, 1);
  EXPECT_EQ(left.x, 1);
}

TEST(HeadlessKeyboardTest, KeysComeOnePerReadAndNeverBlock) {
  HeadlessPlatform platform;
  const std::string f1("\0;", 2);
  platform.ScheduleKey(0.5, " ");
  platform.ScheduleKey(0.5, f1);
  platform.ScheduleKey(0.5, std::string(1, kEscapeKey));
  platform.ScheduleKey(9, "x");
  EXPECT_EQ(platform.ReadKey(), "");
  EXPECT_EQ(platform.ReadKey(), "") << "the script has not run out";
  EXPECT_EQ(platform.elapsed_units(), 0) << "reads never move the clock";
  platform.WaitForInput(0.01);
  EXPECT_EQ(platform.elapsed_units(), 6);
  platform.WaitForInput(2);
  EXPECT_EQ(platform.elapsed_units(), 292);
  EXPECT_EQ(platform.ReadKey(), "\x1b") << "Esc goes before the keys that wait";
  EXPECT_EQ(platform.ReadKey(), " ");
  EXPECT_EQ(platform.ReadKey(), f1);
  EXPECT_EQ(platform.ReadKey(), "");
  EXPECT_THROW(platform.ScheduleKey(10, "ab"), std::invalid_argument);
  EXPECT_THROW(platform.ScheduleKey(10, ""), std::invalid_argument);
}

// The scripted keys go through the key buffer a window and a page use, with its rules.
TEST(HeadlessKeyboardTest, ScriptedKeysKeepTheSharedKeyRules) {
  HeadlessPlatform platform({.escape_when_script_ends = false});
  for (int i = 0; i < 17; ++i)
    platform.ScheduleKey(0.5, std::string(1, static_cast<char>('a' + i)));
  platform.ScheduleKey(0.5, std::string("\0\x85", 2));  // F11, past a full buffer too
  platform.ScheduleKey(0.5, std::string(1, kEscapeKey));
  platform.ScheduleKey(0.5, " ", true);  // a held key's repeat while keys wait
  platform.Pause(1);
  EXPECT_EQ(platform.ReadKey(), "\x1b") << "Esc jumps the full queue";
  std::string read;
  for (std::string key; !(key = platform.ReadKey()).empty();) read += key;
  EXPECT_EQ(read, "abcdefghijklmnop") << "16 keys kept; the 17th, F11 and the repeat dropped";

  // The program has found the queue empty: a held key now repeats, one key at a time.
  platform.ScheduleKey(2, " ", true);
  platform.ScheduleKey(2, " ", true);
  platform.Pause(2);
  EXPECT_EQ(platform.ReadKey(), " ");
  EXPECT_EQ(platform.ReadKey(), "") << "a repeat enters only an empty queue";
  // Taken but not yet found empty: the program is busy with the key, its repeat adds nothing;
  // once the program has found the queue empty, the next repeat enters.
  platform.ScheduleKey(3.2, "x");
  platform.ScheduleKey(3.6, "x", true);
  platform.ScheduleKey(4.2, "x", true);
  platform.Pause(0.3);  // to 3.3 s
  EXPECT_EQ(platform.ReadKey(), "x");
  platform.Pause(0.5);  // to 3.8 s
  EXPECT_EQ(platform.ReadKey(), "") << "the repeat came while the program acted on its key";
  platform.Pause(0.5);  // to 4.3 s
  EXPECT_EQ(platform.ReadKey(), "x");
}

// A script that has run out acts like a closed window: Esc, from the pass after the last input.
TEST(HeadlessKeyboardTest, AnExhaustedScriptAnswersEscapeFromTheNextPassOn) {
  HeadlessPlatform platform;
  platform.ResetPointer();
  platform.ScheduleButtonPress(1, kLeftButton, 100, 100);
  auto pass = [&] {
    int presses = platform.ReadButtonPress(kRightButton).count;
    presses += platform.ReadButtonPress(kLeftButton).count;
    std::string key = platform.ReadKey();
    if (presses == 0 && key.empty()) platform.WaitForInput(0.01);
    return std::pair{presses, key};
  };
  int passes = 0;
  std::pair<int, std::string> result;
  while ((result = pass()).first == 0) {
    ASSERT_EQ(result.second, "");
    ASSERT_LT(++passes, 1000);
  }
  EXPECT_EQ(result, (std::pair<int, std::string>{1, ""})) << "the last press still acts";
  EXPECT_EQ(pass(), (std::pair<int, std::string>{0, "\x1b"}));
  EXPECT_EQ(pass(), (std::pair<int, std::string>{0, "\x1b"}));
  HeadlessPlatform interactive({.escape_when_script_ends = false});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(interactive.ReadKey(), "");
}

TEST(HeadlessClockTest, PausesWaitForTheirNumberOfTickChanges) {
  const std::pair<double, std::uint64_t> cases[] = {{1.0, 18},  {0.25, 5}, {0.1, 2},
                                                    {0.054, 1}, {0.02, 0}, {0.0, 0}};
  for (auto [seconds, ticks] : cases) {
    HeadlessPlatform platform;
    platform.WaitForInput(0.03);  // part way into tick 0
    const std::int64_t start = platform.elapsed_units();
    ASSERT_EQ(start, 18);
    platform.Pause(seconds);
    const auto ticks_units = static_cast<std::int64_t>(ticks) * kToneUnitsPerTick;
    EXPECT_EQ(platform.elapsed_units(), ticks > 0 ? ticks_units : start) << seconds;
    platform.Pause(seconds);  // from a tick boundary: the full n ticks
    EXPECT_EQ(platform.elapsed_units(), ticks > 0 ? 2 * ticks_units : start) << seconds;
  }
}

TEST(HeadlessClockTest, TimeOfDayIsFixedAtTheStartAndFollowsTheVirtualClock) {
  HeadlessPlatform platform({.time_of_day_seconds = 86399.5});
  EXPECT_DOUBLE_EQ(platform.TimeOfDaySeconds(), 86399.5);
  platform.Pause(1);  // 18 ticks, 0.98866 s: past midnight
  EXPECT_NEAR(platform.TimeOfDaySeconds(), 18 / kTicksPerSecond - 0.5, 1e-9);
}

// A request to end stops the wait that would go past it, at its moment, and every wait after it;
// the tones queued are not played out.
TEST(HeadlessClockTest, AnEndRequestStopsTheClockAtItsMoment) {
  HeadlessPlatform platform;
  platform.ScheduleEndRequest(0.5);
  platform.PlayTone(440, kTicksPerSecond);
  EXPECT_EQ(platform.ReadKey(), "");
  EXPECT_THROW(platform.Pause(2.0), EndRequested);
  EXPECT_NEAR(platform.elapsed_seconds(), 0.5, 1.0 / kToneUnitsPerSecond);
  const std::int64_t ended_at = platform.elapsed_units();
  EXPECT_EQ(platform.ReadKey(), std::string(1, kEscapeKey));
  EXPECT_EQ(platform.ReadKey(), std::string(1, kEscapeKey)) << "every read answers Esc";
  EXPECT_THROW(platform.WaitForInput(1.0), EndRequested);
  EXPECT_THROW(platform.PlayTune("C"), EndRequested);
  EXPECT_THROW(platform.FinishSound(), EndRequested);
  EXPECT_EQ(platform.elapsed_units(), ended_at);
  EXPECT_EQ(platform.UnfinishedTones(), 1);
}

TEST(HeadlessSpeakerTest, TonesFollowEachOtherAndTheQueueHoldsThirtyTwo) {
  HeadlessPlatform platform;
  platform.PlayTone(500, 0.3);
  platform.PlayTone(1000, 0.4);
  platform.PlayTone(500, 0.3);
  EXPECT_EQ(platform.tone_log(),
            (std::vector<LoggedTone>{{500, 10, 0}, {1000, 13, 10}, {500, 10, 23}}));
  EXPECT_EQ(platform.elapsed_units(), 0) << "PlayTone returns at once";
  for (int i = 3; i < kMaxQueuedTones; ++i) platform.PlayTone(100, 0.1);
  EXPECT_EQ(platform.elapsed_units(), 0);
  platform.PlayTone(37, 0.05);  // the 33rd waits until the first has finished
  EXPECT_EQ(platform.elapsed_units(), 10);
  EXPECT_EQ(platform.UnfinishedTones(), kMaxQueuedTones);
  platform.FinishSound();
  EXPECT_EQ(platform.elapsed_units(), 33 + 29 * 3 + 2);
  EXPECT_EQ(platform.UnfinishedTones(), 0);
  platform.Pause(1);
  platform.PlayTone(440, 0.1);  // an idle speaker starts a tone at once
  EXPECT_EQ(platform.tone_log().back().start_units, platform.elapsed_units());
}

TEST(HeadlessSpeakerTest, TheTuneWaitsForWhatWasQueuedAndForItsOwnNotes) {
  HeadlessPlatform platform;
  platform.PlayTone(500, 0.3);
  platform.PlayTune("T150L64MSO0F>CG>DA>EB.");
  EXPECT_EQ(platform.elapsed_units(), 10 + 105);
  ASSERT_EQ(platform.tone_log().size(), 15u);
  EXPECT_EQ(platform.tone_log()[1], (LoggedTone{88, 7, 10}));
  EXPECT_EQ(platform.tone_log()[13], (LoggedTone{990, 11, 94}));
}

TEST(HeadlessSpeakerTest, RenderedSoundPutsEveryToneAtTheSampleOfItsTime) {
  HeadlessPlatform platform;
  platform.Pause(0.054);  // one tick of silence: 32 units, 2636.4 samples
  platform.PlayTone(1000, 0.4);
  std::vector<float> samples = platform.RenderSound();
  ASSERT_EQ(samples.size(), 3707u);  // 45 units: 3707.4 samples
  for (std::size_t s = 0; s <= 2636; ++s) ASSERT_EQ(samples[s], 0.0f) << s;
  EXPECT_NE(samples[2637], 0.0f);
  EXPECT_NE(samples[3706], 0.0f);
  EXPECT_TRUE(HeadlessPlatform().RenderSound().empty());
}

// A long run keeps only the latest tones, as many as the limit asks, never fewer than a full
// queue; the timing of what stays and the queue's wait are as if nothing had been dropped.
TEST(HeadlessSpeakerTest, TheToneLogKeepsTheLatestTonesWithinItsLimit) {
  struct LimitCase {
    std::size_t limit;
    std::size_t kept_at_least;
  };
  for (const LimitCase c : {LimitCase{100, 100}, LimitCase{5, kMaxQueuedTones}}) {
    HeadlessPlatform platform({.tone_log_limit = c.limit});
    constexpr int kTones = 1000;
    for (int i = 0; i < kTones; ++i) {
      platform.PlayTone(100 + i, 0.1);  // 3 units each: the i-th starts at 3i
      ASSERT_LT(platform.tone_log().size(), 2 * c.kept_at_least) << c.limit;
    }
    const auto& log = platform.tone_log();
    ASSERT_GE(log.size(), c.kept_at_least) << c.limit;
    EXPECT_EQ(platform.dropped_tones() + log.size(), static_cast<std::size_t>(kTones));
    for (std::size_t k = 0; k < log.size(); ++k) {
      const int i = static_cast<int>(platform.dropped_tones() + k);
      ASSERT_EQ(log[k], (LoggedTone{100.0 + i, 3, 3 * i})) << c.limit << " tone " << i;
    }
    EXPECT_EQ(platform.UnfinishedTones(), kMaxQueuedTones);
    EXPECT_EQ(platform.elapsed_units(), 3 * (kTones - kMaxQueuedTones));
    platform.FinishSound();
    EXPECT_EQ(platform.elapsed_units(), 3 * kTones);
    // The samples run from the first tone kept to the end of the last.
    const std::vector<float> samples = platform.RenderSound();
    const std::int64_t kept_units = 3 * kTones - log.front().start_units;
    EXPECT_NEAR(static_cast<double>(samples.size()),
                static_cast<double>(kept_units) * 48000 / kToneUnitsPerSecond, 1.0);
  }
}

}  // namespace
}  // namespace tumbrix::platform
