// The real-time core the desktop and the page share, on a machine of its own whose clock moves
// only when the core waits: pauses end on tick changes, a wait for input ends at the input,
// tones drain on the clock where no device takes them, an idle device is put to rest, and a
// request to end cuts every wait short.
#include "platform/real_time_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace tumbrix::platform {
namespace {

constexpr int kRate = 48000;
// The machine's waits move the clock on in steps no longer than this, servicing each time.
constexpr double kStepSeconds = 0.001;

class VirtualMachine final : public RealTimePlatform {
 public:
  explicit VirtualMachine(bool sound_device) : RealTimePlatform(kRate, 0), device_(sound_device) {}

  double TimeOfDaySeconds() override { return now_; }

  // Input that arrives when the clock reaches `at_seconds`.
  void Arrive(double at_seconds, std::function<void(InputState&)> input) {
    arrivals_.push_back({at_seconds, std::move(input)});
  }
  // The system asks the program to end, as the backends hear it: the keyboard is closed.
  void RequestEndAt(double at_seconds) {
    Arrive(at_seconds, [](InputState& input) { input.keys.Close(); });
  }
  void SetClock(double seconds) { now_ = seconds; }
  double now() const { return now_; }
  int services() const { return services_; }
  int rests() const { return rests_; }
  // The device asks for a block of samples.
  void RenderBlock(std::size_t samples) {
    std::vector<float> block(samples);
    speaker().Render(block);
  }

 private:
  struct Arrival {
    double at_seconds;
    std::function<void(InputState&)> input;
  };

  double NowSeconds() const override { return now_; }
  void WaitUntil(double deadline_seconds, bool until_input) override {
    while (true) {
      Deliver();
      ServiceSound();
      if (end_requested()) return;
      if (until_input && input_.InputWaiting()) return;
      if (now_ >= deadline_seconds) return;
      now_ = std::min(deadline_seconds, now_ + kStepSeconds);
    }
  }
  void ServiceBeforeRead() override {
    ++services_;
    Deliver();
    ServiceSound();
  }
  void ServiceAfterTone() override { ServiceSound(); }
  bool PreparePointer() override { return true; }
  void ApplyPointerVisibility(bool) override {}
  bool SoundDeviceFeeding(double) override { return device_; }
  bool SoundDeviceRunning() override { return device_ && !resting_; }
  void RestSoundDevice() override {
    resting_ = true;
    ++rests_;
  }
  void ToneQueued(const Tone&) override { resting_ = false; }
  double SoundDeviceBacklogSeconds() override { return 0; }

  void Deliver() {
    for (auto arrival = arrivals_.begin(); arrival != arrivals_.end();) {
      if (arrival->at_seconds > now_) {
        ++arrival;
        continue;
      }
      arrival->input(input_);
      arrival = arrivals_.erase(arrival);
    }
  }

  bool device_;
  bool resting_ = false;
  double now_ = 0;
  int services_ = 0;
  int rests_ = 0;
  std::vector<Arrival> arrivals_;
};

struct PauseCase {
  std::string name;
  double start_seconds;
  double pause_seconds;
  // The tick whose start ends the pause; -1: the pause does not wait at all.
  long end_tick;
};

void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }

class PauseTest : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseTest, EndsAtTheStartOfTheNthTickChange) {
  VirtualMachine machine(false);
  machine.SetClock(GetParam().start_seconds);
  machine.Pause(GetParam().pause_seconds);
  if (GetParam().end_tick < 0) {
    EXPECT_EQ(machine.now(), GetParam().start_seconds);
    EXPECT_EQ(machine.services(), 1) << "a pause of no ticks still looks at the machine";
    return;
  }
  EXPECT_NEAR(machine.now(), static_cast<double>(GetParam().end_tick) / kTicksPerSecond, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, PauseTest,
    ::testing::Values(
        // From tick 10 and a half: one tick ends where tick 11 begins, half a tick later.
        PauseCase{"OneTickFromMidTick", 10.5 / kTicksPerSecond, 1 / kTicksPerSecond, 11},
        PauseCase{"FiveTicksFromMidTick", 10.5 / kTicksPerSecond, 5 / kTicksPerSecond, 15},
        PauseCase{"RoundedToTheNearestTick", 3.2 / kTicksPerSecond, 1.6 / kTicksPerSecond, 5},
        PauseCase{"UnderHalfATickDoesNotWait", 2.5 / kTicksPerSecond, 0.4 / kTicksPerSecond, -1},
        PauseCase{"NegativeDoesNotWait", 1.0, -3.0, -1}),
    testing::CaseName{});

TEST(RealTimeWorkTest, WorkInAPauseIsSlicedWithTheMachineServicedBetweenAndThePauseKept) {
  VirtualMachine machine(false);
  machine.SetClock(10.5 / kTicksPerSecond);
  int slices = 0;
  std::vector<int> services_before_slice;
  machine.PauseWhileWorking(1.0, [&] {
    services_before_slice.push_back(machine.services());
    return ++slices == 4;
  });
  EXPECT_EQ(slices, 4);
  EXPECT_EQ(services_before_slice, (std::vector<int>{0, 1, 2, 3}))
      << "the machine is looked at between two slices, never in the middle of one";
  // As Pause(1.0): 18 ticks from tick 10, ending where tick 28 begins.
  EXPECT_NEAR(machine.now(), 28 / kTicksPerSecond, 1e-9);
}

TEST(RealTimeWorkTest, WorkLongerThanThePauseEndsItWhenDone) {
  VirtualMachine machine(false);
  machine.SetClock(2.0);
  int slices = 0;
  machine.PauseWhileWorking(1.0, [&] {
    machine.SetClock(machine.now() + 0.3);  // each slice takes 0.3 s of the clock
    return ++slices == 5;
  });
  EXPECT_EQ(slices, 5);
  EXPECT_NEAR(machine.now(), 3.5, 1e-9) << "no wait after work that outlasted the pause";
}

TEST(RealTimeInputTest, AWaitForInputEndsAtTheInputOrAtItsLimit) {
  VirtualMachine machine(false);
  machine.Arrive(1.0, [](InputState& input) { input.keys.PushCharacter(' ', false); });
  machine.WaitForInput(5.0);
  EXPECT_NEAR(machine.now(), 1.0, kStepSeconds);
  EXPECT_EQ(machine.ReadKey(), " ");
  machine.WaitForInput(2.0);
  EXPECT_NEAR(machine.now(), 3.0, 1e-9);
  EXPECT_EQ(machine.ReadKey(), "");
}

TEST(RealTimeInputTest, ReadsTakeWhatHasArrivedWithEscFirst) {
  VirtualMachine machine(false);
  machine.Arrive(0.0, [](InputState& input) {
    for (int i = 0; i < 60; ++i) input.keys.PushCharacter(' ', false);
    input.keys.PushEscape();
    input.pointer.Press(kRightButton, 100, 200);
  });
  EXPECT_EQ(machine.ReadKey(), std::string(1, kEscapeKey));
  EXPECT_EQ(machine.ReadKey(), " ");
  const ButtonPress press = machine.ReadButtonPress(kRightButton);
  EXPECT_EQ(press.count, 1);
  EXPECT_EQ(press.x, 100);
  EXPECT_EQ(press.y, 200);
}

TEST(RealTimeSoundTest, WithoutADeviceATuneLastsItsLengthOnTheClock) {
  VirtualMachine machine(false);
  const std::string tune = "T120 L8 C D E";  // three eighths at 120: a quarter second
  std::int64_t units = 0;
  for (const Tone& tone : ParseTune(tune)) units += tone.duration_units;
  machine.PlayTune(tune);
  const double expected = static_cast<double>(units) / kToneUnitsPerSecond;
  EXPECT_GE(machine.now(), expected - 1e-9);
  EXPECT_LT(machine.now(), expected + 2 * kStepSeconds);
}

TEST(RealTimeSoundTest, WithoutADeviceTheThirtyThirdToneWaitsForTheFirstToDrain) {
  VirtualMachine machine(false);
  for (int i = 0; i < kMaxQueuedTones; ++i) machine.PlayTone(440, 1.0);
  EXPECT_EQ(machine.now(), 0.0) << "32 tones go into the queue without waiting";
  machine.PlayTone(440, 1.0);
  const double one_tick = 1 / kTicksPerSecond;
  EXPECT_GE(machine.now(), one_tick - 1e-9);
  EXPECT_LT(machine.now(), one_tick + 2 * kStepSeconds);
  machine.FinishSound();
  EXPECT_GE(machine.now(), 33 * one_tick - 1e-9);
  EXPECT_LT(machine.now(), 33 * one_tick + 2 * kStepSeconds);
}

TEST(RealTimeSoundTest, AnIdleDeviceIsPutToRestAfterTwoSecondsAndWokenByTheNextTone) {
  VirtualMachine machine(true);
  machine.PlayTone(440, 1.0);
  // The device plays the tone out and then finds nothing more to play.
  for (int block = 0; block < 8; ++block) machine.RenderBlock(480);
  machine.WaitForInput(1.9);
  EXPECT_EQ(machine.rests(), 0) << "idle, but not for two seconds yet";
  machine.WaitForInput(0.2);
  EXPECT_EQ(machine.rests(), 1);
  machine.WaitForInput(3.0);
  EXPECT_EQ(machine.rests(), 1) << "a resting device is not put to rest again";
  machine.PlayTone(440, 1.0);
  for (int block = 0; block < 8; ++block) machine.RenderBlock(480);
  machine.WaitForInput(2.5);
  EXPECT_EQ(machine.rests(), 2);
}

// A call that waits, asked to end half a second in.
struct EndDuringWait {
  std::string name;
  void (*wait)(VirtualMachine& machine);
};
void PrintTo(const EndDuringWait& c, std::ostream* out) { *out << c.name; }

constexpr double kEndRequestSeconds = 0.5;

class EndDuringWaitTest : public ::testing::TestWithParam<EndDuringWait> {};

TEST_P(EndDuringWaitTest, ThrowsAsSoonAsTheRequestIsSeen) {
  VirtualMachine machine(false);
  machine.RequestEndAt(kEndRequestSeconds);
  EXPECT_THROW(GetParam().wait(machine), EndRequested);
  EXPECT_GE(machine.now(), kEndRequestSeconds);
  EXPECT_LE(machine.now(), kEndRequestSeconds + kStepSeconds + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, EndDuringWaitTest,
    ::testing::Values(
        EndDuringWait{"APause", [](VirtualMachine& machine) { machine.Pause(2.0); }},
        EndDuringWait{"AWaitForInput", [](VirtualMachine& machine) { machine.WaitForInput(2.0); }},
        EndDuringWait{
            "ThePauseAfterTheWork",
            [](VirtualMachine& machine) { machine.PauseWhileWorking(2.0, [] { return true; }); }},
        EndDuringWait{"AFullToneQueue",
                      [](VirtualMachine& machine) {
                        for (int i = 0; i <= kMaxQueuedTones; ++i)
                          machine.PlayTone(440, kTicksPerSecond);
                      }},
        EndDuringWait{"ATune", [](VirtualMachine& machine) { machine.PlayTune("T60 L1 C"); }},
        EndDuringWait{"PlayingOutTheQueue",
                      [](VirtualMachine& machine) {
                        machine.PlayTone(440, 2 * kTicksPerSecond);
                        machine.FinishSound();
                      }}),
    testing::CaseName{});

TEST(RealTimeEndTest, WorkInAPauseStopsAtTheFirstLookAfterTheRequest) {
  VirtualMachine machine(false);
  machine.RequestEndAt(kEndRequestSeconds);
  int slices = 0;
  EXPECT_THROW(machine.PauseWhileWorking(1.0,
                                         [&] {
                                           machine.SetClock(machine.now() + 0.1);
                                           return ++slices == 20;
                                         }),
               EndRequested);
  // The slice that passed the request's moment is the last.
  EXPECT_EQ(slices, 5);
  EXPECT_NEAR(machine.now(), kEndRequestSeconds, 1e-9);
}

TEST(RealTimeEndTest, OnceAskedEveryWaitThrowsAtOnceAndTheKeyboardAnswersEsc) {
  VirtualMachine machine(false);
  machine.PlayTone(440, kTicksPerSecond);
  machine.RequestEndAt(0.0);
  EXPECT_EQ(machine.ReadKey(), std::string(1, kEscapeKey));
  EXPECT_EQ(machine.ReadKey(), std::string(1, kEscapeKey));
  EXPECT_THROW(machine.Pause(0.0), EndRequested);
  EXPECT_THROW(machine.Pause(1.0), EndRequested);
  EXPECT_THROW(machine.PlayTone(440, 1.0), EndRequested);
  EXPECT_THROW(machine.PlayTune("C"), EndRequested);
  int slices = 0;
  EXPECT_THROW(machine.PauseWhileWorking(1.0, [&] { return ++slices > 0; }), EndRequested);
  EXPECT_EQ(slices, 0);
  EXPECT_THROW(machine.FinishSound(), EndRequested);
  EXPECT_EQ(machine.now(), 0.0) << "the queued tone was played out";
}

}  // namespace
}  // namespace tumbrix::platform
