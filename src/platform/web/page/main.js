// The page around the game: loads the module and its script, gives the game its picture,
// explains every failure, takes the player's own picture and makes the page an app that plays
// offline.
import { installBar, offerDefaultPicture, say, unsay } from './bar.js';
import {
  kDefaultLevel, keepLevel, kComputerLevels, levelFromAddress, storedLevel,
} from './computer.js';
import {
  endFriendGame, friendGameOn, installFriend, joinArgumentsOfAddress,
} from './friend.js';
import {
  dropCachedVersion, keepVersion, loadModule, LoadFailure, mayBeCached,
} from './loader.js';
import {
  defaultPicture, forgetPicture, keepPicture, kPictureRule, pictureOfFile, storedPicture,
} from './picture.js';
import { kAudioBlockSamples, kHeight, kSampleRateHz, kWidth } from './constants.js';
import { canvas, firstScreenMs, forgetScreen, installScreen, showScreen } from './screen.js';

const kSlowLoadMs = 400;

const failure = document.getElementById('failure');
const consoleText = document.getElementById('console');
const playAgain = document.getElementById('play-again');

// What the module calls (glue.js adds its side), and what a test or a bench may look at.
const page = {
  screenWidth: kWidth,  // the game's screen, for glue.js
  screenHeight: kHeight,
  sampleRateHz: kSampleRateHz,  // the game's sound, for glue.js
  audioBlockSamples: kAudioBlockSamples,
  presents: 0,  // canvas updates so far
  firstPresentMs: null,  // since navigation began
  presentLog: null,  // an array: the time of every canvas update is added to it
  status: null,  // the exit status once the game has ended
  audioTap: null,  // an array: every block handed to Web Audio is copied into it
  toneLog: null,  // an array: every tone queued, as [frequency_hz, duration_units]
  runtimeReady: false,
  pictureBytes: null,  // the picture file's bytes the game reads; null when there is none
  show: showScreen,
  // Since navigation began: the first screen on the page, the build's picture of it or the
  // game's own, whichever came first.
  get firstScreenMs() {
    const early = firstScreenMs();
    if (early === null) return this.firstPresentMs;
    return this.firstPresentMs === null ? early : Math.min(early, this.firstPresentMs);
  },
};
window.tumbrix = page;

let game = null;  // the module and its script
const askedLevel = levelFromAddress();
// The level the game starts with, the computer's box ticked; null when none is named, and the
// game starts as it always did.
let computerLevel = askedLevel.level || storedLevel();
let picture = null;  // the picture's promise: its bytes, or null when there is none
// The first start joins the room the address names, if any.
let friendArgumentsAtStart = joinArgumentsOfAddress();

// With `friendArguments`, a friend's game online (the desktop's --play-friend or --join);
// without, the game on this device.
function startGame(friendArguments = null) {
  consoleText.hidden = true;
  playAgain.hidden = true;
  canvas.hidden = false;
  forgetScreen();
  page.status = null;
  page.runtimeReady = false;
  if (page.stop) page.stop();
  page.stop = null;
  const starting = game;
  if (friendArgumentsAtStart && !friendArguments) friendArguments = friendArgumentsAtStart;
  friendArgumentsAtStart = null;
  if (friendArguments) {
    page.friendGameStarting(friendArguments);
  } else {
    endFriendGame();
  }
  const Module = {
    tumbrix: page,
    // The desktop's option, read by the program's own command line.
    arguments: [...(computerLevel ? [`--computer=${computerLevel}`] : []), ...(friendArguments || [])],
    instantiateWasm(imports, receive) {
      // The game starts in a task of its own, not after the script's in the same one.
      WebAssembly.instantiate(starting.compiled, imports)
          .then((instance) => setTimeout(() => {
            try {
              receive(instance);
            } catch (error) {
              startFailed(starting, new LoadFailure(`tumbrix.js failed to start (${error}).`));
              return;
            }
            // A version that has started is worth keeping.
            keepVersion();
          }))
          .catch((error) => startFailed(starting, new LoadFailure(
              `tumbrix.wasm does not fit tumbrix.js (${error}).`)));
      return {};
    },
    onAbort: (what) => startFailed(starting, new LoadFailure(`the game stopped (${what}).`)),
    print: () => {},
    printErr: () => {},
  };
  try {
    starting.run(Module);
  } catch (error) {
    startFailed(starting, new LoadFailure(`tumbrix.js failed to start (${error}).`));
  }
}

function showFailure(error) {
  if (!(error instanceof LoadFailure)) error = new LoadFailure(error.message);
  document.getElementById('failure-text').textContent =
      `The game could not be loaded: ${error.message}`;
  failure.hidden = false;
  canvas.hidden = true;
  playAgain.hidden = true;
  consoleText.hidden = true;
}

// A version that cannot start is no version to keep: it is dropped, and the network tried once
// before the page says what failed.
async function startFailed(failed, error) {
  if (game !== failed) return;  // already given up
  game = null;
  picture = null;
  if (page.stop) page.stop();
  page.stop = null;
  if (mayBeCached()) {
    await dropCachedVersion();
    load();
    return;
  }
  showFailure(error);
}

// Another level is handed to the running game: the player plays the computer at it, in the
// game in progress or in a new one. A game that has ended starts again with it.
function chooseComputer(level) {
  computerLevel = level;
  keepLevel(level);
  unsay();
  // A friend's game has no computer: playing it means a game of this device's, the room left.
  if (game && page.status === null && friendGameOn()) {
    startGame();
  } else if (game && page.status === null && page.request) {
    page.request(level);
  }
}

page.gameEnded = (status, text) => {
  endFriendGame();
  if (text) {
    // A fatal start-up message, as the desktop prints it.
    consoleText.textContent = text;
    consoleText.hidden = false;
    canvas.hidden = true;
  }
  playAgain.hidden = false;
  playAgain.focus();
};

async function load() {
  failure.hidden = true;
  let loadingShown = null;
  const slow = setTimeout(() => { loadingShown = 'Loading the game...'; say(loadingShown); },
                          kSlowLoadMs);
  try {
    // The requests go out first: the browser's storage may keep the page waiting a while.
    const module = game || loadModule();
    const fallback = picture ? null : defaultPicture();
    if (fallback) fallback.catch(() => {});  // not needed when the player has a picture
    const own = storedPicture();
    offerDefaultPicture(own !== null);
    if (!picture) picture = own !== null ? Promise.resolve(own) : fallback;
    const [bytes, loaded] = await Promise.all([picture, module]);
    game = loaded;
    page.pictureBytes = bytes;
  } catch (error) {
    picture = null;
    if (mayBeCached()) {
      await dropCachedVersion();
      load();
    } else {
      showFailure(error);
    }
    return;
  } finally {
    clearTimeout(slow);
    if (loadingShown) unsay(loadingShown);
  }
  canvas.hidden = false;
  // The game's script runs in a task of its own, not in the one that took the files in.
  setTimeout(() => startGame());
}

// A picture of the player's own, chosen or dropped: kept and played at once, or refused
// with the game going on untouched.
async function takePictures(files, folders = new Set()) {
  if (!files || files.length !== 1) {
    say(files && files.length > 1 ? 'Drop one picture at a time; the game goes on as it was.'
                                  : 'Drop a picture on the page to play with it.');
    return;
  }
  const file = files[0];
  if (folders.has(file.name)) {
    say(`${file.name} is a folder; drop one picture file from it. The game goes on as it was.`);
    return;
  }
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (error) {
    say(`${file.name} could not be read (${error.message}); the game goes on as it was.`);
    return;
  }
  const { picture: pictureFile, reason } = await pictureOfFile(bytes);
  if (!pictureFile) {
    say(`${file.name} is not a picture (${reason}): ${kPictureRule}. ` +
        'The game goes on as it was.');
    return;
  }
  try {
    keepPicture(pictureFile);
    unsay();
  } catch (error) {
    // Storage blocked or full: the picture still plays, for this visit.
    say(`${file.name} is played for this visit only: this browser does not let the page keep ` +
        `it (${error.message}).`);
  }
  offerDefaultPicture(true);
  picture = Promise.resolve(pictureFile);
  if (game) {
    page.pictureBytes = pictureFile;
    startGame();
  }
}

// The page goes to work once the first screen is on the screen: its frame waits for nothing of
// the page's, and the module, fetched from here on, takes nothing from it.
function start() {
  installScreen();
  installBar({
    takePictures,
    computerLevel: computerLevel || kDefaultLevel,
    chooseComputer,
    useDefaultPicture: () => {
      forgetPicture();
      picture = null;
      load();
    },
  });
  if (askedLevel.unknown !== undefined) {
    say(`The address asks for a computer "${askedLevel.unknown}", which is none of ` +
        `${kComputerLevels.join(', ')}: the computer plays ${computerLevel || kDefaultLevel}.`);
  }
  document.getElementById('try-again').addEventListener('click', load);
  playAgain.addEventListener('click', () => startGame());
  installFriend(page, (friendArguments) => {
    if (game) {
      startGame(friendArguments);
    } else {
      friendArgumentsAtStart = friendArguments;  // the game starts with it once loaded
    }
  });
  load();
}
window.tumbrixFirstScreen.presented.then(() => setTimeout(start));
