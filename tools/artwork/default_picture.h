// The default background picture, drawn with the program's own drawing where the program
// later draws over it, so that its marks, repaints and stones fit seamlessly.
#pragma once

#include "view/view.h"

namespace tumbrix::artwork {

// Board, stores, controls, captions and title on the view's screen.
void DrawDefaultPicture(View& view);

// Stones scattered over the board and a message, as in the middle of a game: for looking at
// the picture as a player will see it.
void DrawGameInProgress(View& view);

}  // namespace tumbrix::artwork
