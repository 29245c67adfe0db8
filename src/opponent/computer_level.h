// How hard the computer plays. `classic` is the game's own one-move look-ahead and the default;
// the other levels pick a different pit and change nothing else of a move.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tumbrix {

enum class ComputerLevel { kClassic, kGood, kStrong };

inline constexpr std::array<std::string_view, 3> kComputerLevelNames = {"classic", "good",
                                                                        "strong"};

constexpr std::string_view ComputerLevelName(ComputerLevel level) {
  return kComputerLevelNames[static_cast<std::size_t>(level)];
}

// The level of that name, exactly as `ComputerLevelName` spells it; nothing for any other text.
constexpr std::optional<ComputerLevel> ParseComputerLevel(std::string_view name) {
  for (std::size_t i = 0; i < kComputerLevelNames.size(); ++i) {
    if (kComputerLevelNames[i] == name) return static_cast<ComputerLevel>(i);
  }
  return std::nullopt;
}

}  // namespace tumbrix
