// The picture file format and the default picture the build draws: its size, its round trip
// through PNG, and that everything the program draws over it fits without a seam.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/control_panel.h"
#include "picture_file.h"
#include "png_conversion.h"
#include "support/recording_platform.h"
#include "support/scripted_random.h"
#include "support/test_game.h"
#include "view/view.h"

namespace tumbrix {
namespace {

using artwork::DecodePictureFile;
using artwork::EncodePictureFile;
using tumbrix::kPictureFileBytes;

std::vector<std::uint8_t> DefaultPictureBytes() {
  return artwork::ReadPictureFile(TUMBRIX_DEFAULT_PICTURE);
}

// The picture written to the screen's planes block by block, as the program loads it.
void LoadOntoScreen(platform::Screen& screen, std::span<const std::uint8_t> bytes) {
  for (int plane = 0; plane < 4; ++plane) {
    screen.SelectPlanes(1 << plane);
    screen.WritePlaneBytes(0, bytes.subspan(static_cast<std::size_t>(32000 * plane), 32000));
    screen.WritePlaneBytes(32000,
                           bytes.subspan(static_cast<std::size_t>(128000 + 8000 * plane), 8000));
  }
  screen.SelectPlanes(0x0F);
}

int PixelOf(const std::vector<std::uint8_t>& pixels, int x, int y) {
  return pixels[static_cast<std::size_t>(y * platform::kScreenWidth + x)];
}

TEST(PictureFile, PlanesAndBlocksLieWhereTheFormatSays) {
  std::vector<std::uint8_t> bytes(kPictureFileBytes, 0);
  for (int i = 64000; i < 96000; ++i) bytes[static_cast<std::size_t>(i)] = 0xFF;
  for (int i = 144000; i < 152000; ++i) bytes[static_cast<std::size_t>(i)] = 0xFF;
  const auto red = DecodePictureFile(bytes);
  for (int y : {0, 399, 400, 479}) {
    for (int x : {0, 7, 8, 639}) EXPECT_EQ(PixelOf(red, x, y), 4) << x << "," << y;
  }

  std::vector<std::uint8_t> marks(kPictureFileBytes, 0);
  marks[128000] = 0x80;  // leftmost pixel of row 400, plane 0
  marks[31999] = 0x01;   // rightmost pixel of row 399, plane 0
  marks[159999] = 0x01;  // plane 3, row 499: below the screen
  const auto marked = DecodePictureFile(marks);
  EXPECT_EQ(PixelOf(marked, 0, 400), 1);
  EXPECT_EQ(PixelOf(marked, 639, 399), 1);
  EXPECT_EQ(PixelOf(marked, 639, 499), 8);
  EXPECT_EQ(PixelOf(marked, 1, 400), 0);
  EXPECT_EQ(EncodePictureFile(marked), marks);

  // A short file: only the upper 400 rows of planes 0 and 1.
  const auto half = DecodePictureFile(std::vector<std::uint8_t>(64000, 0xFF));
  EXPECT_EQ(PixelOf(half, 320, 399), 3);
  EXPECT_EQ(PixelOf(half, 320, 400), 0);
}

TEST(DefaultPicture, IsAWholeFileThatLoadsAsItDecodes) {
  const auto bytes = DefaultPictureBytes();
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kPictureFileBytes));
  const auto pixels = DecodePictureFile(bytes);
  testing::RecordingPlatform platform;
  LoadOntoScreen(platform.screen(), bytes);
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      ASSERT_EQ(platform.screen().Pixel(x, y), PixelOf(pixels, x, y)) << x << "," << y;
    }
  }
  for (int y = platform::kScreenHeight; y < platform::kFramebufferRows; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) ASSERT_EQ(PixelOf(pixels, x, y), 0);
  }
}

TEST(DefaultPicture, RoundTripsThroughPngByteForByte) {
  const std::string png = std::string(TUMBRIX_TEST_OUTPUT) + "/round_trip.png";
  const std::string back = std::string(TUMBRIX_TEST_OUTPUT) + "/round_trip.dat";
  artwork::PictureFileToPng(TUMBRIX_DEFAULT_PICTURE, png);
  artwork::PngToPictureFile(png, back);
  EXPECT_EQ(artwork::ReadPictureFile(back), DefaultPictureBytes());
}

// Each of these is something the program draws over the picture that must leave it exactly
// as it was: repaints of empty positions, marks switched on and off again, the controls worked
// by their own code and returned to their starting state, the count field removed, the message
// panel blanked. The quit button is the one known seam: pressing it ends the program, and the
// pressed label's pixel at (106, 438) is never covered again.
struct Overdraw {
  const char* name;
  std::function<void(View&, ControlContext&)> draw;
  std::vector<std::pair<int, int>> left_changed = {};
};

void PrintTo(const Overdraw& overdraw, std::ostream* out) { *out << overdraw.name; }

const Overdraw kOverdraws[] = {
    {"every position emptied",
     [](View& view, ControlContext&) {
       for (PositionIndex p = 0; p < kPositionCount; ++p) view.DrawEmptyPosition(p);
     }},
    {"every position marked and unmarked",
     [](View& view, ControlContext&) {
       for (PositionIndex p = 0; p < kPositionCount; ++p) {
         view.HighlightPosition(p, true);
         view.HighlightPosition(p, false);
       }
     }},
    {"new-game button pressed",
     [](View&, ControlContext& controls) { NewGameOrQuit(controls, kNewGameCode); }},
    {"quit button pressed",
     [](View&, ControlContext& controls) { NewGameOrQuit(controls, kQuitCode); },
     {{106, 438}}},
    // The box below the computer opponent's works only while that one is on.
    {"every option switched and switched back",
     [](View&, ControlContext& controls) {
       for (ActionCode code = kFirstOptionCode; code < kComputerOpponentCode; ++code) {
         ToggleOption(controls, code);
         ToggleOption(controls, code);
       }
       ToggleOption(controls, kComputerOpponentCode);
       ToggleOption(controls, kComputerMovesFirstCode);
       ToggleOption(controls, kComputerMovesFirstCode);
       ToggleOption(controls, kComputerOpponentCode);
     }},
    {"every stones-per-pit count chosen, then three again",
     [](View&, ControlContext& controls) {
       for (int stones = kMostStonesPerPit; stones >= kFewestStonesPerPit; --stones)
         ChooseStonesPerPit(controls, StonesPerPitCode(stones));
     }},
    {"count field removed",
     [](View& view, ControlContext&) {
       platform::Screen& screen = view.screen();
       screen.CaptureArea(429, 29, 466, 50, view.sprite_buffer());
       screen.PutSprite(469, 29, view.sprite_buffer(), platform::PutMode::Replace);
     }},
    {"message panel blanked",
     [](View& view, ControlContext&) {
       MessagePanel panel;
       view.ShowMessages(panel);
     }},
};

class SeamlessOverdraw : public ::testing::TestWithParam<Overdraw> {};

TEST_P(SeamlessOverdraw, LeavesThePictureAsItWas) {
  const auto bytes = DefaultPictureBytes();
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(kPictureFileBytes));
  const auto pixels = DecodePictureFile(bytes);
  testing::RecordingPlatform platform;
  // The game as start-up leaves it: the settings the picture shows. A new game deals into the
  // recorder, not onto the screen.
  testing::TestGame game;
  game.random.SetFallback(0.5);
  testing::CyclingRandom random;
  View view(platform, game.state.settings, random);
  std::int16_t quit_requested = 0;
  ControlContext controls{view, game.context, quit_requested};
  LoadOntoScreen(platform.screen(), bytes);
  GetParam().draw(view, controls);
  std::vector<std::pair<int, int>> changed;
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      if (platform.screen().Pixel(x, y) != PixelOf(pixels, x, y)) changed.emplace_back(x, y);
    }
  }
  changed.resize(std::min<std::size_t>(changed.size(), 10));  // enough to see where
  EXPECT_EQ(changed, GetParam().left_changed);
}

INSTANTIATE_TEST_SUITE_P(DefaultPicture, SeamlessOverdraw, ::testing::ValuesIn(kOverdraws),
                         [](const ::testing::TestParamInfo<Overdraw>& param_info) {
                           std::string name;
                           for (const char* c = param_info.param.name; *c != 0; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST(DefaultPicture, ControlsShowTheirStartingState) {
  const auto pixels = DecodePictureFile(DefaultPictureBytes());
  EXPECT_EQ(PixelOf(pixels, 60, 335), 7) << "new-game button face";
  EXPECT_EQ(PixelOf(pixels, 60, 415), 7) << "quit button face";
  EXPECT_EQ(PixelOf(pixels, 40, 320), 15) << "raised edge";
  EXPECT_EQ(PixelOf(pixels, 140, 380), 8) << "raised edge";
  EXPECT_EQ(PixelOf(pixels, 187, 327), 13) << "sound on";
  EXPECT_EQ(PixelOf(pixels, 180, 400), 7) << "computer-moves-first disabled";
  EXPECT_EQ(PixelOf(pixels, 180, 380), 15) << "computer-opponent box";
  EXPECT_EQ(PixelOf(pixels, 193, 456), 7) << "three stones per pit chosen";
  EXPECT_EQ(PixelOf(pixels, 233, 456), 0) << "four stones not chosen";
  // The plate stands out from what lies around it.
  const int around = PixelOf(pixels, 375, 350);
  for (auto [x, y] : {std::pair{380, 321}, {600, 381}, {490, 350}}) {
    EXPECT_NE(PixelOf(pixels, x, y), around) << x << "," << y;
  }
}

// Each option box is captioned with what it does; the two that do nothing say so, and promise
// no feature the game does not have.
TEST(DefaultPicture, OptionBoxesSayWhatTheyDo) {
  const auto pixels = DecodePictureFile(DefaultPictureBytes());
  constexpr std::string_view kCaptions[5] = {"Sound", "(not used)", "(not used)",
                                             "Computer opponent", "Computer moves first"};
  constexpr int kCaptionLeft = 203;
  constexpr int kLongestCaption = 20;  // ends before the plate of the pit counts
  for (int k = 1; k <= 5; ++k) {
    const std::string_view caption = kCaptions[k - 1];
    SCOPED_TRACE(caption);
    platform::Screen cells;
    cells.SetTextPosition(1, 1);
    cells.PrintText(caption);
    const int top = 300 + 20 * k;
    const int background = PixelOf(pixels, kCaptionLeft - 1, top);
    int caption_colour = -1;
    int wrong = 0;
    for (int y = 0; y < platform::kCellHeight; ++y) {
      for (int x = 0; x < platform::kCellWidth * kLongestCaption; ++x) {
        const int shown = PixelOf(pixels, kCaptionLeft + x, top + y);
        const bool inked =
            x < platform::kCellWidth * static_cast<int>(caption.size()) && cells.Pixel(x, y) == 15;
        if (inked && caption_colour < 0) caption_colour = shown;
        wrong += inked ? shown != caption_colour : shown != background;
      }
    }
    EXPECT_NE(caption_colour, background) << "no caption";
    EXPECT_EQ(wrong, 0) << "pixels that are not the caption";
  }
}

}  // namespace
}  // namespace tumbrix
