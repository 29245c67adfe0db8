// Why a file could not be opened: what the game is told (files.h) and what each operating
// system's part answers (os.h).
#pragma once

namespace tumbrix::platform {

enum class OpenFailure {
  NotFound,    // no such name, or it names no regular file (any more)
  CannotOpen,  // a regular file that may not be opened
};

}  // namespace tumbrix::platform
