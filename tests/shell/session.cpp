#include "session.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "view/pit_layout.h"

namespace tumbrix::testing {

namespace fs = std::filesystem;

void ProgramFolder::CopyDefaultPicture(const std::string& name) const {
  // Replaces a file already there under that name; any other failure to copy throws and so fails
  // the test.
  fs::copy_file(TUMBRIX_DEFAULT_PICTURE, path() / name, fs::copy_options::overwrite_existing);
}

void SessionPlatform::ShowPointer() {
  ++show_calls;
  headless_.ShowPointer();
}

void SessionPlatform::HidePointer() {
  ++hide_calls;
  headless_.HidePointer();
}

void SessionPlatform::WaitForInput(double max_seconds) {
  // Read before the wait, which can move the clock on: this is the moment the program came to
  // rest.
  rest_started_units = headless_.elapsed_units();
  headless_.WaitForInput(max_seconds);
}

void SessionPlatform::Pause(double seconds) {
  // Called before the clock moves, so the callback sees the screen and pointer as they stand for
  // the whole pause. An empty callback is skipped.
  if (on_pause) on_pause(seconds);
  headless_.Pause(seconds);
}

void SessionPlatform::FinishSound() {
  // Counted first, since finishing the sound would leave nothing to count.
  unfinished_tones_at_finish = headless_.UnfinishedTones();
  headless_.FinishSound();
}

// Returns a copy, so a picture taken earlier stays as it was while the program draws on.
std::vector<std::uint8_t> VisiblePixels(const platform::Screen& screen) {
  const auto visible = screen.pixels().first(static_cast<std::size_t>(platform::kScreenWidth) *
                                             platform::kScreenHeight);
  return {visible.begin(), visible.end()};
}

namespace {

::testing::AssertionResult SameArea(const platform::Screen& screen,
                                    const platform::Screen& expected, int x1, int y1, int x2,
                                    int y2) {
  // Both corners are included. An area with x2 below x1 holds no pixels and passes, which is what
  // an empty text in CellsShow comes to.
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      if (screen.Pixel(x, y) != expected.Pixel(x, y)) {
        return ::testing::AssertionFailure()
               << "pixel (" << x << "," << y << ") is colour " << screen.Pixel(x, y)
               << ", expected " << expected.Pixel(x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult CellsShow(const platform::Screen& screen, int row, int column,
                                     const std::string& text) {
  platform::Screen expected;
  expected.OpenGraphicsScreen();
  expected.SetTextPosition(row, column);
  expected.PrintText(text);
  const int x1 = (column - 1) * platform::kCellWidth;
  const int y1 = (row - 1) * platform::kCellHeight;
  const int width = static_cast<int>(text.size()) * platform::kCellWidth;
  return SameArea(screen, expected, x1, y1, x1 + width - 1, y1 + platform::kCellHeight - 1)
         << " in the cells of \"" << text << "\"";
}

::testing::AssertionResult PanelShows(const platform::Screen& screen,
                                      const std::vector<std::string>& lines) {
  platform::Screen expected;
  expected.OpenGraphicsScreen();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    expected.SetTextPosition(26 + static_cast<int>(i), 55);
    expected.PrintText(lines[i]);
    expected.PadToColumn(75);
  }
  // Columns 55 to 74 of rows 26 to 29. Rows beyond the given lines must look as on a newly opened
  // screen, so text left there fails the check.
  return SameArea(screen, expected, 432, 400, 591, 463) << " in the message panel";
}

namespace {

// Keeps each colour once, in the order first met, so an evenly coloured shape gives a list of one.
void AddColour(std::vector<int>& colours, int colour) {
  if (std::find(colours.begin(), colours.end(), colour) == colours.end()) colours.push_back(colour);
}

}  // namespace

std::vector<int> CrossColours(const platform::Screen& screen, int box) {
  std::vector<int> colours;
  // Box 4 starts at y 381, and its diagonals run over x 181 to 194 and y 381 to 394; OptionBox(4)
  // clicks at (187, 387), in their middle.
  const int top = 301 + 20 * box;
  for (int i = 0; i <= 13; ++i) {
    AddColour(colours, screen.Pixel(181 + i, top + i));
    AddColour(colours, screen.Pixel(181 + i, top + 13 - i));
  }
  return colours;
}

std::vector<int> OutlineColours(const platform::Screen& screen, int x1, int y1, int x2, int y2) {
  std::vector<int> colours;
  for (int x = x1; x <= x2; ++x) {
    AddColour(colours, screen.Pixel(x, y1));
    AddColour(colours, screen.Pixel(x, y2));
  }
  for (int y = y1; y <= y2; ++y) {
    AddColour(colours, screen.Pixel(x1, y));
    AddColour(colours, screen.Pixel(x2, y));
  }
  return colours;
}

Point PitCentre(PositionIndex pit) {
  const ControlRect rect = PitRect(pit);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

Point OptionBox(int box) { return {187, 307 + 20 * box}; }

Point StonesPerPitButton(int stones) { return {68 + 40 * stones, 456}; }

platform::HeadlessOptions ScriptedOnly() {
  platform::HeadlessOptions options;
  options.escape_when_script_ends = false;
  return options;
}

void Session::StartUp() {
  const std::optional<int> status = program.StartUp();
  // A fatal failure leaves only this function, so the caller carries on unless it checks for one.
  ASSERT_FALSE(status) << "start-up ended with status " << *status << ": " << console.str()
                       << errors.str();
}

void Session::Press(Point point, int button) {
  platform.headless().ScheduleButtonPress(now_seconds(), button, point.x, point.y);
}

void Session::Key(const std::string& key) { platform.headless().ScheduleKey(now_seconds(), key); }

// With the number of tones logged before an action as `first`, this gives just the tones that
// action added, or an empty list if it added none.
std::vector<double> Frequencies(const std::vector<platform::LoggedTone>& tones, std::size_t first) {
  std::vector<double> frequencies;
  for (std::size_t i = first; i < tones.size(); ++i) frequencies.push_back(tones[i].frequency_hz);
  return frequencies;
}

}  // namespace tumbrix::testing
