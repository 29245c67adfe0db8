// The computer's level: the bar's choice, kept across visits as the player's picture is; an
// address with ?computer=LEVEL plays that level for the visit without changing what is kept. A
// level is spelt exactly as the desktop's command line spells it: no capitals, no spaces.
import { kStoredComputerKey } from './storage.js';

export const kComputerLevels = ['classic', 'good', 'strong'];
// The level the computer plays at once its box is ticked, when none is named.
export const kDefaultLevel = 'classic';

function isLevel(text) {
  return kComputerLevels.includes(text);
}

// The level the player chose on an earlier visit, or null when none was chosen. What is kept
// there and is not a level is forgotten, never handed to the game.
export function storedLevel() {
  try {
    const level = localStorage.getItem(kStoredComputerKey);
    if (level === null || isLevel(level)) return level;
    localStorage.removeItem(kStoredComputerKey);
  } catch (error) {
    // no storage: nothing was kept
  }
  return null;
}

export function keepLevel(level) {
  try {
    localStorage.setItem(kStoredComputerKey, level);
  } catch (error) {
    // no storage: the level holds for this visit
  }
}

// The level the address asks for: { level } when it names one, { unknown } when it names
// something else, {} when it asks for none.
export function levelFromAddress() {
  const asked = new URLSearchParams(window.location.search).get('computer');
  if (asked === null) return {};
  return isLevel(asked) ? { level: asked } : { unknown: asked };
}
