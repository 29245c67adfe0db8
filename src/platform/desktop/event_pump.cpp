// The window's SDL events into the shared input rules.
#include "platform/desktop/event_pump.h"

namespace tumbrix::platform {
namespace {

// The keys without a character.
struct Extended {
  SDL_Keycode code;
  Key key;
};
constexpr Extended kExtendedKeys[] = {
    {SDLK_F1, Key::F1},         {SDLK_F2, Key::F2},
    {SDLK_F3, Key::F3},         {SDLK_F4, Key::F4},
    {SDLK_F5, Key::F5},         {SDLK_F6, Key::F6},
    {SDLK_F7, Key::F7},         {SDLK_F8, Key::F8},
    {SDLK_F9, Key::F9},         {SDLK_F10, Key::F10},
    {SDLK_F11, Key::F11},       {SDLK_F12, Key::F12},
    {SDLK_HOME, Key::Home},     {SDLK_UP, Key::Up},
    {SDLK_PAGEUP, Key::PageUp}, {SDLK_LEFT, Key::Left},
    {SDLK_RIGHT, Key::Right},   {SDLK_END, Key::End},
    {SDLK_DOWN, Key::Down},     {SDLK_PAGEDOWN, Key::PageDown},
    {SDLK_INSERT, Key::Insert}, {SDLK_DELETE, Key::Delete},
};

// SDL's key codes, as the shared rules name them.
Keystroke Named(SDL_Keycode key) {
  Keystroke press;
  if (key >= SDLK_a && key <= SDLK_z) press.letter = static_cast<char>('a' + (key - SDLK_a));
  if (key == SDLK_ESCAPE) press.kind = Keystroke::Kind::kEscape;
  if (key == SDLK_RETURN || key == SDLK_KP_ENTER) press.kind = Keystroke::Kind::kEnter;
  if (key == SDLK_BACKSPACE) press.kind = Keystroke::Kind::kBackspace;
  if (key == SDLK_TAB) press.kind = Keystroke::Kind::kTab;
  for (const Extended& extended : kExtendedKeys) {
    if (extended.code != key) continue;
    press.kind = Keystroke::Kind::kExtended;
    press.extended = extended.key;
  }
  return press;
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
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) window_.Exposed();
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) window_.Resized();
      return false;
    case SDL_MOUSEBUTTONDOWN: {
      const int button = event.button.button == SDL_BUTTON_LEFT    ? kLeftButton
                         : event.button.button == SDL_BUTTON_RIGHT ? kRightButton
                                                                   : -1;
      if (button < 0) return false;
      const ViewPlacement view = window_.sdl_event_placement();
      input_.pointer.Press(button, view.ScreenX(event.button.x), view.ScreenY(event.button.y));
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
  key_repeating_ = event.repeat != 0;
  Keystroke press = Named(event.keysym.sym);
  press.alt = (event.keysym.mod & KMOD_ALT) != 0;
  press.ctrl = (event.keysym.mod & KMOD_CTRL) != 0;
  press.repeat = key_repeating_;
  switch (TakeKeystroke(press, input_.keys)) {
    case KeystrokeOutcome::kFullScreen:
      if (!press.repeat) window_.ToggleFullScreen();
      return false;
    case KeystrokeOutcome::kQueued:
      return true;
    case KeystrokeOutcome::kDropped:
    case KeystrokeOutcome::kText:  // characters come as text input
      return false;
  }
  return false;
}

}  // namespace tumbrix::platform
