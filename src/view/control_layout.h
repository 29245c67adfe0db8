// Where the control panel lies on the background picture: each control's rectangle, named once
// for the main loop that finds a click on it and for the drawing that shows it.
#pragma once

namespace tumbrix {

// A rectangle of screen pixels, both corners included.
struct ControlRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  constexpr bool Contains(int x, int y) const {
    return x >= left && x <= right && y >= top && y <= bottom;
  }
  constexpr ControlRect Moved(int dx, int dy) const {
    return {left + dx, top + dy, right + dx, bottom + dy};
  }
  constexpr ControlRect Inset(int by) const {
    return {left + by, top + by, right - by, bottom - by};
  }
};

// The push buttons, New above Exit, each 101 x 61 with an edge two pixels wide.
inline constexpr ControlRect kNewGameButton{40, 320, 140, 380};
inline constexpr int kPushButtonSpacing = 80;
inline constexpr ControlRect kQuitButton = kNewGameButton.Moved(0, kPushButtonSpacing);
// Where a button's label sprite goes while the button is up, and the patch its one-pixel move
// leaves bare (the label's size).
inline constexpr ControlRect kNewGameLabel{74, 342, 105, 358};

// The five option boxes, top to bottom, 16 pixels square and 20 apart; a cross fills the inside.
inline constexpr int kOptionBoxes = 5;
inline constexpr ControlRect kFirstOptionBox{180, 320, 195, 335};
inline constexpr int kOptionBoxSpacing = 20;
// Box 0 to 4, top to bottom.
inline constexpr ControlRect OptionBoxRect(int box) {
  return kFirstOptionBox.Moved(0, kOptionBoxSpacing * box);
}

// The round stones-per-pit buttons for 3 to 6 stones, left to right: a click counts within
// kStonesPerPitClickRadius of the centre, the dot has rings up to kStonesPerPitDotRadius.
inline constexpr int kFirstStonesPerPitCentreX = 188;
inline constexpr int kStonesPerPitSpacing = 40;
inline constexpr int kStonesPerPitCentreY = 456;
inline constexpr int kStonesPerPitClickRadius = 8;
inline constexpr int kStonesPerPitDotRadius = 5;
// Button 0 to 3, left to right.
inline constexpr int StonesPerPitCentreX(int button) {
  return kFirstStonesPerPitCentreX + kStonesPerPitSpacing * button;
}

// The plate whose right click switches the pit-count read-out on and off.
inline constexpr ControlRect kCountReadoutSwitch{380, 321, 600, 381};
// The read-out at the top right: its frame, the text cell of its two digits, and the stretch
// of background just left of it that is copied over it to take it away.
inline constexpr ControlRect kCountFieldFrame{469, 29, 506, 50};
inline constexpr int kCountTextRow = 3;
inline constexpr int kCountTextColumn = 61;
inline constexpr ControlRect kCountFieldGround = kCountFieldFrame.Moved(-40, 0);

}  // namespace tumbrix
