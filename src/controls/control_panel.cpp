#include "controls/control_panel.h"

#include <cassert>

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
  const int y_offset = 80 * (action_code - kNewGameCode);

  view.ShowMessages(controls.game.state.message_panel);
  const SpriteName label =
      action_code == kNewGameCode ? SpriteName::NewLabel : SpriteName::ExitLabel;
  view.SetReadPosition(label);
  view.LoadSprite(LastIndex(label));

  // Pressed: dark upper-left edges, the label one pixel right and down.
  view.ButtonFrame(0, y_offset);
  screen.PutSprite(75, 343 + y_offset, view.sprite_buffer(), platform::PutMode::Replace);
  if (settings.SoundEnabled() != 0) view.PlayButtonClick();
  view.Pause(kButtonHeldSeconds);
  view.ButtonFrame(1, y_offset);
  screen.PutSprite(74, 342 + y_offset, view.sprite_buffer(), platform::PutMode::Replace);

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

  const int cross_colour = 13 * value;
  screen.DrawLine(181, 334 + 20 * box, 194, 321 + 20 * box, cross_colour);
  screen.DrawLine(181, 321 + 20 * box, 194, 334 + 20 * box, cross_colour);
  // Read after the flip: switching sound on warbles, switching it off is silent.
  if (settings.SoundEnabled() != 0) view.PlayOptionWarble(value);

  if (action_code == kComputerOpponentCode) {
    // The fifth box works only with the computer opponent: white outline when it does, light
    // grey when not; its cross keeps its setting, dimmed to magenta while disabled.
    screen.DrawBox(180, 400, 195, 415, 8 * value + 7);
    const int moves_first_colour = settings.ComputerMovesFirst() * (8 * value + 5);
    screen.DrawLine(181, 401, 194, 414, moves_first_colour);
    screen.DrawLine(181, 414, 194, 401, moves_first_colour);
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
    for (int radius = 1; radius <= 5; ++radius) {
      screen.DrawCircle(188 + 40 * button, 456, radius, 0);
      screen.DrawCircle(188 + 40 * chosen, 456, radius, 8 - radius / 5);
    }
  }
  settings.StonesPerPit() = StonesOfCode(action_code);
  view.Pause(kSelectorSettleSeconds);
  if (settings.SoundEnabled() != 0) view.PlaySecondSelectorClick();
}

}  // namespace tumbrix
