// A whole game against the computer, in the system's chromium, to "Game Over.": a file of its
// own, as it takes as long as the rest of the game's browser tests together.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import {
  browserFixture, differingPixels, openGame, pitBox, pressAt, settledScreen, showsText,
  waitForScreen, waitForScreenWhere,
} from './support.mjs';

const kLowerPits = [8, 9, 10, 11, 12, 13];
const kAllPits = [1, 2, 3, 4, 5, 6, ...kLowerPits];
const kComputerOpponentBox = [180, 380, 195, 395];

const shared = browserFixture();

const center = ([x1, y1, x2, y2]) => [Math.floor((x1 + x2) / 2), Math.floor((y1 + y2) / 2)];

test('a whole game against the computer plays to "Game Over."', { timeout: 400000 }, async () => {
  const { context, page, errors } = await openGame(shared.browser, shared.server.url);
  try {
    await waitForScreen(page);
    await pressAt(page, ...center(kComputerOpponentBox));
    await settledScreen(page);
    await page.keyboard.press('Space');
    await waitForScreenWhere(
        page, (screen) => kAllPits.every((pit) => differingPixels(screen, shared.picture, pitBox(pit)) > 100),
        { what: 'stones in all twelve pits' });
    for (let moves = 0; ; ++moves) {
      assert.ok(moves < 200, 'the game never ended');
      // The computer's pause to think shows no change for a second: wait for longer.
      const screen = await settledScreen(page, 1500);
      if (await showsText(screen, 26, 55, 'Game Over.')) break;
      const pit = kLowerPits.find((lower) => differingPixels(screen, shared.picture, pitBox(lower)) > 0);
      assert.ok(pit !== undefined, 'no stones in the lower row, and no "Game Over."');
      await pressAt(page, ...center(pitBox(pit)));
    }
    assert.deepEqual(errors, [], 'the page logged errors');
  } finally {
    await context.close();
  }
});
