// The exact tone series of every sound effect, and the pauses that go with them.
#include <gtest/gtest.h>

#include "support/recording_platform.h"
#include "support/scripted_random.h"
#include "view/view.h"

namespace tumbrix {
namespace {

using testing::CyclingRandom;
using testing::RecordingPlatform;
using testing::SoundEvent;
using testing::Tone;

// Plays each sound effect of a View against a recording platform and compares the logged events
// with exact series of tones, pauses and tunes. Each test gets a fresh fixture with sound switched
// on, calls the view, then reads the events in the order they were logged. The platform, settings
// and random source are declared before the view because members are built in that order and the
// view's initializer uses them.
struct ViewFixture : ::testing::Test {
  RecordingPlatform platform;
  Settings settings;
  CyclingRandom random;
  View view{platform, settings, random};

  ViewFixture() { settings.SoundEnabled() = 1; }
};

using SoundEffects = ViewFixture;

TEST_F(SoundEffects, StoneClickThenOneTickPause) {
  view.DrawStone(3, 0);
  // Three tones and one pause; stopping here on a wrong count keeps back() off an empty list.
  ASSERT_EQ(platform.events.size(), 4u);
  EXPECT_EQ(platform.Tones(), (std::vector<Tone>{{500, 0.3}, {1000, 0.4}, {500, 0.3}}));
  EXPECT_EQ(platform.events.back().kind, SoundEvent::Kind::Pause);
  EXPECT_DOUBLE_EQ(platform.events.back().pause_seconds, 0.054);
}

TEST_F(SoundEffects, SilentStoneStillPauses) {
  // Changed after the view was built, so the view has to see the new value when it draws.
  settings.SoundEnabled() = 0;
  view.DrawStone(7, 2);
  ASSERT_EQ(platform.events.size(), 1u);
  EXPECT_EQ(platform.events[0].kind, SoundEvent::Kind::Pause);
  EXPECT_DOUBLE_EQ(platform.events[0].pause_seconds, 0.054);
}

TEST_F(SoundEffects, PickUpSweepIsThirtyPairsThenAPause) {
  const std::vector<int> upper_hz = {6681, 6117, 5590, 5099, 4641, 4216, 3822, 3456, 3119, 2807,
                                     2521, 2258, 2017, 1798, 1598, 1416, 1252, 1103, 970,  851,
                                     745,  651,  568,  495,  431,  376,  329,  288,  254,  225};
  view.PlayPickUpSweep();
  std::vector<Tone> expected;
  for (int hz : upper_hz) {
    expected.push_back({hz, 0.05});
    expected.push_back({37, 0.05});
  }
  EXPECT_EQ(platform.Tones(), expected);
  // 30 pairs make 60 tones, and the closing pause is the 61st event.
  ASSERT_EQ(platform.events.size(), 61u);
  EXPECT_EQ(platform.events.back().kind, SoundEvent::Kind::Pause);
  EXPECT_DOUBLE_EQ(platform.events.back().pause_seconds, 0.054);
}

TEST_F(SoundEffects, ControlClicks) {
  view.PlayButtonClick();
  view.PlayFirstSelectorClick();
  view.PlaySecondSelectorClick();
  EXPECT_EQ(platform.Tones(), (std::vector<Tone>{{100, 0.3}, {100, 0.1}, {100, 0.2}}));
  // As many events as tones, so no click adds a pause.
  EXPECT_EQ(platform.events.size(), 3u);
}

TEST_F(SoundEffects, OptionWarbleSpreadsItsTwoLowerTones) {
  for (int value : {0, 1}) {
    // Without this the second pass would also count the first one's 24 tones.
    platform.events.clear();
    view.PlayOptionWarble(value);
    const std::vector<Tone> tones = platform.Tones();
    ASSERT_EQ(tones.size(), 24u);
    for (int step = 0; step < 6; ++step) {
      // Falls from 1000 to 500 over the six steps. The two lower tones of a group add up to 2000
      // for either value: at value 1, step 5, they are 200 and 1800.
      const int f = 1000 - 100 * step;
      const std::vector<Tone> group(tones.begin() + 4 * step, tones.begin() + 4 * step + 4);
      EXPECT_EQ(
          group,
          (std::vector<Tone>{
              {f - 300 * value, 0.1}, {2000 - f + 300 * value, 0.1}, {10000, 0.1}, {20000, 0.1}}))
          << "value " << value << " step " << step;
    }
  }
  // Switched on, the first pair is 700 and 1300 and the last 200 and 1800.
  EXPECT_EQ(platform.Tones().front(), (Tone{700, 0.1}));
  // Index 21 is 4 * 5 + 1, the second tone of the last group; the events still held are those of
  // value 1.
  EXPECT_EQ(platform.Tones()[21], (Tone{1800, 0.1}));
}

TEST_F(SoundEffects, GoAgainTuneAndPlainRequestsPassThrough) {
  view.PlayTune(kGoAgainTune);
  view.Pause(0.25);
  ASSERT_EQ(platform.events.size(), 2u);
  EXPECT_EQ(platform.events[0].kind, SoundEvent::Kind::Tune);
  EXPECT_EQ(platform.events[0].tune, "T150L64MSO0F>CG>DA>EB.");
  EXPECT_EQ(platform.events[1].kind, SoundEvent::Kind::Pause);
  EXPECT_DOUBLE_EQ(platform.events[1].pause_seconds, 0.25);
}

// Repainting, marking and messages are silent and take no time.
TEST_F(SoundEffects, DrawingWithoutStonesIsSilent) {
  MessagePanel panel;
  panel.lines[1] = "Capture!";
  view.DrawEmptyPosition(0);
  view.DrawEmptyPosition(9);
  view.HighlightPosition(7, true);
  view.HighlightPosition(2, true);
  view.ButtonFrame(0, 80);
  view.ShowMessages(panel);
  // No events at all, so this rules out pauses as well as tones.
  EXPECT_TRUE(platform.events.empty());
}

}  // namespace
}  // namespace tumbrix
