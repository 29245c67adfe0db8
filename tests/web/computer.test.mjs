// The computer's level in the page's bar: the game is started with the level chosen (the
// desktop's --computer=LEVEL on the module's command line), the choice is kept across visits,
// and ?computer=LEVEL in the address plays that level for the visit alone.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { browserFixture, openGame, waitForScreen } from './support.mjs';

const shared = browserFixture();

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
