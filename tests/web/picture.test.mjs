// The player's own picture in the page: a PNG of 640 x 480 in the 16 colours, as any editor
// saves it, or a picture file of 160000 bytes, is shown exactly and kept; anything else is
// refused with a notice that says what a picture must be, and the game goes on untouched.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';

import {
  browserFixture, decodePicture, differingPixels, dropFiles, encodePicture, kLongTestMs, kPalette,
  makePng, openGame, pressAt, readScreen, settledScreen, waitForScreen, waitForScreenWhere,
} from './support.mjs';

// The sound box's middle: a press there toggles its cross.
const kSoundBoxMiddle = [187, 327];
const kRule = /a picture is a PNG of 640 x 480 pixels in the 16 screen colours, or a picture file of 160000 bytes/;

const shared = browserFixture();

// A pattern that uses every colour in every part of the screen.
const colourAt = (i) => ((i % 640) >> 3 ^ Math.floor(i / 640) >> 2) & 15;
const indices = Int8Array.from({ length: 640 * 480 }, (_, i) => colourAt(i));

const pictureFileOfIndices = () => encodePicture(indices);

async function withGame(body) {
  const game = await openGame(shared.browser, shared.server.url);
  try {
    await waitForScreen(game.page);
    await body(game.page);
    assert.deepEqual(game.errors, []);
  } finally {
    await game.context.close();
  }
}

describe('a picture of the player\'s own', () => {
  // The pictures below are judged by the pattern: the tests' encoder must be the decoder's
  // inverse, or a picture shown wrongly could still match.
  test('the tests\' picture file decodes to its pattern', () => {
    assert.equal(differingPixels(decodePicture(pictureFileOfIndices()), indices), 0);
  });

  const kAccepted = [
    { what: 'a PNG of palette indices', bytes: () => makePng(
        { width: 640, height: 480, palette: kPalette, index: colourAt }) },
    { what: 'a PNG in RGB', bytes: () => makePng(
        { width: 640, height: 480, rgb: (i) => kPalette[colourAt(i)] }) },
    { what: 'a PNG in RGBA, every pixel opaque', bytes: () => makePng(
        { width: 640, height: 480, rgb: (i) => kPalette[colourAt(i)], alpha: () => 255 }) },
    { what: 'a picture file of 160000 bytes', bytes: () => pictureFileOfIndices() },
  ];
  for (const { what, bytes } of kAccepted) {
    test(`${what} is shown exactly, kept, and given up for the default one`,
         { timeout: kLongTestMs }, async () => {
      await withGame(async (page) => {
        const content = bytes();
        await page.locator('#picture').setInputFiles(
            { name: 'mine.png', mimeType: 'application/octet-stream', buffer: Buffer.from(content) });
        await waitForScreenWhere(page, (screen) => differingPixels(screen, indices) === 0,
                                 { what: `${what} on the screen` });
        assert.ok(await page.locator('#notice').isHidden());
        await page.reload();
        await waitForScreen(page);
        assert.equal(differingPixels(await readScreen(page), indices), 0);
        await page.locator('#default-picture').click();
        await waitForScreenWhere(page, (screen) => differingPixels(screen, shared.picture) === 0,
                                 { what: 'the default picture' });
        assert.ok(await page.locator('#default-picture').isHidden());
        await page.reload();
        await waitForScreen(page);
        assert.equal(differingPixels(await readScreen(page), shared.picture), 0);
      });
    });
  }

  const offPalette = (i) => (i === 640 * 200 + 300 ? 0x123456 : kPalette[colourAt(i)]);
  const kRefused = [
    { what: 'a PNG of the wrong size', files: [{ name: 'small.png', bytes: makePng(
        { width: 320, height: 240, rgb: () => 0 }) }], reason: /320 x 240 pixels/ },
    { what: 'a PNG with a colour not of the 16', files: [{ name: 'painted.png', bytes: makePng(
        { width: 640, height: 480, rgb: offPalette }) }], reason: /pixel \(300, 200\) is #123456/ },
    { what: 'a PNG with a pixel not opaque', files: [{ name: 'glass.png', bytes: makePng(
        { width: 640, height: 480, rgb: (i) => kPalette[colourAt(i)],
          alpha: (i) => (i === 5 ? 128 : 255) }) }], reason: /pixel \(5, 0\) .*not opaque/ },
    { what: 'a PNG cut short', files: [{ name: 'cut.png', bytes: makePng(
        { width: 640, height: 480, rgb: () => 0 }).subarray(0, 60) }], reason: /cannot be decoded/ },
    { what: 'a text file', files: [{ name: 'notes.txt', bytes: Buffer.from('not a picture\n') }],
      reason: /14 bytes and no PNG/ },
    { what: 'an empty file', files: [{ name: 'empty.dat', bytes: Buffer.alloc(0) }],
      reason: /0 bytes/ },
    { what: 'a file of one byte', files: [{ name: 'one.dat', bytes: Buffer.alloc(1) }],
      reason: /1 bytes/ },
    { what: 'a picture file cut short', files: [{ name: 'short.dat', bytes: Buffer.alloc(100001, 7) }],
      reason: /100001 bytes/ },
    { what: 'a picture file too long', files: [{ name: 'long.dat', bytes: Buffer.alloc(170000, 7) }],
      reason: /170000 bytes/ },
  ];
  for (const { what, files, reason } of kRefused) {
    test(`${what} is refused with a notice; the game goes on untouched`, async () => {
      await withGame(async (page) => {
        await page.keyboard.press('Space');
        await waitForScreenWhere(page, (screen) => differingPixels(screen, shared.picture) > 0,
                                 { what: 'the deal' });
        const before = await settledScreen(page);
        await page.evaluate(() => { window.sameDocument = true; });
        await dropFiles(page, files);
        await page.locator('#notice').waitFor({ state: 'visible' });
        const text = await page.locator('#notice').textContent();
        assert.match(text, kRule);
        assert.match(text, reason);
        assert.match(text, new RegExp(files[0].name.replace('.', '\\.')));
        assert.equal(await page.evaluate(() => window.sameDocument), true);
        assert.equal(await page.evaluate(() => localStorage.length), 0);
        assert.equal(await page.evaluate(() => window.tumbrix.status), null);
        assert.equal(differingPixels(await readScreen(page), before), 0);
        // And the game goes on: a press on the sound box still toggles it.
        await pressAt(page, ...kSoundBoxMiddle);
        await waitForScreenWhere(page, (screen) => differingPixels(screen, before) > 0,
                                 { what: 'the game answering a press after the refusal' });
      });
    });
  }

  test('two files dropped at once are refused: one picture at a time', async () => {
    await withGame(async (page) => {
      const before = await settledScreen(page);
      const good = pictureFileOfIndices();
      await dropFiles(page, [{ name: 'a.dat', bytes: good }, { name: 'b.dat', bytes: good }]);
      await page.locator('#notice').waitFor({ state: 'visible' });
      assert.match(await page.locator('#notice').textContent(), /one picture at a time/);
      assert.equal(await page.evaluate(() => localStorage.length), 0);
      assert.equal(differingPixels(await readScreen(page), before), 0);
    });
  });
});

describe('a picture where the browser keeps nothing, and a folder', () => {
  test('with storage blocked, a good picture plays for this visit, and says so', async () => {
    const context = await shared.browser.newContext({ viewport: { width: 800, height: 600 } });
    // As a browser that blocks a site's storage: every use of it throws.
    await context.addInitScript(() => {
      Object.defineProperty(window, 'localStorage', {
        get() { throw new DOMException('access to storage is denied', 'SecurityError'); },
      });
    });
    try {
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      await page.goto(shared.server.url);
      await waitForScreen(page);
      await dropFiles(page, [{ name: 'mine.dat', bytes: pictureFileOfIndices() }]);
      await waitForScreenWhere(page, (screen) => differingPixels(screen, indices) === 0,
                               { what: 'the picture of this visit' });
      assert.match(await page.locator('#notice').textContent(),
                   /^mine\.dat is played for this visit only: .*access to storage is denied/);
      await page.locator('#default-picture').click();
      await waitForScreenWhere(page, (screen) => differingPixels(screen, shared.picture) === 0,
                               { what: 'the default picture' });
      await dropFiles(page, [{ name: 'mine.dat', bytes: pictureFileOfIndices() }]);
      await waitForScreenWhere(page, (screen) => differingPixels(screen, indices) === 0);
      await page.reload();
      await waitForScreen(page);
      assert.equal(differingPixels(await readScreen(page), shared.picture), 0, 'it was kept');
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('a folder dropped is named as a folder; the game goes on untouched', async () => {
    const folder = await mkdtemp(path.join(os.tmpdir(), 'tumbrix-pictures-'));
    try {
      await withGame(async (page) => {
        const before = await settledScreen(page);
        // A drop from the desktop, through the browser's own input: only it can carry a folder.
        const session = await page.context().newCDPSession(page);
        const data = { items: [], files: [folder], dragOperationsMask: 1 };
        for (const type of ['dragEnter', 'dragOver', 'drop'])
          await session.send('Input.dispatchDragEvent', { type, x: 400, y: 300, data });
        await page.locator('#notice').waitFor({ state: 'visible' });
        assert.equal(await page.locator('#notice').textContent(),
                     `${path.basename(folder)} is a folder; drop one picture file from it. ` +
                     'The game goes on as it was.');
        assert.equal(differingPixels(await readScreen(page), before), 0);
      });
    } finally {
      await rm(folder, { recursive: true, force: true });
    }
  });
});
