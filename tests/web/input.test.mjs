// The keyboard's rules in the page, as on the desktop: Esc goes before every key that waits,
// and a held key's repeats do not pile up into a train of deals. Deals are counted by the tones
// the page queued (window.tumbrix.toneLog); the game is at rest when it has shown the pointer
// again, which it does only once the keys have run out.
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { browserFixture, openGame, waitForScreen } from './support.mjs';

const shared = browserFixture();
let open = [];

// Every page is closed before any is judged, so that one test's errors never leave pages open
// for the next.
afterEach(async () => {
  const games = open;
  open = [];
  await Promise.all(games.map((game) => game.context.close()));
  assert.deepEqual(games.flatMap((game) => game.errors), [], 'the page logged errors');
});

async function newGame() {
  const game = await openGame(shared.browser, shared.server.url);
  open.push(game);
  await waitForScreen(game.page);
  await game.page.evaluate(() => { window.tumbrix.toneLog = []; });
  return game;
}

const tonesQueued = (page) => page.evaluate(() => window.tumbrix.toneLog.length);

// Waits until the game has dealt and come to rest: tones were queued and the pointer, hidden
// while the game acts, shows again. Returns the tones queued by then.
async function restAfterDealing(page) {
  await page.waitForFunction(
      () => window.tumbrix.toneLog.length > 0 &&
            document.getElementById('screen').style.cursor !== 'none',
      null, { timeout: 60000, polling: 20 });
  return tonesQueued(page);
}

// The tones of one deal, from a single press of the space bar.
async function tonesOfOneDeal(page) {
  await page.keyboard.press('Space');
  const tones = await restAfterDealing(page);
  await page.evaluate(() => { window.tumbrix.toneLog = []; });
  return tones;
}

describe('keys in the page', () => {
  test('a held space bar deals exactly once', { timeout: 180000 }, async () => {
    const { page } = await newGame();
    const dealTones = await tonesOfOneDeal(page);
    assert.ok(dealTones >= 36, `${dealTones} tones in a deal`);
    // Held through the deal: the first press deals, every later keydown is a repeat.
    await page.keyboard.down('Space');
    for (let repeat = 0; repeat < 40; ++repeat) await page.keyboard.down('Space');
    // Still held once the deal is under way, so that repeats come while the game is busy.
    await page.waitForFunction((tones) => window.tumbrix.toneLog.length >= tones / 2, dealTones,
                               { timeout: 60000, polling: 20 });
    for (let repeat = 0; repeat < 20; ++repeat) await page.keyboard.down('Space');
    await page.keyboard.up('Space');
    assert.equal(await restAfterDealing(page), dealTones, 'one deal, no train of deals');
  });

  test('sixty quick spaces and then Esc end the game without dealing them all',
       { timeout: 180000 }, async () => {
    const { page } = await newGame();
    const dealTones = await tonesOfOneDeal(page);
    for (let press = 0; press < 60; ++press) await page.keyboard.press('Space');
    const tonesBeforeEsc = await tonesQueued(page);
    await page.keyboard.press('Escape');
    // The game-over state: the status is set and the page offers to play again.
    await page.waitForFunction(() => window.tumbrix.status !== null, null,
                               { timeout: 60000, polling: 20 });
    assert.equal(await page.evaluate(() => window.tumbrix.status), 0);
    assert.equal(await page.locator('#play-again').isVisible(), true);
    // The deal under way when Esc came may finish, and one that had just begun; no more.
    const dealsBegun = Math.ceil(tonesBeforeEsc / dealTones) + 1;
    const tones = await tonesQueued(page);
    assert.ok(tones <= dealsBegun * dealTones,
              `${tones} tones after Esc came with ${tonesBeforeEsc} queued (a deal is ${dealTones})`);
  });
});
