// The PC timer the game counts its time in: every pause and every tone length is in its ticks.
#pragma once

namespace tumbrix::platform {

// Timer ticks a second.
inline constexpr double kTicksPerSecond = 18.20648193359375;
// Tone lengths are played in whole units of 1/32 tick.
inline constexpr int kToneUnitsPerTick = 32;

}  // namespace tumbrix::platform
