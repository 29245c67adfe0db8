// What the view draws on the screen: stones, empty positions, marks, button edges, messages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sprite_picture.h"
#include "support/recording_platform.h"
#include "support/scripted_random.h"
#include "view/pit_layout.h"
#include "view/view.h"

namespace tumbrix {
namespace {

using sprites::Picture;
using testing::CyclingRandom;
using testing::RecordingPlatform;

constexpr int kBackdrop = 9;  // a colour the view never draws with

Picture PictureFile(const char* name) {
  return sprites::ReadPicture(std::string(TUMBRIX_SPRITE_PICTURES) + "/" + name);
}

// Both corners belong to the rectangle, so {0, 0, -1, -1} holds no pixel.
struct Rect {
  int x1, y1, x2, y2;
  bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// The platform, settings and random source come before the view because members are built in
// declaration order and the view takes all three. Tests assign to the random source to change what
// the view draws next.
struct DrawingFixture : ::testing::Test {
  RecordingPlatform platform;
  Settings settings;
  CyclingRandom random;
  View view{platform, settings, random};
  platform::Screen& screen = platform.screen();

  void Fill(int colour) { screen.FillBox(0, 0, platform::kScreenWidth - 1, 479, colour); }

  // Every visible pixel outside `area` still holds `colour`.
  void ExpectUntouchedOutside(const Rect& area, int colour) {
    // Counts the pixels so that a stray fill gives one failure message, not one for each pixel.
    int changed = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < platform::kScreenWidth; ++x) {
        if (!area.Contains(x, y) && screen.Pixel(x, y) != colour) ++changed;
      }
    }
    EXPECT_EQ(changed, 0) << "pixels changed outside (" << area.x1 << "," << area.y1 << ")-("
                          << area.x2 << "," << area.y2 << ")";
  }
};

// On a white screen the And copy shows the stone picture exactly where its corner is.
struct StoneCase {
  PositionIndex position;
  std::vector<double> uniforms;  // u1, u2, u3, u4
  int corner_x, corner_y;
};

// GoogleTest finds this by its name and uses it to print the case when a test fails.
void PrintTo(const StoneCase& c, std::ostream* out) {
  *out << "position " << c.position << " corner " << c.corner_x << "," << c.corner_y;
}

class StonePlacement : public DrawingFixture, public ::testing::WithParamInterface<StoneCase> {};

TEST_P(StonePlacement, CornerFollowsItsOwnRandomNumbers) {
  const StoneCase& c = GetParam();
  random = CyclingRandom(c.uniforms);
  Fill(15);
  view.DrawStone(c.position, 2);
  // All four numbers are drawn whatever the position, though only two of them place the stone, so
  // each stone takes the same share of the random sequence.
  EXPECT_EQ(random.draws(), 4u);
  const Picture stone = PictureFile("stone2.txt");
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      ASSERT_EQ(screen.Pixel(c.corner_x + x, c.corner_y + y), stone.At(x, y)) << x << "," << y;
    }
  }
  ExpectUntouchedOutside({c.corner_x, c.corner_y, c.corner_x + 19, c.corner_y + 19}, 15);
}

// Stands for the top of a range: times 180 it gives 179.99998, which is cut down to 179.
constexpr double kAlmostOne = 0.9999999;

INSTANTIATE_TEST_SUITE_P(Ranges, StonePlacement,
                         ::testing::Values(
                             // Pits take u2 for x and u4 for y; stores u1 and u3.
                             StoneCase{1, {kAlmostOne, 0, kAlmostOne, 0}, 120, 81},
                             StoneCase{1, {0, kAlmostOne, 0, kAlmostOne}, 149, 140},
                             StoneCase{6, {0, 0, 0, 0}, 470, 81},
                             StoneCase{8, {0, 0, 0, 0}, 120, 201},
                             StoneCase{13, {0, kAlmostOne, 0, kAlmostOne}, 499, 260},
                             StoneCase{10, {0.9, 0.5, 0.9, 0.25}, 275, 216},
                             StoneCase{0, {0, kAlmostOne, 0, kAlmostOne}, 41, 81},
                             StoneCase{0, {kAlmostOne, 0, kAlmostOne, 0}, 80, 260},
                             StoneCase{7, {0, 0, 0, 0}, 541, 81},
                             StoneCase{7, {kAlmostOne, 0, kAlmostOne, 0}, 580, 260},
                             StoneCase{7, {0.5, 0.9, 0.25, 0.9}, 561, 126}),
                         [](const ::testing::TestParamInfo<StoneCase>& case_info) {
                           const StoneCase& c = case_info.param;
                           return "Position" + std::to_string(c.position) + "Corner" +
                                  std::to_string(c.corner_x) + "x" + std::to_string(c.corner_y);
                         });

TEST_F(DrawingFixture, StoneTakesItsColoursOnAWhiteDiscAndAndsOutsideIt) {
  random = CyclingRandom({0, 0, 0, 0});
  Fill(6);  // brown: bits 1 and 2
  view.DrawStone(1, 0);
  const Picture stone = PictureFile("stone0.txt");
  const int x0 = 120, y0 = 81;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      // The centre lies between pixels 9 and 10, and doubling keeps the sums whole. In row 9, x =
      // 3 gives 169 + 1 = 170, within the limit of 196, and x = 2 gives 225 + 1 = 226, outside it.
      const int dx = 2 * x - 19, dy = 2 * y - 19;  // doubled offsets from the disc's centre
      const int shown = screen.Pixel(x0 + x, y0 + y);
      if (dx * dx + dy * dy <= 4 * 7 * 7) {
        ASSERT_EQ(shown, stone.At(x, y)) << "inside the disc at " << x << "," << y;
      } else if (stone.At(x, y) == 15) {
        ASSERT_EQ(shown, 6) << "white corner at " << x << "," << y;
      }
    }
  }
  // The top row and left column lie outside the disc: red (4) over brown stays red, light red
  // (12) over brown gives red too.
  EXPECT_EQ(screen.Pixel(x0 + 7, y0), 4 & 6);
  // In bits, 1100 & 0110 is 0100, which is 4.
  EXPECT_EQ(screen.Pixel(x0 + 8, y0), 12 & 6);
  EXPECT_EQ(screen.Pixel(x0, y0 + 8), 12 & 6);
}

TEST_F(DrawingFixture, LaterStoneCoversTheEarlierUnderItsDisc) {
  // On black the And copy leaves nothing outside a disc, so only the discs show.
  Fill(0);
  random = CyclingRandom({0, 0, 0, 0});
  view.DrawStone(2, 1);
  // The second number gives 0.34 * 30 = 10.2, so this stone starts 10 pixels to the right of the
  // first, at x 200 instead of 190.
  random = CyclingRandom({0, 0.34, 0, 0});
  view.DrawStone(2, 3);
  // The blue stone's left part still shows, the magenta one lies over the overlap.
  const Picture blue = PictureFile("stone1.txt");
  const Picture magenta = PictureFile("stone3.txt");
  EXPECT_EQ(screen.Pixel(190 + 5, 81 + 10), blue.At(5, 10));
  EXPECT_EQ(screen.Pixel(200 + 5, 81 + 10), magenta.At(5, 10));
  EXPECT_EQ(screen.Pixel(200 + 9, 81 + 9), magenta.At(9, 9));
}

// The brown-and-black checks as the strips lay them: brown where the offsets from the inside's
// top-left corner add up to an even number.
int Checks(int x, int y, int x0, int y0) { return ((x - x0) + (y - y0)) % 2 == 0 ? 6 : 0; }

TEST_F(DrawingFixture, EmptyPitRepaintsExactlyItsInside) {
  for (PositionIndex pit : {1, 4, 6, 8, 11, 13}) {
    Fill(kBackdrop);
    view.DrawEmptyPosition(pit);
    const ControlRect pit_inside = PitInside(pit);
    const int x0 = pit_inside.left, y0 = pit_inside.top;
    const Rect inside{x0, y0, pit_inside.right, pit_inside.bottom};
    for (int y = inside.y1; y <= inside.y2; ++y) {
      for (int x = inside.x1; x <= inside.x2; ++x) {
        ASSERT_EQ(screen.Pixel(x, y), Checks(x, y, x0, y0))
            << "pit " << pit << " " << x << "," << y;
      }
    }
    ExpectUntouchedOutside(inside, kBackdrop);
  }
}

TEST_F(DrawingFixture, EmptyStoreRepaintsExactlyItsInside) {
  const Picture top = PictureFile("store_top.txt");
  const Picture bottom = PictureFile("store_bottom.txt");
  for (PositionIndex store : {0, 7}) {
    Fill(kBackdrop);
    view.DrawEmptyPosition(store);
    const int x0 = store == 0 ? 41 : 541;
    // The inside is 59 by 199 pixels: rows 82 to 90 come from the top picture, rows 273 to 280
    // from the bottom one, and those between are plain checks.
    const Rect inside{x0, 82, x0 + 58, 280};
    for (int y = inside.y1; y <= inside.y2; ++y) {
      for (int x = inside.x1; x <= inside.x2; ++x) {
        int expected = Checks(x, y, x0, 82);
        if (y < 82 + 9) expected = top.At(x - x0, y - 82);  // rounded top corners
        if (y >= 273) expected = bottom.At(x - x0, y - 273);
        ASSERT_EQ(screen.Pixel(x, y), expected) << "store " << store << " " << x << "," << y;
      }
    }
    ExpectUntouchedOutside(inside, kBackdrop);
  }
}

TEST_F(DrawingFixture, PitHighlightIsTheBoxOutline) {
  Fill(0);
  view.HighlightPosition(3, true);
  // Pit 3 is the third in its row, so x starts at 120 + 2 * 70 = 260.
  const Rect box{260, 81, 310, 162};
  for (int y = box.y1; y <= box.y2; ++y) {
    for (int x = box.x1; x <= box.x2; ++x) {
      const bool edge = x == box.x1 || x == box.x2 || y == box.y1 || y == box.y2;
      ASSERT_EQ(screen.Pixel(x, y), edge ? 12 : 0) << x << "," << y;
    }
  }
  ExpectUntouchedOutside(box, 0);
  view.HighlightPosition(3, false);
  // The rectangle is empty, so the whole screen must be black again.
  ExpectUntouchedOutside({0, 0, -1, -1}, 0);
}

TEST_F(DrawingFixture, StoreHighlightIsTwoRingsNearEachCorner) {
  for (PositionIndex store : {0, 7}) {
    // Store 7 has the same marks 500 pixels to the right: the first centre moves from x 30 to 530.
    const int dx = store == 0 ? 0 : 500;
    const std::vector<std::pair<int, int>> centres = {{30, 91}, {110, 91}, {30, 271}, {110, 271},
                                                      {50, 71}, {90, 71},  {50, 291}, {90, 291}};
    Fill(kBackdrop);
    view.HighlightPosition(store, true);
    // This scan finds marks in the wrong place; the loop over the centres after it finds rings
    // that are missing.
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < platform::kScreenWidth; ++x) {
        if (screen.Pixel(x, y) == kBackdrop) continue;
        EXPECT_EQ(screen.Pixel(x, y), 12);
        bool near_a_centre = false;
        for (auto [cx, cy] : centres) {
          // The outer ring has radius 3, so its pixels stay within 3 of the centre in both
          // directions.
          near_a_centre |= std::abs(x - cx - dx) <= 3 && std::abs(y - cy) <= 3;
        }
        ASSERT_TRUE(near_a_centre) << "store " << store << " " << x << "," << y;
      }
    }
    for (auto [cx, cy] : centres) {
      for (int radius : {1, 3}) {
        EXPECT_EQ(screen.Pixel(cx + dx + radius, cy), 12) << cx << "," << cy << " r" << radius;
        EXPECT_EQ(screen.Pixel(cx + dx, cy - radius), 12) << cx << "," << cy << " r" << radius;
      }
      EXPECT_EQ(screen.Pixel(cx + dx, cy), kBackdrop) << "the centre stays free";
    }
    view.HighlightPosition(store, false);
    // Switching off paints black and does not bring back what was there before, so 0 is expected
    // here, not the backdrop.
    for (auto [cx, cy] : centres) EXPECT_EQ(screen.Pixel(cx + dx + 3, cy), 0);
  }
}

struct FrameCase {
  int state, d;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << "state " << c.state << " d " << c.d; }

class ButtonFrameEdges : public DrawingFixture, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(ButtonFrameEdges, EdgesCornersAndLabelOutline) {
  const auto [state, d] = GetParam();
  const int upper_left = state == 1 ? 15 : 8;
  const int lower_right = state == 1 ? 8 : 15;
  Fill(kBackdrop);
  view.ButtonFrame(state, d);
  // The second argument moves the whole frame down: 80 puts it at y 400 to 460.
  const Rect button{40, d + 320, 140, d + 380};
  const Rect label{74, d + 342, 105, d + 358};
  for (int y = button.y1; y <= button.y2; ++y) {
    for (int x = button.x1; x <= button.x2; ++x) {
      // Later lines override earlier ones, as later drawing does. A pixel that none of them claims
      // must still hold the backdrop, so the frame may not fill the button.
      int expected = kBackdrop;
      // Edges are two pixels wide: x 40 and 41 on the left, 139 and 140 on the right.
      if (x <= 41 || y <= d + 321) expected = upper_left;
      if (x >= 139 || y >= d + 379) expected = lower_right;  // drawn last: owns the corners
      const bool label_edge = label.Contains(x, y) &&
                              (x == label.x1 || x == label.x2 || y == label.y1 || y == label.y2);
      if (label_edge) expected = 7;
      ASSERT_EQ(screen.Pixel(x, y), expected) << x << "," << y;
    }
  }
  ExpectUntouchedOutside(button, kBackdrop);
  // The mixed corners: top right and bottom left take the lower-right colour.
  EXPECT_EQ(screen.Pixel(140, d + 320), lower_right);
  EXPECT_EQ(screen.Pixel(40, d + 380), lower_right);
  EXPECT_EQ(screen.Pixel(40, d + 320), upper_left);
}

INSTANTIATE_TEST_SUITE_P(UpAndPressed, ButtonFrameEdges,
                         ::testing::Values(FrameCase{1, 0}, FrameCase{0, 0}, FrameCase{1, 80},
                                           FrameCase{0, 80}),
                         [](const ::testing::TestParamInfo<FrameCase>& case_info) {
                           return std::string(case_info.param.state == 1 ? "Up" : "Pressed") +
                                  (case_info.param.d == 0 ? "NewButton" : "ExitButton");
                         });

// Cells of the panel: 20 columns from x 432, 4 rows from y 400.
bool CellHasInk(const platform::Screen& screen, int line, int column) {
  for (int y = 400 + 16 * line; y < 416 + 16 * line; ++y) {
    for (int x = 432 + 8 * column; x < 440 + 8 * column; ++x) {
      if (screen.Pixel(x, y) != 0) return true;
    }
  }
  return false;
}

TEST_F(DrawingFixture, MessagesStayInsideThePanelAndAreWipedOnce) {
  const Rect panel_area{432, 400, 591, 463};
  // With this colour underneath, a panel pixel that was not repainted fails the test for 0 or 15
  // below.
  Fill(kBackdrop);
  MessagePanel panel;
  // The last line has 20 characters, the full width of the panel. The first has ten, in columns 0
  // to 9, so column 10 is its first blank cell.
  panel.lines = {"Game Over.", "", " Player #1:37", "12345678901234567890"};
  view.ShowMessages(panel);
  ExpectUntouchedOutside(panel_area, kBackdrop);
  // The call empties the lines it was given, and the second call below relies on this to pass a
  // panel with nothing set.
  for (const auto& line : panel.lines) EXPECT_TRUE(line.empty());
  for (int y = panel_area.y1; y <= panel_area.y2; ++y) {
    for (int x = panel_area.x1; x <= panel_area.x2; ++x) {
      const int colour = screen.Pixel(x, y);
      ASSERT_TRUE(colour == 0 || colour == 15) << x << "," << y;
    }
  }
  EXPECT_TRUE(CellHasInk(screen, 0, 0));    // "G"
  EXPECT_FALSE(CellHasInk(screen, 0, 10));  // padding after "Game Over."
  EXPECT_FALSE(CellHasInk(screen, 1, 0));   // an empty line is blank
  EXPECT_FALSE(CellHasInk(screen, 2, 0));   // the leading blank
  EXPECT_TRUE(CellHasInk(screen, 3, 19));   // a full line reaches column 74

  // Nothing set: the next call wipes the panel.
  view.ShowMessages(panel);
  ExpectUntouchedOutside(panel_area, kBackdrop);
  for (int line = 0; line < 4; ++line) {
    for (int column = 0; column < 20; ++column) EXPECT_FALSE(CellHasInk(screen, line, column));
  }
}

}  // namespace
}  // namespace tumbrix
