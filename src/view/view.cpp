#include "view/view.h"

#include <cmath>

#include "view/control_layout.h"
#include "view/pit_layout.h"

namespace tumbrix {

namespace {

using platform::PutMode;

constexpr double kStonePauseSeconds = 0.054;
constexpr int kHighlightColour = 12;

// Horizontal offset of a store: the left one at 0, the right one 500 pixels further.
int StoreOffset(PositionIndex store) { return store == 0 ? 0 : 500; }

SpriteName StoneSprite(StoneColour colour) {
  return static_cast<SpriteName>(static_cast<int>(SpriteName::Stone0) + colour);
}

}  // namespace

void LoadSprite(NumberTextReader& reader, SpriteBuffer& buffer, int last_index) {
  // Cleared first: short records leave their trailing zero words out of the text.
  buffer.fill(0);
  for (int i = 0; i <= last_index; ++i) buffer[static_cast<std::size_t>(i)] = reader.ReadNumber();
}

View::View(platform::Platform& platform, const Settings& settings, UniformRandom& random)
    : platform_(platform), settings_(settings), random_(random) {}

void View::DrawEmptyPosition(PositionIndex position) {
  platform::Screen& out = screen();
  if (!IsStore(position)) {
    const ControlRect inside = PitInside(position);
    SetReadPosition(SpriteName::PitStrip);
    LoadSprite(LastIndex(SpriteName::PitStrip));
    // Strips of 7 rows, 6 apart: the even step keeps the checks unbroken over the overlaps.
    for (int j = 0; j <= 12; ++j)
      out.PutSprite(inside.left, inside.top + 6 * j, sprite_buffer_, PutMode::Replace);
    return;
  }
  const int x = 41 + StoreOffset(position);
  SetReadPosition(SpriteName::StoreTop);
  LoadSprite(LastIndex(SpriteName::StoreTop));
  out.PutSprite(x, 82, sprite_buffer_, PutMode::Replace);
  // The middle and bottom pieces follow the top one in the text.
  LoadSprite(LastIndex(SpriteName::StoreMiddle));
  for (int y = 90; y <= 266; y += 8) out.PutSprite(x, y, sprite_buffer_, PutMode::Replace);
  LoadSprite(LastIndex(SpriteName::StoreBottom));
  out.PutSprite(x, 273, sprite_buffer_, PutMode::Replace);
}

void View::DrawStone(PositionIndex position, StoneColour colour) {
  SetReadPosition(StoneSprite(colour));
  // All four numbers are drawn for every stone, whichever kind of position it goes to.
  const double u1 = random_.NextUniform();
  const double u2 = random_.NextUniform();
  const double u3 = random_.NextUniform();
  const double u4 = random_.NextUniform();
  int x = 0;
  int y = 0;
  if (IsStore(position)) {
    x = 41 + StoreOffset(position) + static_cast<int>(40 * u1);
    y = 81 + static_cast<int>(180 * u3);
  } else {
    const ControlRect frame = PitFrame(position);
    x = frame.left + static_cast<int>(30 * u2);
    y = frame.top + static_cast<int>(60 * u4);
  }
  LoadSprite(LastIndex(StoneSprite(colour)));
  // A white disc first, so that the And copy gives the stone its own colours over anything.
  platform::Screen& out = screen();
  out.DrawCircle(x + 10, y + 10, 9, 15);
  out.FloodFill(x + 10, y + 10, 15, 15);
  out.PutSprite(x, y, sprite_buffer_, PutMode::And);
  if (settings_.SoundEnabled() != 0) PlayStoneClick();
  platform_.Pause(kStonePauseSeconds);
}

void View::HighlightPosition(PositionIndex position, bool on) {
  const int colour = on ? kHighlightColour : 0;
  platform::Screen& out = screen();
  if (!IsStore(position)) {
    const ControlRect frame = PitFrame(position);
    out.DrawBox(frame.left, frame.top, frame.right, frame.bottom, colour);
    return;
  }
  // Two small double circles near each corner of the store.
  const int dx = StoreOffset(position);
  for (int radius : {1, 3}) {
    for (int i = 0; i < 4; ++i) {
      out.DrawCircle(dx + 30 + 80 * (i % 2), 91 + 180 * (i / 2), radius, colour);
      out.DrawCircle(dx + 50 + 40 * (i % 2), 71 + 220 * (i / 2), radius, colour);
    }
  }
}

void View::ButtonFrame(int state, int y_offset) {
  const int upper_left = 8 + 7 * state;
  const int lower_right = 15 - 7 * state;
  const ControlRect button = kNewGameButton.Moved(0, y_offset);
  const ControlRect label = kNewGameLabel.Moved(0, y_offset);
  platform::Screen& out = screen();
  out.DrawBox(button.left, button.top, button.left + 1, button.bottom, upper_left);
  out.DrawBox(button.left, button.top, button.right, button.top + 1, upper_left);
  // Right and bottom last, so that they own the two mixed corners.
  out.DrawBox(button.right - 1, button.top, button.right, button.bottom, lower_right);
  out.DrawBox(button.left, button.bottom - 1, button.right, button.bottom, lower_right);
  // Covers the row and column the label leaves bare when it moves by one pixel.
  out.DrawBox(label.left, label.top, label.right, label.bottom, 7);
}

void View::ShowMessages(MessagePanel& panel) {
  platform::Screen& out = screen();
  for (int i = 0; i < 4; ++i) {
    out.SetTextPosition(26 + i, 55);
    out.PrintText(panel.lines[static_cast<std::size_t>(i)]);
    out.PadToColumn(75);
  }
  for (auto& line : panel.lines) line.clear();
}

void View::Pause(double seconds) { platform_.Pause(seconds); }

void View::PauseWhileThinking(double seconds, ThinkingWork& work) {
  platform_.PauseWhileWorking(seconds, [&work] { return work.DoSlice(); });
}

void View::PlayTune(std::string_view tune) { platform_.PlayTune(tune); }

void View::PlayStoneClick() {
  platform_.PlayTone(500, 0.3);
  platform_.PlayTone(1000, 0.4);
  platform_.PlayTone(500, 0.3);
}

void View::PlayPickUpSweep() {
  // The step is the single-precision 0.2 (a little more than 0.2) taken from a double: the
  // last pair is at just below 3.2, and there are 30 pairs.
  const double step = static_cast<double>(0.2f);
  for (double f = 9.0; f >= 3.0; f -= step) {
    const auto frequency_hz = static_cast<int>(std::lround(f * f * f * f + 120));
    platform_.PlayTone(frequency_hz, 0.05);
    platform_.PlayTone(37, 0.05);  // the low tone is the gap between two sweep tones
  }
  platform_.Pause(kStonePauseSeconds);
}

void View::PlayButtonClick() { platform_.PlayTone(100, 0.3); }

void View::PlayOptionWarble(int value) {
  for (int f = 1000; f >= 500; f -= 100) {
    platform_.PlayTone(f - 300 * value, 0.1);
    platform_.PlayTone(2000 - f + 300 * value, 0.1);
    platform_.PlayTone(10000, 0.1);
    platform_.PlayTone(20000, 0.1);
  }
}

void View::PlayFirstSelectorClick() { platform_.PlayTone(100, 0.1); }

void View::PlaySecondSelectorClick() { platform_.PlayTone(100, 0.2); }

}  // namespace tumbrix
