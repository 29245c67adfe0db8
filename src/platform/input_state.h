// Platform-internal: the pointer and keyboard state every real-time backend keeps, so that the
// rules of input (Esc first, held keys that do not pile up, the key buffer's size, the pointer
// counter) are the same in a window and in a page. The game includes platform.h only.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tumbrix::platform {

// The keys without a character that the keyboard reports by scan code alone. A backend maps
// its own key codes onto these.
enum class Key {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Home,
  Up,
  PageUp,
  Left,
  Right,
  End,
  Down,
  PageDown,
  Insert,
  Delete
};

// The extended scan code ReadKey reports after its "\0".
int ExtendedScanCode(Key key);

// The key buffer holds this many keys; the keyboard drops what comes while it is full.
inline constexpr std::size_t kKeyBufferSize = 16;

// Presses since each button's last read, and the pointer's show/hide counter.
class PointerState {
 public:
  // Forgets every press and hides the pointer.
  void Reset();
  void Show() { level_ = level_ < 0 ? level_ + 1 : 0; }
  void Hide() { --level_; }
  bool visible() const { return level_ == 0; }

  // A press at (x, y) in screen pixels, clamped onto the screen.
  void Press(int button, int x, int y);
  // Presses since the previous read, and where the last of them was; none for other buttons.
  ButtonPress Take(int button);
  bool any_pressed() const { return presses_[0].count > 0 || presses_[1].count > 0; }

 private:
  ButtonPress presses_[2];
  int level_ = -1;
};

// The keys typed and not yet read, in the form ReadKey returns them.
class KeyQueue {
 public:
  // Every Push takes `repeat`. A held key's repeat enters only an empty queue, and only once the
  // program has found the queue empty since it took its last key: held while the program is
  // busy acting on a key, a key adds nothing; held while the program waits for keys, it
  // repeats. Esc (or a closed window) goes before every key that waits.
  void PushEscape() { escape_pending_ = true; }
  // One character code (printable, or a control code such as '\r'); false when it was dropped.
  bool PushCharacter(char code, bool repeat);
  // Printable characters of typed text, one key each; false when none was kept.
  bool PushText(std::string_view text, bool repeat);
  bool PushExtended(Key key, bool repeat);
  // A key without a character by its scan code, named by the Key enum or not.
  bool PushScanCode(int scan_code, bool repeat);
  // From now on every read answers Esc, as the game's end is asked for.
  void Close() { closed_ = true; }

  // "" when nothing waits.
  std::string Take();
  bool waiting() const { return closed_ || escape_pending_ || !keys_.empty(); }
  bool closed() const { return closed_; }

 private:
  bool Accepts(bool repeat) const { return !repeat || (keys_.empty() && asked_since_taken_); }
  bool Push(std::string key, bool repeat);

  std::deque<std::string> keys_;
  bool escape_pending_ = false;
  bool closed_ = false;
  // The program has read the keyboard and found nothing since it last took a key.
  bool asked_since_taken_ = true;
};

// What a real-time backend reads its input from.
struct InputState {
  PointerState pointer;
  KeyQueue keys;

  bool InputWaiting() const { return keys.waiting() || pointer.any_pressed(); }
};

}  // namespace tumbrix::platform
