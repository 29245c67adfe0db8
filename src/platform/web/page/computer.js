// The computer's level: the bar's choice, kept across visits as the player's picture is; an
// address with ?computer=LEVEL plays that level for the visit without changing what is kept.
import { kStoredComputerKey } from './storage.js';

export const kComputerLevels = ['classic', 'good', 'strong'];
const kDefaultLevel = 'classic';

export function storedLevel() {
  try {
    const level = localStorage.getItem(kStoredComputerKey);
    return kComputerLevels.includes(level) ? level : kDefaultLevel;
  } catch (error) {
    return kDefaultLevel;  // no storage: nothing was kept
  }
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
  const level = asked.trim().toLowerCase();
  return kComputerLevels.includes(level) ? { level } : { unknown: asked };
}
