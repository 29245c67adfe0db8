// Messages for a player who may have no console: the last word of a program that cannot
// start, and what the player asked to see.
#pragma once

#include <string_view>

namespace tumbrix::platform {

// A fatal start-up message where the player may not see the console: on Windows it also comes
// in a message box titled "Tumbrix" (the program has no console there); elsewhere the console
// is enough and nothing more is shown.
void ShowFatalMessage(std::string_view lines);
// Its sibling for what the player asked to see (the usage, the version): on Windows a message
// box titled "Tumbrix" that informs rather than warns; elsewhere nothing.
void ShowInformationMessage(std::string_view lines);

}  // namespace tumbrix::platform
