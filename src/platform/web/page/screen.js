// The screen: the game's 640 x 480 pixels drawn at a whole factor, nearest, which the browser
// then smooths down to the size on the page; kept at that size through resizes and full screen.
import { kHeight, kWidth } from './constants.js';

export const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false });
// The game's pixels at 1x: the canvas of the build's first screen (first_screen.js), or one of
// the screen's own, made when the game first draws without it.
let source = null;
let sourceContext = null;
function useSource(pixels) {
  source = pixels;
  sourceContext = source.getContext('2d', { alpha: false });
}
let shown = false;  // nothing to draw before the first screen, the game's or the build's
let gameShown = false;  // the game has drawn its first screen
let firstScreenOnCanvas = false;  // the build's picture of the first screen is what the canvas shows

// Draws the rectangle of game pixels (the whole screen when not given).
function draw(left = 0, top = 0, width = kWidth, height = kHeight) {
  if (!shown) return;
  const factor = canvas.width / kWidth;
  context.imageSmoothingEnabled = false;
  context.drawImage(source, left, top, width, height, left * factor, top * factor,
                    width * factor, height * factor);
}

// A new game draws its first screen afresh.
export function forgetScreen() {
  // The build's picture of the first screen stays the screen until the first game draws.
  if (!firstScreenOnCanvas || firstScreen.gameFirst) shown = false;
  gameShown = false;
}

// The build's picture of the first screen (first_screen.js) is the game's until the game draws.
const firstScreen = window.tumbrixFirstScreen;
function takeFirstScreen() {
  if (!firstScreen || !firstScreen.source || shown) return;
  useSource(firstScreen.source);
  shown = true;
  firstScreenOnCanvas = true;
}

// Whether the game's first screen is the build's picture of it, already on the canvas: then
// drawing it again would change no pixel.
function firstScreenAlreadyShown(image, left, top, width, height) {
  if (!firstScreenOnCanvas || firstScreen.gameFirst) return false;
  if (left !== 0 || top !== 0 || width !== kWidth || height !== kHeight) return false;
  const game = new Uint32Array(image.data.buffer, image.data.byteOffset, kWidth * kHeight);
  const early = firstScreen.pixels;
  if (early.length !== game.length) return false;
  for (let i = 0; i < game.length; ++i)
    if (game[i] !== early[i]) return false;
  return true;
}

// Since navigation began: when the first screen was on the canvas, the build's or the game's.
export function firstScreenMs() {
  return firstScreen ? firstScreen.shownMs : null;
}

// `whenShown` runs once the rectangle is on the canvas: at once, but for the first screen,
// which is drawn in the next frame, so that the game's start and the drawing of its whole
// screen are two shorter tasks rather than one long one.
export function showScreen(image, left, top, width, height, whenShown) {
  const alreadyShown = !gameShown && firstScreenAlreadyShown(image, left, top, width, height);
  if (!source) {
    const own = document.createElement('canvas');
    own.width = kWidth;
    own.height = kHeight;
    useSource(own);
  }
  sourceContext.putImageData(image, 0, 0, left, top, width, height);
  if (gameShown) {
    draw(left, top, width, height);
    whenShown();
    return;
  }
  shown = true;
  gameShown = true;
  if (firstScreen) firstScreen.gameFirst = true;
  requestAnimationFrame(() => {
    if (!alreadyShown) draw();
    whenShown();
  });
}

function layOut() {
  const factor = window.tumbrixLayout();
  if (canvas.width !== kWidth * factor) {
    canvas.width = kWidth * factor;
    canvas.height = kHeight * factor;
    // A new size clears the canvas: only a screen drawn again is on it.
    if (!shown) firstScreenOnCanvas = false;
    draw();
  }
}

export function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen().catch(() => {});
  } else if (document.documentElement.requestFullscreen) {
    document.documentElement.requestFullscreen().catch(() => {});
  }
}

export function installScreen() {
  takeFirstScreen();
  window.addEventListener('resize', layOut);
  document.addEventListener('fullscreenchange', layOut);
  layOut();
  window.addEventListener('keydown', (event) => {
    if (event.altKey && event.key === 'Enter') {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
    }
  }, true);
  // A right press is the game's.
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
}
