// The desktop backend, for the desktop program's main.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace tumbrix::platform {

// The desktop backend on SDL2. With no display the pointer reset reports no driver; a display
// that cannot show the game's window throws PlatformFailure. With no sound device the tones
// drain silently at the same pace.
std::unique_ptr<Platform> CreateDesktopPlatform();

}  // namespace tumbrix::platform
