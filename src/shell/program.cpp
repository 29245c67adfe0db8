#include "shell/program.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "opponent/move_choice.h"
#include "platform/files.h"
#include "shell/background_picture.h"
#include "shell/screen_regions.h"
#include "view/control_layout.h"

namespace tumbrix {

namespace {

constexpr int kShowPointer = 1;
constexpr int kHidePointer = 2;
constexpr double kReadoutLifetimeSeconds = 1.0;
// An idle pass rests until the next input; with nothing pending it still looks up now and then.
constexpr double kIdleRestSeconds = 1.0;
// Wakes a little after a count's second is over, so the pass that wakes finds it expired.
constexpr double kReadoutExpiryMarginSeconds = 0.02;
// In a friend's game an idle pass looks at the connection this often.
constexpr double kFriendPollSeconds = 0.01;

// A single digit gets a leading zero, so that a 7 printed after a 12 comes out as "07" and
// overwrites both character cells.
std::string TwoDigitCount(std::size_t stones) {
  const std::string digits = std::to_string(stones);
  return digits.size() == 1 ? std::string{'0', digits[0]} : digits;
}

}  // namespace

// Members are built in their order of declaration in the class: state_ and random_ must come
// before view_, and view_ before game_ and controls_, which are handed the earlier ones.
Program::Program(platform::Platform& platform, Console& console, Console& errors,
                 ComputerLevel computer_level)
    : platform_(platform),
      console_(console),
      errors_(errors),
      computer_level_(computer_level),
      view_(platform, state_.settings, random_),
      game_{state_, view_, random_},
      controls_{view_, game_, quit_requested_} {}

int Program::Run() {
  if (const std::optional<int> status = StartUp()) return *status;
  while (RunPass()) {
  }
  return 0;
}

std::optional<int> Program::StartUp() {
  // The pointer test comes first: without a pointer nothing else is looked at.
  if (!platform_.ResetPointer()) {
    console_.Write("Critical Error:\nNo Mouse Driver Detected.\n");
    return 1;
  }
  const std::optional<std::string> picture = platform::FindRegularFile(kPictureFileName);
  std::optional<platform::FileReader> picture_file;
  // Starting as NotFound sends a search without result into the same branch as a file that
  // vanished before Open. Past that branch `picture` holds a name, so the later messages can
  // dereference it.
  platform::OpenFailure failure = platform::OpenFailure::NotFound;
  std::string error;
  if (picture) picture_file = platform::FileReader::Open(*picture, failure, error);
  // A name that turned into something else since the search reads as the search would have.
  if (!picture_file && failure == platform::OpenFailure::NotFound) {
    console_.Write(std::string("Critical Error:\nFile: ") + kPictureFileName + " not found.\n");
    return 1;
  }
  if (!picture_file) {
    errors_.Write("tumbrix: picture file " + *picture + ": " + error + '\n');
    return 1;
  }
  platform::Screen& screen = platform_.screen();
  screen.OpenGraphicsScreen();
  if (const std::optional<std::string> read_error = LoadBackgroundPicture(screen, *picture_file)) {
    errors_.Write("tumbrix: picture file " + *picture + ": " + *read_error + '\n');
    return 1;
  }

  state_.settings.SoundEnabled() = 1;
  state_.settings.StonesPerPit() = 3;
  random_.Seed(platform_.TimeOfDaySeconds());
  // Hidden since the reset, the pointer appears only over the finished picture.
  PointerService(kShowPointer);
  // The reader still stands at the start of the text, where the table is. A sprite drawn earlier
  // would have moved it, and the table would be filled with the wrong numbers.
  state_.sowing_successor = ReadSowingTable(view_.reader());
  state_.turn = 1;
  return std::nullopt;
}

void Program::PointerService(int service) {
  if (service == kShowPointer) {
    platform_.ShowPointer();
  } else if (service == kHidePointer) {
    platform_.HidePointer();
  }
}

bool Program::RunPass() {
  const platform::ButtonPress right_press = platform_.ReadButtonPress(platform::kRightButton);
  ExpireReadout();
  if (count_readout_enabled_ == 1 && right_press.count > 0) ReadOutPitCount(right_press);
  if (right_press.count > 0 && InCountReadoutSwitch(right_press.x, right_press.y)) {
    ToggleCountReadout();
  }

  platform::ButtonPress left_press = platform_.ReadButtonPress(platform::kLeftButton);
  const std::string key = platform_.ReadKey();
  if (key == " ") {
    action_code_ = kNewGameCode;
  } else if (key == std::string(1, platform::kEscapeKey)) {
    action_code_ = kQuitCode;
  }
  // The computer's turn takes the pass: a key or press read in it is lost.
  const bool computer_to_move =
      !InFriendsGame() && state_.computer_in_game != 0 && state_.turn == -1;
  if (computer_to_move) {
    action_code_ = MoveCode(ChooseComputerMove(game_, computer_level_));
  }
  if (action_code_ != kNoAction) left_press = {1, 0, 0};  // a point in no region
  if (left_press.count > 0 && action_code_ == kNoAction) {
    action_code_ = ActionForLeftPress(left_press);
  }
  if (friend_game_ != nullptr) TakeFriendsTurn();

  const bool acted = action_code_ > kNoAction;
  if (acted) PointerService(kHidePointer);
  Dispatch();
  if (acted) PointerService(kShowPointer);
  action_code_ = kNoAction;
  if (friends_action_) {
    friend_game_->Carried(*friends_action_);
    friends_action_.reset();
  }

  if (quit_requested_ != 0) {
    if (friend_game_ != nullptr) friend_game_->Leave();
    PointerService(kHidePointer);
    platform_.screen().ClearScreen();
    platform_.FinishSound();
    return false;
  }
  const bool friend_busy = friend_game_ != nullptr && friend_game_->busy();
  const bool computer_next = !InFriendsGame() && state_.computer_in_game != 0 && state_.turn == -1;
  if (!acted && !friend_busy && !computer_next) RestUntilInput();
  return true;
}

bool Program::InFriendsGame() const { return friend_game_ != nullptr && !friend_game_->ended(); }

void Program::TakeFriendsTurn() {
  OnlinePlay& friend_game = *friend_game_;
  friend_game.TakeArrivals();
  if (action_code_ != kNoAction) action_code_ = friend_game.Request(action_code_, state_);
  if (action_code_ != kNoAction || friend_game.ended()) return;
  const OnlinePlay::Action action = friend_game.NextAction(state_);
  if (action.code == kNoAction) return;
  // Both screens deal from the server's seed, so the colours and the stones' spots agree.
  if (action.code == kNewGameCode) random_.Seed(static_cast<double>(action.seed));
  action_code_ = action.code;
  friends_action_ = action;
}

void Program::ExpireReadout() {
  if (!readout_shown_) return;
  const double now = platform_.TimeOfDaySeconds();
  // The absolute value covers a clock that starts again at midnight: from 86399.8 to 0.1 the
  // difference is about -86399.7, which expires the count at once instead of leaving it for a day.
  if (std::fabs(now - readout_time_seconds_) <= kReadoutLifetimeSeconds) return;
  PointerService(kHidePointer);
  platform::Screen& screen = platform_.screen();
  screen.SetTextPosition(kCountTextRow, kCountTextColumn);
  screen.PrintText("  ");
  PointerService(kShowPointer);
  readout_shown_ = false;
}

void Program::ReadOutPitCount(const platform::ButtonPress& press) {
  const std::optional<PositionIndex> pit = PitAt(press.x, press.y);
  if (!pit) return;
  PointerService(kHidePointer);
  platform::Screen& screen = platform_.screen();
  screen.SetTextPosition(kCountTextRow, kCountTextColumn);
  screen.PrintText(TwoDigitCount(state_.board[*pit].size()));
  PointerService(kShowPointer);
  readout_time_seconds_ = platform_.TimeOfDaySeconds();
  readout_shown_ = true;
}

void Program::ToggleCountReadout() {
  PointerService(kHidePointer);
  platform::Screen& screen = platform_.screen();
  if (count_readout_enabled_ == 1) {
    // The background just left of the field is copied over it: field and count are gone.
    const ControlRect& ground = kCountFieldGround;
    // The view's sprite buffer is only scratch space here; the view loads it afresh before it puts
    // a sprite of its own.
    screen.CaptureArea(ground.left, ground.top, ground.right, ground.bottom, view_.sprite_buffer());
    screen.PutSprite(kCountFieldFrame.left, kCountFieldFrame.top, view_.sprite_buffer(),
                     platform::PutMode::Replace);
    count_readout_enabled_ = 0;
    // Without this, ExpireReadout would later print two blanks over the restored background.
    readout_shown_ = false;
  } else {
    // A black field in a frame of magenta, blue and magenta, inside out.
    const ControlRect field = kCountFieldFrame.Inset(2);
    screen.FillBox(field.left, field.top, field.right, field.bottom, 0);
    // The ring at inset 2 runs over the edge of the black box just filled, so the fill has to come
    // first.
    for (const auto& [inset, colour] : {std::pair{2, 5}, std::pair{1, 1}, std::pair{0, 5}}) {
      const ControlRect ring = kCountFieldFrame.Inset(inset);
      screen.DrawBox(ring.left, ring.top, ring.right, ring.bottom, colour);
    }
    count_readout_enabled_ = 1;
  }
  PointerService(kShowPointer);
}

ActionCode Program::ActionForLeftPress(const platform::ButtonPress& press) const {
  const int x = press.x;
  const int y = press.y;
  if (const std::optional<PositionIndex> pit = PitAt(x, y)) {
    const ActionCode code = MoveCode(*pit);
    // Only a non-empty pit of the side to move can be played.
    if (state_.board[*pit].empty()) return kNoAction;
    // PitAt numbers the upper row 1 to 6 and the lower row 8 to 13: a press at (200, 100) is pit
    // 2, one at (200, 220) is pit 9. The dividing code between the rows tells whose pit it is.
    if (state_.turn == 1 && code < kRowsDividingCode) return kNoAction;
    if (state_.turn == -1 && code > kRowsDividingCode) return kNoAction;
    return code;
  }
  // The division picks the button: y = 350 gives 30 / 80 = 0 for New, y = 410 gives 90 / 80 = 1
  // for the code after it. The test must come first, since y = 390 in the gap would also give 0.
  if (InPushButton(x, y))
    return static_cast<ActionCode>(kNewGameCode + (y - kNewGameButton.top) / kPushButtonSpacing);
  if (const std::optional<int> box = OptionBoxAt(x, y)) {
    const ActionCode code = OptionCode(*box);
    // Boxes 2 and 3 stand for nothing; box 5 needs the computer opponent.
    if (code == kComputerMovesFirstCode && state_.settings.ComputerOpponent() == 0) {
      return kNoAction;
    }
    if (code == OptionCode(2) || code == OptionCode(3)) return kNoAction;
    return code;
  }
  ActionCode code = kNoAction;
  // The discs lie 40 pixels apart with a radius of 8, so at most one matches. The count already in
  // force is passed over, and pressing its button does nothing.
  for (int stones = kFewestStonesPerPit; stones <= kMostStonesPerPit; ++stones) {
    if (InStonesPerPitButton(x, y, stones) && stones != state_.settings.StonesPerPit()) {
      code = StonesPerPitCode(stones);
    }
  }
  return code;
}

// A code outside these groups falls through without effect, which lets RunPass call this on idle
// passes too.
void Program::Dispatch() {
  const ActionCode code = action_code_;
  if (IsMoveCode(code)) {
    PlayMove(game_, PitOfMove(code));
  } else if (code == kNewGameCode || code == kQuitCode) {
    NewGameOrQuit(controls_, code);
  } else if (code >= kFirstOptionCode && code <= kLastOptionCode) {
    ToggleOption(controls_, code);
  } else if (code >= kFirstStonesPerPitCode && code <= kLastStonesPerPitCode) {
    ChooseStonesPerPit(controls_, code);
  }
}

void Program::RestUntilInput() {
  double rest_seconds = kIdleRestSeconds;
  if (readout_shown_) {
    const double left = readout_time_seconds_ + kReadoutLifetimeSeconds -
                        platform_.TimeOfDaySeconds() + kReadoutExpiryMarginSeconds;
    rest_seconds = std::clamp(left, 0.0, kIdleRestSeconds);
  }
  if (InFriendsGame()) rest_seconds = std::min(rest_seconds, kFriendPollSeconds);
  platform_.WaitForInput(rest_seconds);
}

}  // namespace tumbrix
