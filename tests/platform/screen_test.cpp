// Drawing against hand-worked pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace tumbrix::platform {
namespace {

// Pixels of colour `colour` within the visible screen.
std::vector<std::pair<int, int>> PixelsOf(const Screen& screen, int colour) {
  // The scan goes row by row, so the list is ordered by y and then x: its front is the topmost,
  // leftmost pixel. Tests that compare against a written-out list or look at front() and back()
  // depend on this order.
  std::vector<std::pair<int, int>> found;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (screen.Pixel(x, y) == colour) found.push_back({x, y});
  return found;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.OpenGraphicsScreen(); }
  Screen screen;
};

struct LineCase {
  int x1, y1, x2, y2;
};

TEST_F(ScreenTest, LinesSetBothEndsAndOnePixelPerStepNearTheTrueLine) {
  // Level, upright, both diagonals, a shallow and a steep slope, some drawn backwards, and last a
  // line whose ends are the same pixel.
  const LineCase cases[] = {{10, 10, 20, 10},     {20, 12, 10, 12},     {5, 5, 5, 40},
                            {3, 50, 3, 45},       {0, 0, 639, 479},     {639, 0, 0, 479},
                            {100, 100, 107, 103}, {200, 200, 203, 230}, {300, 300, 300, 300}};
  for (const LineCase& c : cases) {
    screen.ClearScreen();
    screen.DrawLine(c.x1, c.y1, c.x2, c.y2, 12);
    auto pixels = PixelsOf(screen, 12);
    // The longer axis takes one step per pixel, and both ends are set: 100,100 to 107,103 has 7
    // steps and so 8 pixels.
    int major = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    EXPECT_EQ(pixels.size(), static_cast<std::size_t>(major + 1))
        << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    EXPECT_EQ(screen.Pixel(c.x1, c.y1), 12);
    EXPECT_EQ(screen.Pixel(c.x2, c.y2), 12);
    // Every pixel lies within half a pixel of the ideal line, measured across the minor axis.
    for (auto [x, y] : pixels) {
      // A single point has no direction, and the division below would give 0 / 0, a NaN that fails
      // both comparisons.
      if (major == 0) continue;
      // The fraction is taken along the longer axis, so the error on that axis is zero and only
      // the shorter one is really tested. For 100,100 to 107,103 at x 103, t is 3/7 and the true y
      // is 101.29: a pixel at 101 passes, one at 102 is 0.71 off and fails.
      double t = std::abs(c.x2 - c.x1) >= std::abs(c.y2 - c.y1)
                     ? static_cast<double>(x - c.x1) / (c.x2 - c.x1)
                     : static_cast<double>(y - c.y1) / (c.y2 - c.y1);
      EXPECT_LE(std::abs(c.x1 + t * (c.x2 - c.x1) - x), 0.5 + 1e-9);
      EXPECT_LE(std::abs(c.y1 + t * (c.y2 - c.y1) - y), 0.5 + 1e-9);
    }
  }
}

TEST_F(ScreenTest, BoxOutlinesIncludeTheCornersAndLeaveTheInsideAlone) {
  screen.FillBox(0, 0, 639, 479, 3);
  screen.DrawBox(110, 60, 100, 50, 14);  // corners given in either order
  // The box is 11 by 11 pixels, so its outline has 4 * 11 - 4 = 40, the corners counted once.
  EXPECT_EQ(PixelsOf(screen, 14).size(), 40u);
  for (auto [x, y] : {std::pair{100, 50}, {110, 50}, {100, 60}, {110, 60}})
    EXPECT_EQ(screen.Pixel(x, y), 14);
  for (int y = 51; y <= 59; ++y)
    for (int x = 101; x <= 109; ++x) ASSERT_EQ(screen.Pixel(x, y), 3);
  EXPECT_EQ(screen.Pixel(99, 50), 3);
  EXPECT_EQ(screen.Pixel(111, 60), 3);
}

TEST_F(ScreenTest, FilledBoxesCoverBothCornersExactly) {
  screen.FillBox(8, 9, 5, 6, 9);
  auto pixels = PixelsOf(screen, 9);
  // Both corners belong to the box: x 5 to 8 and y 6 to 9 make 4 * 4 pixels, although the lower
  // right corner was given first.
  ASSERT_EQ(pixels.size(), 16u);
  EXPECT_EQ(pixels.front(), (std::pair{5, 6}));
  EXPECT_EQ(pixels.back(), (std::pair{8, 9}));
  screen.FillBox(0, 0, 639, 479, 15);
  EXPECT_EQ(PixelsOf(screen, 15).size(), 640u * 480u);
  EXPECT_EQ(screen.Pixel(639, 480), 0) << "the unseen rows stay untouched";
}

TEST_F(ScreenTest, SmallCirclesMatchTheirHandWorkedPixels) {
  screen.DrawCircle(50, 50, 0, 7);
  EXPECT_EQ(PixelsOf(screen, 7), (std::vector<std::pair<int, int>>{{50, 50}}));
  screen.ClearScreen();
  screen.DrawCircle(50, 50, 1, 7);
  EXPECT_EQ(PixelsOf(screen, 7),
            (std::vector<std::pair<int, int>>{{50, 49}, {49, 50}, {51, 50}, {50, 51}}));
  screen.ClearScreen();
  screen.DrawCircle(50, 50, 2, 7);
  // One eighth of the circle is written out and mirrored by sign and by swapping dx and dy. The
  // set drops the doubles that offsets with a zero produce, which leaves 12 pixels.
  std::set<std::pair<int, int>> expected;
  for (auto [dx, dy] : {std::pair{2, 0}, {2, 1}, {1, 2}})
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        expected.insert({50 + sx * dx, 50 + sy * dy});
        expected.insert({50 + sx * dy, 50 + sy * dx});
      }
  auto pixels = PixelsOf(screen, 7);
  EXPECT_EQ(std::set(pixels.begin(), pixels.end()), expected);
}

// For every radius: the outline is symmetric and round, a fill from the centre stays inside it,
// a fill from outside (inside a box around it) never gets in, and neither fill eats the outline.
TEST_F(ScreenTest, CirclesAreClosedSymmetricAndHoldAFillInside) {
  const int cx = 320, cy = 240;
  std::vector<int> radii;
  for (int radius = 1; radius <= 40; ++radius) radii.push_back(radius);
  // The largest radius still fits with its surrounding box: 240 - 237 = 3 and 240 + 237 = 477 are
  // both visible rows.
  for (int radius : {57, 99, 150, 235}) radii.push_back(radius);
  for (int radius : radii) {
    const int reach = radius + 2;
    // The radii rise, so this square also wipes the circle, fills and box of the round before.
    screen.FillBox(cx - reach, cy - reach, cx + reach, cy + reach, 0);
    screen.DrawCircle(cx, cy, radius, 5);
    std::vector<std::pair<int, int>> outline;
    for (int y = cy - reach; y <= cy + reach; ++y)
      for (int x = cx - reach; x <= cx + reach; ++x)
        if (screen.Pixel(x, y) == 5) outline.push_back({x, y});
    for (auto [x, y] : outline) {
      int dx = x - cx, dy = y - cy;
      // Left to right, top to bottom and across the diagonal: together these three mirrorings give
      // the full eightfold symmetry.
      ASSERT_EQ(screen.Pixel(cx - dx, cy + dy), 5) << radius;
      ASSERT_EQ(screen.Pixel(cx + dx, cy - dy), 5) << radius;
      ASSERT_EQ(screen.Pixel(cx + dy, cy + dx), 5) << radius;
      ASSERT_NEAR(std::hypot(dx, dy), radius, 0.6) << radius;
    }
    // The box has the border colour, so it keeps the outer fill from running over the whole
    // screen. It is drawn after the outline was collected, so its pixels are not in that list.
    screen.DrawBox(cx - reach, cy - reach, cx + reach, cy + reach, 5);
    // At radius 1 the four outline pixels touch only at their corners, so a fill that stepped
    // diagonally would leak out here.
    screen.FloodFill(cx, cy, 10, 5);
    // This start lies one pixel inside the corner of the box, in the gap between box and circle.
    screen.FloodFill(cx - radius - 1, cy - radius - 1, 2, 5);
    int outline_left = 0;
    // The loops stop one pixel short of the box, so colour 5 counted here can only be the
    // circle's.
    for (int y = cy - reach + 1; y < cy + reach; ++y)
      for (int x = cx - reach + 1; x < cx + reach; ++x) {
        int colour = screen.Pixel(x, y);
        double distance = std::hypot(x - cx, y - cy);
        outline_left += colour == 5;
        if (colour == 10) {
          ASSERT_LT(distance, radius) << radius;
        }
        // The outer fill may come a little nearer than the radius, because outline pixels
        // themselves may lie up to 0.6 inside it.
        if (colour == 2) {
          ASSERT_GT(distance, radius - 1) << radius;
        }
        // No outline pixel can be this near the centre, given the tolerance checked above, so the
        // inner fill must have reached it.
        if (distance < radius - 0.6) {
          ASSERT_EQ(colour, 10) << radius;
        }
      }
    // Equal counts mean that neither fill painted over the outline.
    EXPECT_EQ(outline_left, static_cast<int>(outline.size())) << radius;
    ASSERT_EQ(screen.Pixel(cx, cy), 10);
  }
}

TEST_F(ScreenTest, FloodFillPaintsOverOtherColoursUpToTheBorderOnly) {
  screen.FillBox(0, 0, 639, 479, 1);
  screen.DrawBox(10, 10, 30, 20, 4);
  screen.FillBox(15, 12, 18, 14, 9);  // an island of another colour gets painted too
  // The fill starts beside the island, so it has to spread into colour 9 as well as colour 1; only
  // colour 4 stops it.
  screen.FloodFill(20, 15, 14, 4);
  for (int y = 11; y <= 19; ++y)
    for (int x = 11; x <= 29; ++x) ASSERT_EQ(screen.Pixel(x, y), 14);
  EXPECT_EQ(screen.Pixel(10, 10), 4);
  EXPECT_EQ(screen.Pixel(9, 15), 1);
  EXPECT_EQ(screen.Pixel(31, 15), 1);
  screen.FloodFill(10, 15, 6, 4);  // starting on the border: nothing to do
  EXPECT_EQ(PixelsOf(screen, 6).size(), 0u);
}

// A 3 x 2 sprite: colours 15, 9, 0 over 4, 6, 1. Bytes per row, planes 3, 2, 1, 0:
// C0 80 80 C0 and 00 C0 40 20, two to a word with the first in the low byte.
const std::vector<std::int16_t> kHandSprite = {3,
                                               2,
                                               static_cast<std::int16_t>(0x80C0),
                                               static_cast<std::int16_t>(0xC080),
                                               static_cast<std::int16_t>(0xC000),
                                               0x2040};

TEST_F(ScreenTest, PutSpriteReplaceAndAndFollowTheRecordLayout) {
  // Two words hold the width and height; two rows of four planes at one byte each make 8 bytes, or
  // 4 more words.
  ASSERT_EQ(SpriteRecordWords(3, 2), static_cast<int>(kHandSprite.size()));
  screen.FillBox(0, 0, 639, 479, 7);
  screen.PutSprite(101, 41, kHandSprite, PutMode::Replace);
  screen.PutSprite(201, 41, kHandSprite, PutMode::And);
  // The top bit of C0 80 80 C0 is set in all four planes, giving 15; the next is set in planes 3
  // and 0 only, giving 8 + 1 = 9.
  const int replaced[2][3] = {{15, 9, 0}, {4, 6, 1}};
  const int anded[2][3] = {{7, 1, 0}, {4, 6, 1}};  // each AND light grey (0111)
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(screen.Pixel(101 + column, 41 + row), replaced[row][column]);
      EXPECT_EQ(screen.Pixel(201 + column, 41 + row), anded[row][column]);
    }
  // Padding bits beyond the width are never drawn.
  for (int row = 0; row < 2; ++row) {
    // A plane's row byte has eight bits but the sprite is three wide. Column 104 is where the
    // first padding bit would land, and with Replace it would turn the 7 into 0.
    EXPECT_EQ(screen.Pixel(104, 41 + row), 7);
    EXPECT_EQ(screen.Pixel(100, 41 + row), 7);
  }
  EXPECT_EQ(screen.Pixel(101, 40), 7);
  EXPECT_EQ(screen.Pixel(101, 43), 7);
}

TEST_F(ScreenTest, CaptureProducesTheRecordLayoutAndPutsBackUnchanged) {
  screen.PutSprite(13, 7, kHandSprite, PutMode::Replace);
  // The filler is no word of the expected record, so any word that the capture left unwritten
  // would fail the comparison.
  std::vector<std::int16_t> captured(6, 0x5555);
  screen.CaptureArea(13, 7, 15, 8, captured);
  EXPECT_EQ(captured, kHandSprite);

  // A patterned area whose width is no multiple of 8, at an odd place, both orders of corners.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) screen.FillBox(x, y, x, y, (x * 7 + y * 3 + x * y) % 16);
  std::vector<std::uint8_t> before(screen.pixels().begin(), screen.pixels().end());
  std::vector<std::int16_t> record(static_cast<std::size_t>(SpriteRecordWords(21, 13)));
  // The corners are inclusive and come lower right first: x 11 to 31 is 21 wide and y 4 to 16 is
  // 13 high.
  screen.CaptureArea(31, 16, 11, 4, record);
  EXPECT_EQ(record[0], 21);
  EXPECT_EQ(record[1], 13);
  // Wiping the area first means that the pixels compared below can only have come back from the
  // record.
  screen.FillBox(11, 4, 31, 16, 0);
  screen.PutSprite(11, 4, record, PutMode::Replace);
  // The whole buffer is compared, so a sprite that spilled beyond its area would fail too.
  EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.pixels().begin()));
}

TEST_F(ScreenTest, TextFillsWholeCellsInWhiteOnBlackAndMovesRight) {
  screen.FillBox(0, 0, 639, 479, 4);
  screen.SetTextPosition(2, 3);
  screen.PrintText("AB");
  // No position is set before this, so C shows that printing leaves the position just after the
  // last character.
  screen.PrintText("C");
  // Columns 3 to 5 of row 2: x 16 to 39, y 16 to 31, only glyph and cell colours.
  int lit = 0;
  for (int y = 16; y <= 31; ++y)
    for (int x = 16; x <= 39; ++x) {
      int colour = screen.Pixel(x, y);
      ASSERT_TRUE(colour == 15 || colour == 0) << x << "," << y;
      lit += colour == 15;
    }
  EXPECT_GT(lit, 30);
  // One pixel is checked all round the three cells, so text that reached past its cells would show
  // as a lost 4.
  for (int y = 15; y <= 32; ++y) {
    EXPECT_EQ(screen.Pixel(15, y), 4);
    EXPECT_EQ(screen.Pixel(40, y), 4);
  }
  for (int x = 16; x <= 39; ++x) {
    EXPECT_EQ(screen.Pixel(x, 15), 4);
    EXPECT_EQ(screen.Pixel(x, 32), 4);
  }
  // The last cell of the grid: row 30, column 80.
  screen.SetTextPosition(30, 80);
  // Filling the last cell must not scroll the screen: that would move the Z up and leave nothing
  // lit in the cell checked below.
  screen.PrintText("Z");
  int last_cell_lit = 0;
  for (int y = 464; y <= 479; ++y)
    for (int x = 632; x <= 639; ++x) {
      ASSERT_NE(screen.Pixel(x, y), 4);
      last_cell_lit += screen.Pixel(x, y) == 15;
    }
  EXPECT_GT(last_cell_lit, 0);
  EXPECT_EQ(screen.Pixel(631, 470), 4);
  EXPECT_EQ(screen.Pixel(635, 463), 4);
}

TEST_F(ScreenTest, PadToColumnBlanksUpToTheColumnAndTextGoesOnThere) {
  screen.FillBox(0, 0, 639, 479, 4);
  screen.SetTextPosition(26, 55);
  screen.PrintText("Go");
  // "Go" took columns 55 and 56, so the blanks start at column 57. The target column itself is
  // left for the next text.
  screen.PadToColumn(60);
  screen.PrintText("X");
  // Columns 57 to 59 are blank cells: x 448 to 471, y 400 to 415.
  for (int y = 400; y <= 415; ++y)
    for (int x = 448; x <= 471; ++x) ASSERT_EQ(screen.Pixel(x, y), 0);
  // The X went into column 60 (x 472 to 479), column 61 stays untouched.
  int lit = 0;
  for (int y = 400; y <= 415; ++y)
    for (int x = 472; x <= 479; ++x) lit += screen.Pixel(x, y) == 15;
  EXPECT_GT(lit, 0);
  EXPECT_EQ(screen.Pixel(480, 405), 4);
  screen.PadToColumn(61);  // already there: nothing printed
  EXPECT_EQ(screen.Pixel(480, 405), 4);
}

// Every printable character has a glyph of its own; the blank is empty.
TEST_F(ScreenTest, FontHasADistinctGlyphForEveryPrintableCharacter) {
  std::set<std::vector<std::uint8_t>> glyphs;
  for (int code = 32; code <= 126; ++code) {
    // The same cell is reused, so the comparison relies on PrintText painting the background too;
    // leftovers of the character before would make equal glyphs look different.
    screen.SetTextPosition(1, 1);
    screen.PrintText(std::string(1, static_cast<char>(code)));
    std::vector<std::uint8_t> cell;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x) cell.push_back(static_cast<std::uint8_t>(screen.Pixel(x, y)));
    int lit = static_cast<int>(std::count(cell.begin(), cell.end(), 15));
    if (code == ' ') {
      EXPECT_EQ(lit, 0);
    } else {
      EXPECT_GT(lit, 0) << static_cast<char>(code);
    }
    glyphs.insert(cell);
  }
  // Codes 32 to 126 are 95 characters, and two with the same pixels would merge into one entry of
  // the set.
  EXPECT_EQ(glyphs.size(), 95u);
}

TEST_F(ScreenTest, PlaneWritesSetTheirBitsOnlyInSelectedPlanes) {
  const std::uint8_t ones[] = {0xFF};
  const std::uint8_t left[] = {0x80};
  // Bit n of the mask selects plane n, and plane n holds the bit worth 1 << n in a pixel's colour.
  screen.SelectPlanes(0x0F);
  screen.WritePlaneBytes(0, ones);  // x 0 to 7 of row 0 in colour 15
  screen.SelectPlanes(1 << 0);
  // The high bit of a byte is its leftmost pixel, so 0x0F clears plane 0 on x 0 to 3 and sets it
  // on x 4 to 7. The other planes keep their ones: 15 becomes 14 on the left.
  screen.WritePlaneBytes(0, std::array<std::uint8_t, 1>{0x0F});  // plane 0 cleared on x 0 to 3
  EXPECT_EQ(screen.Pixel(0, 0), 14);
  EXPECT_EQ(screen.Pixel(3, 0), 14);
  EXPECT_EQ(screen.Pixel(4, 0), 15);
  EXPECT_EQ(screen.Pixel(8, 0), 0);

  screen.SelectPlanes(1 << 2);
  // A row is 80 bytes, so 31999 is 399 * 80 + 79, and byte 79 begins at x 632.
  screen.WritePlaneBytes(31999, left);  // the leftmost of x 632 to 639, row 399
  EXPECT_EQ(screen.Pixel(632, 399), 4);
  EXPECT_EQ(screen.Pixel(633, 399), 0);
  screen.WritePlaneBytes(38399, ones);  // the last visible byte: x 632 to 639, row 479
  EXPECT_EQ(screen.Pixel(632, 479), 4);
  EXPECT_EQ(screen.Pixel(639, 479), 4);
  EXPECT_EQ(screen.Pixel(631, 479), 0);

  std::vector<std::uint8_t> visible(screen.pixels().begin(),
                                    screen.pixels().begin() + kScreenWidth * kScreenHeight);
  // From offset 38400, 1600 bytes are 20 rows of 80: rows 480 to 499, below the visible screen.
  std::vector<std::uint8_t> below(1600, 0xFF);
  screen.SelectPlanes(0x0F);
  screen.WritePlaneBytes(38400, below);
  screen.WritePlaneBytes(39999, std::vector<std::uint8_t>(10, 0xFF));  // runs past the end
  EXPECT_TRUE(std::equal(visible.begin(), visible.end(), screen.pixels().begin()));
}

TEST_F(ScreenTest, GenerationMovesWithEveryChangeOfPixelsOrRefresh) {
  auto last = screen.generation();
  // The lambda moves `last` on at each call, so every answer covers only what happened since the
  // call before.
  auto moved = [&] {
    bool result = screen.generation() > last;
    last = screen.generation();
    return result;
  };
  screen.DrawLine(1, 1, 5, 5, 3);
  EXPECT_TRUE(moved());
  screen.SetDisplayRefresh(false);
  // Switching the refresh changes no pixel but does change what is displayed, so it counts;
  // setting it to the value it already has does not.
  EXPECT_TRUE(moved());
  EXPECT_FALSE(screen.display_refresh_on());
  screen.SetDisplayRefresh(false);
  EXPECT_FALSE(moved());
  screen.SetTextPosition(3, 3);
  EXPECT_FALSE(moved());
  screen.PrintText("x");
  EXPECT_TRUE(moved());
  screen.SetDisplayRefresh(true);
  EXPECT_TRUE(moved());
}

// The changed area is what a backend copies to the display: every pixel an operation changed
// lies inside it, and it reaches no further than the operation's own extent.
struct ChangedAreaCase {
  std::string name;
  std::function<void(Screen&)> draw;
  // The edges are inclusive, so a single pixel has left equal to right and top equal to bottom.
  ScreenArea expected;
  // Runs before the changed area is forgotten, so what it draws is not part of the expected area.
  // Cases that need no setting leave it out.
  std::function<void(Screen&)> prepare = [](Screen&) {};
};

TEST_F(ScreenTest, ChangedAreaHoldsExactlyWhatEachOperationDrew) {
  // The rows E0 and A0 give colours 8 8 8 and 8 0 8, so all six pixels differ from the background
  // of 5.
  const std::vector<std::int16_t> sprite = {3, 2, 0x00E0, 0x0000, 0x00A0, 0x0000};  // plane 3
  // The expected areas are bounding boxes cut to the buffer, not always the tightest fit: the line
  // from -50,470 enters the screen near row 473, yet its area begins at 470.
  const std::vector<ChangedAreaCase> cases = {
      {"line drawn right to left",
       [](Screen& s) { s.DrawLine(300, 40, 10, 20, 9); },
       {10, 20, 300, 40}},
      {"line partly off screen",
       [](Screen& s) { s.DrawLine(-50, 470, 700, 520, 9); },
       {0, 470, 639, 499}},
      {"box", [](Screen& s) { s.DrawBox(100, 90, 50, 60, 2); }, {50, 60, 100, 90}},
      {"filled box", [](Screen& s) { s.FillBox(5, 6, 7, 8, 2); }, {5, 6, 7, 8}},
      {"circle", [](Screen& s) { s.DrawCircle(200, 200, 9, 4); }, {191, 191, 209, 209}},
      {"flood fill inside a box",
       [](Screen& s) { s.FloodFill(30, 25, 1, 7); },
       {21, 21, 39, 29},
       [](Screen& s) { s.DrawBox(20, 20, 40, 30, 7); }},
      {"sprite",
       [&](Screen& s) { s.PutSprite(600, 10, sprite, PutMode::Replace); },
       {600, 10, 602, 11}},
      {"text from column 79 wraps to the next row",
       [](Screen& s) {
         s.SetTextPosition(2, 79);
         // The a and b take columns 79 and 80 of row 2, and the c column 1 of row 3. One rectangle
         // around both ends spans the full width.
         s.PrintText("abc");
       },
       {0, 16, 639, 47}},
      {"plane bytes of rows 3 and 4",
       [](Screen& s) {
         const std::vector<std::uint8_t> bytes(2 * kPlaneBytesPerRow, 0xFF);
         // Colour 5 already has the bit of plane 2 set, so these bytes alter no pixel; the area
         // still covers the rows written.
         s.SelectPlanes(0x04);
         s.WritePlaneBytes(3 * kPlaneBytesPerRow, bytes);
       },
       {0, 3, 639, 4}},
      {"two operations",
       [](Screen& s) {
         s.FillBox(10, 10, 12, 12, 3);
         s.FillBox(500, 400, 501, 401, 3);
       },
       {10, 10, 501, 401}},
  };
  for (const ChangedAreaCase& test : cases) {
    SCOPED_TRACE(test.name);
    screen.OpenGraphicsScreen();
    // The background includes the unseen rows, since drawing may reach them too, as the line that
    // runs down to row 499 does.
    screen.FillBox(0, 0, kScreenWidth - 1, kFramebufferRows - 1, 5);
    test.prepare(screen);
    // This comes after the background and the preparation, both of which widen the area, and
    // before the copy that the pixels are compared with.
    screen.ForgetChangedArea();
    EXPECT_TRUE(screen.changed_area().empty());
    const std::vector<std::uint8_t> before(screen.pixels().begin(), screen.pixels().end());
    test.draw(screen);
    const ScreenArea& area = screen.changed_area();
    EXPECT_EQ(area, test.expected);
    for (int y = 0; y < kFramebufferRows; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        // Only changed pixels have to lie inside; an area may well hold pixels that kept their
        // colour, as between the two boxes of the last case.
        if (screen.Pixel(x, y) == before[static_cast<std::size_t>(y) * kScreenWidth + x]) continue;
        ASSERT_TRUE(x >= area.left && x <= area.right && y >= area.top && y <= area.bottom)
            << x << "," << y << " changed outside the area";
      }
    }
  }
}

}  // namespace
}  // namespace tumbrix::platform
