// The computer's level in the page's bar: the game is started with the level chosen (the
// desktop's --computer=LEVEL on the module's command line), the choice is kept across visits,
// and ?computer=LEVEL in the address plays that level for the visit alone.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  browserFixture, differingPixels, openGame, pitBox, pressAt, settledScreen, waitForScreen,
  waitForScreenWhere,
} from './support.mjs';

const shared = browserFixture();

const kUpperPits = [1, 2, 3, 4, 5, 6];
const kLowerPits = [8, 9, 10, 11, 12, 13];
// The option boxes "computer opponent" and "computer moves first".
const kComputerOpponentBox = [180, 380, 195, 395];
const kComputerFirstBox = [180, 400, 195, 415];

function center([x1, y1, x2, y2]) {
  return [Math.floor((x1 + x2) / 2), Math.floor((y1 + y2) / 2)];
}

// The first pit the computer empties when it opens a game of 3 stones a pit.
async function computersOpeningPit(page) {
  await waitForScreen(page);
  for (const box of [kComputerOpponentBox, kComputerFirstBox]) await pressAt(page, ...center(box));
  await settledScreen(page);
  await page.keyboard.press('Space');
  const isEmpty = (screen, pit) => differingPixels(screen, shared.picture, pitBox(pit)) === 0;
  await waitForScreenWhere(page, (screen) => [...kUpperPits, ...kLowerPits].every(
      (pit) => !isEmpty(screen, pit)), { what: 'stones in all twelve pits' });
  const moved = await waitForScreenWhere(page, (screen) => kUpperPits.some((pit) => isEmpty(screen, pit)),
                                         { what: 'an upper pit emptied by the computer' });
  return kUpperPits.filter((pit) => isEmpty(moved, pit));
}

// The level the running game was started with, once its first screen is up.
async function startedLevel(page) {
  await waitForScreen(page);
  const [argument] = await page.evaluate(() => window.tumbrix.moduleArguments);
  return argument.replace('--computer=', '');
}

describe('the computer\'s level', () => {
  test('chosen in the bar, starts a new game with it and is kept across visits', async () => {
    const { context, page, errors } = await openGame(shared.browser, shared.server.url);
    try {
      assert.equal(await startedLevel(page), 'classic');
      assert.equal(await page.locator('#computer').inputValue(), 'classic');
      await page.evaluate(() => { window.sameDocument = true; window.tumbrix.presents = 0; });
      await page.locator('#computer').selectOption('strong');
      await page.waitForFunction(() => window.tumbrix.presents > 0);
      assert.equal(await startedLevel(page), 'strong');
      assert.equal(await page.evaluate(() => window.sameDocument), true);
      // The space bar is the game's again, not the list's.
      assert.notEqual(await page.evaluate(() => document.activeElement.id), 'computer');
      await page.reload();
      assert.equal(await startedLevel(page), 'strong');
      assert.equal(await page.locator('#computer').inputValue(), 'strong');
      assert.equal(await page.evaluate(() => window.tumbrix.status), null);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('?computer=LEVEL plays that level for the visit and keeps the bar\'s', async () => {
    const { context, page, errors } = await openGame(shared.browser, shared.server.url);
    try {
      await page.locator('#computer').selectOption('good');
      await page.waitForFunction(() => window.tumbrix.moduleArguments[0] === '--computer=good');
      for (const [address, level] of [['?computer=strong', 'strong'],
                                      ['?computer=Classic', 'classic'], ['', 'good']]) {
        await page.goto(shared.server.url + address);
        assert.equal(await startedLevel(page), level, address);
        assert.equal(await page.locator('#computer').inputValue(), level, address);
        assert.ok(await page.locator('#notice').isHidden(), address);
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  // At 3 stones a pit the game's own computer takes the extra move of the third pit, which gives
  // away the win that only the second pit keeps: the strong one opens there.
  test('the level reaches the game: classic and strong open a game differently', async () => {
    for (const [address, pits] of [['', [3]], ['?computer=strong', [2]]]) {
      const { context, page, errors } = await openGame(shared.browser, shared.server.url + address);
      try {
        assert.deepEqual(await computersOpeningPit(page), pits, address);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    }
  });

  test('an unknown level in the address is named in a notice; the bar\'s level plays', async () => {
    const { context, page, errors } = await openGame(shared.browser,
                                                     `${shared.server.url}?computer=perfect`);
    try {
      assert.equal(await startedLevel(page), 'classic');
      assert.equal(await page.locator('#notice').textContent(),
                   'The address asks for a computer "perfect", which is none of classic, good, ' +
                   'strong: the computer plays classic.');
      assert.equal(await page.evaluate(() => window.tumbrix.status), null);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
