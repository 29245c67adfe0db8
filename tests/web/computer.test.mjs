// The computer's level in the page, shown by the game's play: a level the address or the
// player's earlier choice names starts the game with the computer-opponent box ticked; a level
// chosen in the bar is handed to the running game, which ticks the box as its toggle does and
// has the computer play at it; with none named the game starts as it always did. Levels are
// spelt exactly, as on the desktop. At 3 stones a pit each level opens a game with a pit of
// its own: the game's own computer takes the extra move of the third pit, `good` the first,
// and `strong` the second, the only one that keeps the win.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  browserFixture, differingPixels, kLongTestMs, openGame, pitBox, pressAt, showsText,
  waitForScreen, waitForScreenWhere,
} from './support.mjs';

const shared = browserFixture();

const kStoredComputerKey = 'tumbrix-computer';
const kUpperPits = [1, 2, 3, 4, 5, 6];
const kOpeningPit = { classic: 3, good: 1, strong: 2 };
const kLightMagenta = 13;
// Option boxes 4 ("computer opponent") and 5 ("computer moves first").
const kComputerOpponentBox = 4;
const kComputerFirstBox = 5;

function boxCentre(box) {
  return [187, 307 + 20 * box];
}

// Whether both diagonals of option box 1 to 5 are the ticked cross.
function ticked(screen, box) {
  const top = 301 + 20 * box;
  for (let i = 0; i <= 13; ++i) {
    if (screen[(top + i) * 640 + 181 + i] !== kLightMagenta) return false;
    if (screen[(top + 13 - i) * 640 + 181 + i] !== kLightMagenta) return false;
  }
  return true;
}

// Whether every pit holds stones: a game dealt.
function dealt(screen) {
  return [...kUpperPits, 8, 9, 10, 11, 12, 13].every(
      (pit) => differingPixels(screen, shared.picture, pitBox(pit)) > 0);
}

function emptyUpperPits(screen) {
  return kUpperPits.filter((pit) => differingPixels(screen, shared.picture, pitBox(pit)) === 0);
}

// Whether the game's computer-opponent box is ticked once the first screen is up, the rest
// of the start-up picture as it was.
async function boxTickedAtStart(page) {
  await waitForScreen(page);
  const screen = await waitForScreenWhere(
      page, (shown) => differingPixels(shown, shared.picture, [0, 0, 639, 300]) === 0,
      { what: 'the picture' });
  return ticked(screen, kComputerOpponentBox);
}

// With the computer-opponent box ticked: the first pit the computer empties in a new game of 3
// stones a pit that it opens.
async function computersOpeningPit(page) {
  await waitForScreenWhere(page, (screen) => ticked(screen, kComputerOpponentBox),
                           { what: 'the computer-opponent box ticked' });
  await pressAt(page, ...boxCentre(kComputerFirstBox));
  // A key read in the pass of the press would take the pass: the press is seen first.
  await waitForScreenWhere(page, (screen) => ticked(screen, kComputerFirstBox),
                           { what: 'the computer-moves-first box ticked' });
  await page.keyboard.press('Space');
  await waitForScreenWhere(page, (screen) => showsText(screen, 27, 55, 'Thinking....'),
                           { what: 'the computer thinking over a new game', timeout: 30000 });
  const moved = await waitForScreenWhere(page, (screen) => emptyUpperPits(screen).length > 0,
                                         { what: 'an upper pit emptied by the computer' });
  return emptyUpperPits(moved);
}

async function storedLevel(page) {
  return page.evaluate((key) => localStorage.getItem(key), kStoredComputerKey);
}

describe('the computer\'s level', { timeout: kLongTestMs }, () => {
  test('with none named the game starts as it always did, and plays classic', async () => {
    const { context, page, errors } = await openGame(shared.browser, shared.server.url);
    try {
      assert.equal(await boxTickedAtStart(page), false);
      assert.equal(await page.locator('#computer').inputValue(), 'classic');
      await pressAt(page, ...boxCentre(kComputerOpponentBox));
      assert.deepEqual(await computersOpeningPit(page), [kOpeningPit.classic]);
      assert.equal(await storedLevel(page), null);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  for (const level of ['classic', 'good', 'strong']) {
    test(`chosen in the bar, ${level} plays in the same run of the game and is kept`,
         async () => {
           const { context, page, errors } = await openGame(shared.browser, shared.server.url);
           try {
             assert.equal(await boxTickedAtStart(page), false);
             await page.evaluate(() => { window.sameDocument = true; });
             // The list shows classic already: another level first, then this one.
             if (level === 'classic') await page.locator('#computer').selectOption('good');
             await page.locator('#computer').selectOption(level);
             // The box is ticked and a game dealt against the computer: the game was not
             // started again, which would show the undealt picture.
             await waitForScreenWhere(page, (screen) => ticked(screen, kComputerOpponentBox) &&
                                                        dealt(screen),
                                      { what: 'a game dealt against the computer' });
             // It opens the next game at this level.
             assert.deepEqual(await computersOpeningPit(page), [kOpeningPit[level]]);
             assert.equal(await page.evaluate(() => window.sameDocument), true);
             assert.equal(await page.evaluate(() => window.tumbrix.status), null);
             // The space bar is the game's again, not the list's.
             assert.notEqual(await page.evaluate(() => document.activeElement.id), 'computer');
             assert.equal(await storedLevel(page), level);
             await page.reload();
             assert.equal(await boxTickedAtStart(page), true);
             assert.equal(await page.locator('#computer').inputValue(), level);
             assert.deepEqual(await computersOpeningPit(page), [kOpeningPit[level]]);
             assert.deepEqual(errors, []);
           } finally {
             await context.close();
           }
         });
  }

  test('chosen in the bar during a game between two people, a new game is the computer\'s',
       async () => {
         const { context, page, errors } = await openGame(shared.browser, shared.server.url);
         try {
           await waitForScreen(page);
           await page.keyboard.press('Space');
           await waitForScreenWhere(page, dealt, { what: 'a deal' });
           await page.locator('#computer').selectOption('strong');
           assert.deepEqual(await computersOpeningPit(page), [kOpeningPit.strong]);
           assert.deepEqual(errors, []);
         } finally {
           await context.close();
         }
       });

  test('?computer=LEVEL plays that level for the visit and keeps the bar\'s', async () => {
    const { context, page, errors } = await openGame(shared.browser,
                                                     `${shared.server.url}?computer=good`);
    try {
      assert.equal(await boxTickedAtStart(page), true);
      assert.equal(await page.locator('#computer').inputValue(), 'good');
      assert.deepEqual(await computersOpeningPit(page), [kOpeningPit.good]);
      assert.equal(await storedLevel(page), null, 'the address changed what is kept');
      await page.locator('#computer').selectOption('classic');
      await page.goto(`${shared.server.url}?computer=strong`);
      assert.equal(await boxTickedAtStart(page), true);
      assert.equal(await page.locator('#computer').inputValue(), 'strong');
      assert.deepEqual(await computersOpeningPit(page), [kOpeningPit.strong]);
      assert.equal(await storedLevel(page), 'classic');
      assert.ok(await page.locator('#notice').isHidden());
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  // As the desktop refuses them: capitals, spaces around, a non-breaking space, a byte-order
  // mark; and a level that is none.
  for (const asked of ['STRONG', 'Strong', ' strong', 'strong ', '\u00a0strong', '\ufeffstrong',
                       'perfect']) {
    test(`?computer=${encodeURIComponent(asked)} is named in a notice and plays nothing`,
         async () => {
           const { context, page, errors } = await openGame(
               shared.browser, `${shared.server.url}?computer=${encodeURIComponent(asked)}`);
           try {
             assert.equal(await boxTickedAtStart(page), false);
             assert.equal(await page.locator('#notice').textContent(),
                          `The address asks for a computer "${asked}", which is none of ` +
                          'classic, good, strong: the computer plays classic.');
             assert.equal(await page.evaluate(() => window.tumbrix.status), null);
             assert.deepEqual(errors, []);
           } finally {
             await context.close();
           }
         });
  }

  test('a kept value that is no level is forgotten, and the game starts as it always did',
       async () => {
         for (const kept of ['STRONG', ' good', '--help', '']) {
           const { context, page, errors } = await openGame(shared.browser, shared.server.url, {
             initScript: { content: `if (!sessionStorage.getItem('seeded')) {
                 sessionStorage.setItem('seeded', '1');
                 localStorage.setItem(${JSON.stringify(kStoredComputerKey)},
                                      ${JSON.stringify(kept)});
               }` },
           });
           try {
             assert.equal(await boxTickedAtStart(page), false, kept);
             assert.equal(await storedLevel(page), null, kept);
             assert.equal(await page.locator('#computer').inputValue(), 'classic', kept);
             assert.equal(await page.evaluate(() => window.tumbrix.status), null, kept);
             assert.deepEqual(errors, [], kept);
           } finally {
             await context.close();
           }
         }
       });
});
