// Desktop-internal: the window's SDL events into the shared input rules, with SDL's key codes
// named as the shared rules name them.
#pragma once

#include "platform/desktop/desktop_window.h"
#include "platform/desktop/sdl_library.h"
#include "platform/input_state.h"
#include "platform/keystroke.h"

namespace tumbrix::platform {

class EventPump {
 public:
  EventPump(InputState& input, DesktopWindow& window) : input_(input), window_(window) {}

  // Handles one event; true when it is input the program reads.
  bool Handle(const SDL_Event& event);

 private:
  bool HandleKeyDown(const SDL_KeyboardEvent& key);

  InputState& input_;
  DesktopWindow& window_;
  // Whether the last key press was a held key's repeat: its text follows it.
  bool key_repeating_ = false;
};

}  // namespace tumbrix::platform
