// Platform-internal: the keyboard's rules, once for every backend. A backend names each native
// key with its own table (a Keystroke), and these rules turn it into what ReadKey returns.
#pragma once

#include "platform/input_state.h"

namespace tumbrix::platform {

// A pressed key as a backend's table names it, with the modifiers held.
struct Keystroke {
  enum class Kind {
    kCharacter,  // any other key: it types its character, which comes as text
    kEscape,
    kEnter,  // either Enter key
    kBackspace,
    kTab,
    kExtended,  // a key without a character, named in `extended`
  };
  Kind kind = Kind::kCharacter;
  // For a kCharacter key with a letter on it: 'a' to 'z', whatever the Shift key says.
  char letter = 0;
  Key extended = Key::F1;
  bool alt = false;
  bool ctrl = false;
  // A held key's repeat.
  bool repeat = false;
};

enum class KeystrokeOutcome {
  kText,        // no key of its own: the backend hands over the characters it types
  kQueued,      // in the queue, or Esc put before every key
  kDropped,     // a key of its own that the queue did not take (full, or a repeat it refuses)
  kFullScreen,  // Alt+Enter is the platform's own: the game never sees it
};

// Enter is '\r', Backspace '\b', Tab '\t', Ctrl+letter its control code, Esc goes first, and
// keys without a character come as "\0" and their scan code.
KeystrokeOutcome TakeKeystroke(const Keystroke& press, KeyQueue& keys);

}  // namespace tumbrix::platform
