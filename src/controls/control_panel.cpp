#include "controls/control_panel.h"

#include <cassert>

#include "view/control_layout.h"

namespace tumbrix {

namespace {

constexpr double kButtonHeldSeconds = 0.1;
constexpr double kSelectorSettleSeconds = 0.1;
constexpr int kStonesPerPitButtons = kMostStonesPerPit - kFewestStonesPerPit + 1;

}  // namespace

void NewGameOrQuit(ControlContext& controls, ActionCode action_code) {
  assert(action_code == kNewGameCode || action_code == kQuitCode);
  View& view = controls.view;
  platform::Screen& screen = view.screen();
  Settings& settings = controls.game.state.settings;
  const int y_offset = kPushButtonSpacing * (action_code - kNewGameCode);
  const ControlRect label_spot = kNewGameLabel.Moved(0, y_offset);

  view.ShowMessages(controls.game.state.message_panel);
  const SpriteName label =
      action_code == kNewGameCode ? SpriteName::NewLabel : SpriteName::ExitLabel;
  view.SetReadPosition(label);
  view.LoadSprite(LastIndex(label));

  // Pressed: dark upper-left edges, the label one pixel right and down.
  view.ButtonFrame(0, y_offset);
  screen.PutSprite(label_spot.left + 1, label_spot.top + 1, view.sprite_buffer(),
                   platform::PutMode::Replace);
  if (settings.SoundEnabled() != 0) view.PlayButtonClick();
  view.Pause(kButtonHeldSeconds);
  view.ButtonFrame(1, y_offset);
  screen.PutSprite(label_spot.left, label_spot.top, view.sprite_buffer(),
                   platform::PutMode::Replace);

  if (action_code == kQuitCode) {
    controls.quit_requested = -1;
  } else {
    StartNewGame(controls.game);
  }
}

void ToggleOption(ControlContext& controls, ActionCode action_code) {
  assert(action_code >= kFirstOptionCode && action_code <= kLastOptionCode);
  View& view = controls.view;
  platform::Screen& screen = view.screen();
  Settings& settings = controls.game.state.settings;
  const int box = action_code - kFirstOptionCode;  // 0 to 4, top to bottom

  const std::int16_t value = static_cast<std::int16_t>(1 - settings.element[box]);
  settings.element[box] = value;

  // The cross fills the box's inside, corner to corner.
  const ControlRect cross = OptionBoxRect(box).Inset(1);
  const int cross_colour = 13 * value;
  screen.DrawLine(cross.left, cross.bottom, cross.right, cross.top, cross_colour);
  screen.DrawLine(cross.left, cross.top, cross.right, cross.bottom, cross_colour);
  // Read after the flip: switching sound on warbles, switching it off is silent.
  if (settings.SoundEnabled() != 0) view.PlayOptionWarble(value);

  if (action_code == kComputerOpponentCode) {
    // The fifth box works only with the computer opponent: white outline when it does, light
    // grey when not; its cross keeps its setting, dimmed to magenta while disabled.
    const ControlRect fifth = OptionBoxRect(kComputerMovesFirstCode - kFirstOptionCode);
    const ControlRect fifth_cross = fifth.Inset(1);
    screen.DrawBox(fifth.left, fifth.top, fifth.right, fifth.bottom, 8 * value + 7);
    const int moves_first_colour = settings.ComputerMovesFirst() * (8 * value + 5);
    screen.DrawLine(fifth_cross.left, fifth_cross.top, fifth_cross.right, fifth_cross.bottom,
                    moves_first_colour);
    screen.DrawLine(fifth_cross.left, fifth_cross.bottom, fifth_cross.right, fifth_cross.top,
                    moves_first_colour);
  }
}

void ChooseStonesPerPit(ControlContext& controls, ActionCode action_code) {
  assert(action_code >= kFirstStonesPerPitCode && action_code <= kLastStonesPerPitCode);
  View& view = controls.view;
  platform::Screen& screen = view.screen();
  Settings& settings = controls.game.state.settings;
  const int chosen = action_code - kFirstStonesPerPitCode;

  if (settings.SoundEnabled() != 0) view.PlayFirstSelectorClick();
  // Every button is cleared ring by ring, and the chosen one redrawn after each black ring, so
  // it ends with its grey dot even when it is cleared itself.
  for (int button = 0; button < kStonesPerPitButtons; ++button) {
    for (int radius = 1; radius <= kStonesPerPitDotRadius; ++radius) {
      screen.DrawCircle(StonesPerPitCentreX(button), kStonesPerPitCentreY, radius, 0);
      // Dark grey rings inside a light grey one.
      screen.DrawCircle(StonesPerPitCentreX(chosen), kStonesPerPitCentreY, radius,
                        8 - radius / kStonesPerPitDotRadius);
    }
  }
  settings.StonesPerPit() = StonesOfCode(action_code);
  view.Pause(kSelectorSettleSeconds);
  if (settings.SoundEnabled() != 0) view.PlaySecondSelectorClick();
}

}  // namespace tumbrix
