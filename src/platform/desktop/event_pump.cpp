// The window's SDL events into the shared input rules.
#include "platform/desktop/event_pump.h"

#include <optional>

namespace tumbrix::platform {
namespace {

// The keys that have no character.
std::optional<Key> KeyWithoutCharacter(SDL_Keycode key) {
  // An empty result sends HandleKeyDown on to its control codes, and from there to text input.
  // Modifiers aren't looked at, so Ctrl+Home queues the same key as Home.
  switch (key) {
    case SDLK_F1:
      return Key::F1;
    case SDLK_F2:
      return Key::F2;
    case SDLK_F3:
      return Key::F3;
    case SDLK_F4:
      return Key::F4;
    case SDLK_F5:
      return Key::F5;
    case SDLK_F6:
      return Key::F6;
    case SDLK_F7:
      return Key::F7;
    case SDLK_F8:
      return Key::F8;
    case SDLK_F9:
      return Key::F9;
    case SDLK_F10:
      return Key::F10;
    case SDLK_F11:
      return Key::F11;
    case SDLK_F12:
      return Key::F12;
    case SDLK_HOME:
      return Key::Home;
    case SDLK_UP:
      return Key::Up;
    case SDLK_PAGEUP:
      return Key::PageUp;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_END:
      return Key::End;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_PAGEDOWN:
      return Key::PageDown;
    case SDLK_INSERT:
      return Key::Insert;
    case SDLK_DELETE:
      return Key::Delete;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool EventPump::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      input_.keys.Close();
      return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        input_.keys.Close();
        return true;
      }
      // An exposure also counts as the window having appeared, which ends the wait in
      // CheckAppeared. Neither event is input for the program, hence false: they only make the
      // next present draw the whole picture.
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) window_.Exposed();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_.Resized();
      return false;
    case SDL_MOUSEBUTTONDOWN: {
      const int button = event.button.button == SDL_BUTTON_LEFT    ? kLeftButton
                         : event.button.button == SDL_BUTTON_RIGHT ? kRightButton
                                                                   : -1;
      if (button < 0) return false;
      // Window pixels back to screen pixels.
      const ViewPlacement view = window_.sdl_event_placement();
      // With the picture 40 pixels from the left at scale 3, window x 100 becomes (100 - 40) / 3 =
      // screen x 20.
      input_.pointer.Press(button, (event.button.x - view.left) / view.scale,
                           (event.button.y - view.top) / view.scale);
      return true;
    }
    case SDL_KEYDOWN:
      return HandleKeyDown(event.key);
    case SDL_TEXTINPUT:
      return input_.keys.PushText(event.text.text, key_repeating_);
    default:
      return false;
  }
}

bool EventPump::HandleKeyDown(const SDL_KeyboardEvent& event) {
  const SDL_Keycode key = event.keysym.sym;
  const Uint16 modifiers = event.keysym.mod;
  // Stored ahead of every return below: a letter key returns false here, and its SDL_TEXTINPUT
  // event, which carries no repeat flag of its own, reads this value afterwards.
  key_repeating_ = event.repeat != 0;
  // Tested before Return becomes '\r' below, or the program would also read an Enter.
  if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
    // A held Alt+Enter toggles once; its repeats would flip the window back and forth.
    if (!event.repeat) window_.ToggleFullScreen();
    return false;  // the platform keeps Alt+Enter to itself
  }
  if (key == SDLK_ESCAPE) {
    input_.keys.PushEscape();
    return true;
  }
  if (const std::optional<Key> named = KeyWithoutCharacter(key))
    return input_.keys.PushExtended(*named, key_repeating_);
  char code = 0;
  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) code = '\r';
  if (key == SDLK_BACKSPACE) code = '\b';
  if (key == SDLK_TAB) code = '\t';
  if ((modifiers & KMOD_CTRL) && key >= SDLK_a && key <= SDLK_z)
    code = static_cast<char>(key - SDLK_a + 1);
  if (code == 0) return false;  // characters come as text input
  return input_.keys.PushCharacter(code, key_repeating_);
}

}  // namespace tumbrix::platform
