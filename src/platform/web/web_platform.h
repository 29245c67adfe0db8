// The web backend, for the browser build's main.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tumbrix::platform {

// The game in a page: the canvas #screen, its pointer and touch presses, the page's keys,
// the page's clock and Web Audio. Never fails: before the player's first press, and wherever
// the page has no sound, the tones drain silently at the same pace.
std::unique_ptr<Platform> CreateWebPlatform();

// Tells the page the game has ended, with its status and what it printed.
void ReportWebGameEnded(int status, const std::string& console_text);

// The oldest word the page has handed the running game since the last look (the level chosen
// in its bar), or nothing. A word waiting ends a rest as input does.
std::optional<std::string> TakeWebPageRequest();

}  // namespace tumbrix::platform
