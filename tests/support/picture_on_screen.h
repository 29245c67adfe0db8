// Finds the game's 640 x 480 picture in a whole-screen image, for tests that look at the game
// on a real display: an X server read back with xwd, or a Wayland compositor's screenshot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "support/x11_snapshot.h"

namespace tumbrix::testing {

// A screen's pixels as 0xRRGGBB values, row by row.
using ScreenImage = Snapshot;

// Empty (width 0) when the PNG cannot be read.
ScreenImage ReadScreenPng(const std::string& path);
// The X display through xwd; empty when it cannot be read.
ScreenImage ReadXDisplay();

struct PictureMatch {
  int left = 0;
  int top = 0;
  double matching_fraction = 0;  // of the picture's pixels shown in their palette colour
};

// Where on the screen the picture shows best, with at least `min_fraction` of its pixels right
// (a pointer may cover a few); nullopt when it shows nowhere.
std::optional<PictureMatch> FindPicture(const ScreenImage& screen, const platform::Screen& picture,
                                        double min_fraction);

}  // namespace tumbrix::testing
