// The page shows the game's first screen before its module has run: the build's picture of it,
// on the canvas at the game's place and size. The game's own first frame then draws exactly the
// same pixels over it. A player's own picture is never covered by the default first screen.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { describe, test } from 'node:test';

import {
  browserFixture, defaultPictureFile, differingPixels, dropFiles, encodePicture, readScreen,
  startServer, waitForScreen, waitForScreenWhere,
} from './support.mjs';

const shared = browserFixture({ serve: false });

// A server that keeps the module back from `hold()` until `release()`; `hold()` returns a
// promise that resolves once the module is asked for.
async function serverHoldingModule() {
  let held = null;
  let asked = () => {};
  let release = () => {};
  const server = await startServer({
    handle: async (name) => {
      if (name === 'tumbrix.wasm' && held) {
        asked();
        await held;
      }
      return false;
    },
  });
  const hold = () => {
    held = new Promise((resolve) => { release = () => { held = null; resolve(); }; });
    return new Promise((resolve) => { asked = resolve; });
  };
  return { server, hold, release: () => release() };
}

// The SHA-256 of the default picture file, and of the picture the game was given.
async function pictureFileDigest() {
  return createHash('sha256').update(await readFile(defaultPictureFile)).digest('hex');
}
function givenPictureDigest(page) {
  return page.evaluate(async () => {
    const digest = await crypto.subtle.digest('SHA-256', window.tumbrix.pictureBytes);
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  });
}

// Every pixel of the canvas as drawn (at its whole factor), and its size.
function canvasPixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000)
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    return { width: canvas.width, height: canvas.height, box: canvas.getBoundingClientRect().toJSON(),
             pixels: btoa(text) };
  });
}

describe('the first screen', () => {
  for (const viewport of [{ width: 800, height: 600 }, { width: 1700, height: 1000 },
                          { width: 500, height: 900 }]) {
    test(`shows before the module runs, and the game draws the same pixels over it ` +
         `(${viewport.width} x ${viewport.height})`, async () => {
      const { server, hold, release } = await serverHoldingModule();
      hold();
      const context = await shared.browser.newContext({ viewport });
      try {
        const page = await context.newPage();
        await page.goto(server.url, { waitUntil: 'commit' });
        await page.waitForFunction(() => window.tumbrixFirstScreen?.shownMs != null, null,
                                   { timeout: 15000 });
        assert.equal(await page.evaluate(() => window.tumbrix.presents), 0, 'the game ran');
        assert.equal(differingPixels(await readScreen(page), shared.picture), 0,
                     'the early screen is the game\'s first screen');
        const early = await canvasPixels(page);
        release();
        await waitForScreen(page);
        const game = await canvasPixels(page);
        assert.equal(game.width, early.width);
        assert.deepEqual(game.box, early.box);
        assert.ok(game.pixels === early.pixels, 'the game\'s first frame differs from the early one');
        // Drawn afresh from the game's own pixels (a resize there and back), it is the same.
        await page.setViewportSize({ width: viewport.width + 700, height: viewport.height + 500 });
        await page.waitForFunction((width) => document.getElementById('screen').width !== width,
                                   early.width);
        await page.setViewportSize(viewport);
        await page.waitForFunction((width) => document.getElementById('screen').width === width,
                                   early.width);
        const redrawn = await canvasPixels(page);
        assert.ok(redrawn.pixels === early.pixels, 'the game\'s own pixels differ from the early ones');
        assert.ok(await page.evaluate(() => window.tumbrix.firstScreenMs <
                                            window.tumbrix.firstPresentMs));
      } finally {
        release();
        await context.close();
        await server.close();
      }
    });
  }

  test('is unpacked the same by the page\'s own inflater, in a browser without one', async () => {
    const { server, hold, release } = await serverHoldingModule();
    hold();
    const context = await shared.browser.newContext({ viewport: { width: 800, height: 600 },
                                                      serviceWorkers: 'block' });
    const file = await pictureFileDigest();
    try {
      await context.addInitScript(() => {
        delete window.DecompressionStream;
        delete Uint8Array.fromBase64;
      });
      const page = await context.newPage();
      await page.goto(server.url, { waitUntil: 'commit' });
      await page.waitForFunction(() => window.tumbrixFirstScreen?.shownMs != null, null,
                                 { timeout: 15000 });
      assert.equal(await page.evaluate(() => typeof DecompressionStream), 'undefined');
      assert.equal(differingPixels(await readScreen(page), shared.picture), 0,
                   'the early screen is the game\'s first screen');
      release();
      await waitForScreen(page);
      assert.equal(await givenPictureDigest(page), file, 'the default picture the game is given');
    } finally {
      release();
      await context.close();
      await server.close();
    }
  });

  test('is not shown over a picture of the player\'s own', async () => {
    const { server, hold, release } = await serverHoldingModule();
    // No worker: the next visit's module comes from the server, which holds it back.
    const context = await shared.browser.newContext({ viewport: { width: 800, height: 600 },
                                                      serviceWorkers: 'block' });
    try {
      const page = await context.newPage();
      await page.goto(server.url);
      await waitForScreen(page);
      const own = Int8Array.from({ length: 640 * 480 }, (_, i) => (i % 640 >> 4) & 15);
      await dropFiles(page, [{ name: 'mine.dat', bytes: encodePicture(own) }]);
      await waitForScreenWhere(page, (screen) => differingPixels(screen, own) === 0);
      // The next visit, with the module held back: the canvas stays black until the game
      // draws the player's picture. The page asks for the module only once the first screen
      // would have been on the screen.
      const moduleAsked = hold();
      await page.reload({ waitUntil: 'load' });
      await moduleAsked;
      assert.equal(await page.evaluate(() => window.tumbrixFirstScreen.shownMs), null);
      const black = new Int8Array(640 * 480);
      assert.equal(differingPixels(await readScreen(page), black), 0, 'something was drawn');
      release();
      await waitForScreenWhere(page, (screen) => differingPixels(screen, own) === 0);
    } finally {
      release();
      await context.close();
      await server.close();
    }
  });

  test('is the default picture the game is given, byte for byte, shown first or not',
       async () => {
    const server = await startServer();
    const context = await shared.browser.newContext({ viewport: { width: 800, height: 600 },
                                                      serviceWorkers: 'block' });
    const file = await pictureFileDigest();
    try {
      const page = await context.newPage();
      await page.goto(server.url);
      await waitForScreen(page);
      assert.equal(await givenPictureDigest(page), file,
                   'the picture given after the first screen showed');
      // With the player's picture kept, the next visit shows no first screen; the default
      // picture asked for then is still the whole picture file.
      const own = Int8Array.from({ length: 640 * 480 }, (_, i) => (i % 640 >> 3) & 15);
      await dropFiles(page, [{ name: 'mine.dat', bytes: encodePicture(own) }]);
      await waitForScreenWhere(page, (screen) => differingPixels(screen, own) === 0);
      await page.reload();
      await waitForScreenWhere(page, (screen) => differingPixels(screen, own) === 0);
      assert.equal(await page.evaluate(() => window.tumbrixFirstScreen.shownMs), null);
      await page.locator('#default-picture').click();
      await waitForScreenWhere(page, (screen) => differingPixels(screen, shared.picture) === 0);
      assert.equal(await givenPictureDigest(page), file,
                   'the picture given with no first screen shown');
    } finally {
      await context.close();
      await server.close();
    }
  });
});
