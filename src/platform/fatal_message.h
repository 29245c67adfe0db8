// Messages for a player who may have no console: the last word of a program that cannot
// start, and what the player asked to see.
#pragma once

#include <memory>
#include <string_view>

namespace tumbrix::platform {

// A fatal start-up message where the player may not see the console: on Windows it also comes
// in a message box titled "Tumbrix" (the program has no console there); elsewhere the console
// is enough and nothing more is shown.
void ShowFatalMessage(std::string_view lines);
// Its sibling for what the player asked to see (the usage, the version): on Windows a message
// box titled "Tumbrix" that informs rather than warns; elsewhere nothing.
void ShowInformationMessage(std::string_view lines);

// A line for the player to copy and pass on, shown beside the game, which goes on meanwhile: on
// Windows a box titled "Tumbrix" with `heading` above the line, the line selected in a read-only
// field, with a button that copies it; it stays until the player closes it or it is destroyed.
// Elsewhere nothing: the console has the line.
class CopyableLineBox {
 public:
  virtual ~CopyableLineBox() = default;
};
std::unique_ptr<CopyableLineBox> ShowCopyableLine(std::string_view heading, std::string_view line);

}  // namespace tumbrix::platform
