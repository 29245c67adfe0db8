// The game's first screen, shown while its module loads: the build draws it on the headless
// backend (tools/screenshot) and puts it here as a PNG. It goes on the canvas the game draws on,
// the way the game draws (screen.js), and the game's own first frame then draws the same pixels
// over it. A player's own picture waits for the game: this one would be the wrong screen.
import { kStoredPictureKey } from './storage.js';

const kFirstScreenPng = 'data:image/png;base64,@FIRST_SCREEN@';

// What screen.js takes over: the decoded image once it is ready, and when it was shown.
const firstScreen = { image: null, whenReady: null, shownMs: null };
window.tumbrixFirstScreen = firstScreen;

function ownPictureStored() {
  try {
    return localStorage.getItem(kStoredPictureKey) !== null;
  } catch (error) {
    return false;  // no storage: nothing of the player's can be shown
  }
}

if (!ownPictureStored()) {
  const image = new Image();
  image.src = kFirstScreenPng;
  image.decode().then(() => {
    firstScreen.image = image;
    if (firstScreen.whenReady) firstScreen.whenReady();
  }, () => {});  // the game draws it soon enough
}
