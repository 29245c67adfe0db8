// The page's layout, worked out before anything is drawn so that the first layout is the last:
// the game takes the largest 4:3 area beside or below the bar, on whole device pixels. Runs
// with the first screen, before the page's first frame (nothing before it shows: the canvas is
// blank and the bar hidden); the rest of the page lays out again through it on every resize.
import { kHeight, kWidth } from './constants.js';

const kBarHeight = 28;  // the bar across the top
const kBarWidth = 160;  // the bar down the left side, at its narrowest

// Sets the game's place and the page's classes; returns the whole factor the canvas is drawn at.
export function layOutPage() {
  const root = document.documentElement;
  const ratio = window.devicePixelRatio || 1;
  const width = window.innerWidth;
  const height = window.innerHeight;
  const full = document.fullscreenElement != null;
  const fit = (w, h) => Math.max(0, Math.min(w * ratio, h * ratio * kWidth / kHeight));
  // Where the bar goes is where it takes the least from the game.
  const side = !full && fit(width - kBarWidth, height) > fit(width, height - kBarHeight);
  const left = full || !side ? 0 : kBarWidth;
  const top = full || side ? 0 : kBarHeight;
  const deviceWidth = Math.max(1, Math.floor(fit(width - left, height - top)));
  const deviceHeight = Math.round(deviceWidth * kHeight / kWidth);
  const x = Math.round((left + (width - left) / 2) * ratio - deviceWidth / 2) / ratio;
  const y = Math.round((top + (height - top) / 2) * ratio - deviceHeight / 2) / ratio;
  // Drawn at the whole factor just above the size shown, then smoothed down to it; a whole
  // factor that fits exactly is shown as it is.
  const factor = Math.max(1, Math.ceil(deviceWidth / kWidth - 1e-9));
  const whole = deviceWidth === factor * kWidth;
  root.style.setProperty('--x', `${x}px`);
  root.style.setProperty('--y', `${y}px`);
  root.style.setProperty('--w', `${deviceWidth / ratio}px`);
  root.style.setProperty('--h', `${deviceHeight / ratio}px`);
  // Down the side, the bar takes the whole room left of the game.
  root.style.setProperty('--bar-width', `${Math.max(kBarWidth, Math.floor(x))}px`);
  root.style.setProperty('--bar-height', `${kBarHeight}px`);
  root.style.setProperty('--turn-y', `${y + deviceHeight / ratio + 12}px`);
  root.classList.toggle('side', side);
  root.classList.toggle('full', full);
  root.classList.toggle('whole', whole);
  // Held upright, a phone shows the game a third of its height: it says to turn it.
  root.classList.toggle('upright', height > width);
  return factor;
}

// The page's script comes later, in a script of its own: it finds the layout here.
window.tumbrixLayout = layOutPage;
layOutPage();
