// The page as an app: after one visit it plays with no network; a new version put on the
// server replaces the cached one whole on the next visit, keeping the player's own picture;
// every way loading can fail is explained in the page, with no error of the page's own.
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';

import { deflateSync } from 'node:zlib';

import {
  browserFixture, differingPixels, encodePicture, kPalette, kPictureName, makePng, readScreen,
  startServer, waitForScreen, waitForScreenWhere, webFolder,
} from './support.mjs';

const shared = browserFixture({ serve: false });

// The browser's own report of a request that failed is expected where a test makes it fail;
// anything else logged is the page's fault.
const kBrowserNetworkLine = /^Failed to load resource/;

async function open(url, { expectFailedRequests = false } = {}) {
  const context = await shared.browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    if (expectFailedRequests && kBrowserNetworkLine.test(message.text())) return;
    errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  await page.goto(url);
  return { context, page, errors };
}

// Polls the page until `check` (run in the page, perhaps async) holds.
async function until(page, check, what, argument = null) {
  for (const deadline = Date.now() + 20000; !(await page.evaluate(check, argument));) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Once the service worker has the whole folder and controls the page.
function untilCached(page) {
  return until(page, async () => navigator.serviceWorker.controller !== null &&
                                 (await caches.keys()).length === 1, 'the folder cached');
}

const cachedVersions = (page) => page.evaluate(async () => (await caches.keys()).sort());

// A copy of the web folder that a test may change as a new version would.
async function copyOfFolder() {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'tumbrix-web-'));
  await cp(webFolder, folder, { recursive: true });
  return folder;
}

describe('offline', () => {
  test('after one visit a reload plays with no network, and Play again too', async () => {
    const server = await startServer();
    const { context, page, errors } = await open(server.url);
    try {
      await waitForScreen(page);
      await untilCached(page);
      await context.setOffline(true);
      await page.reload();
      await waitForScreen(page);
      assert.equal(differingPixels(await readScreen(page), shared.picture), 0);
      // The game ends and starts again without the network.
      const asked = server.requests.length;
      await page.keyboard.press('Escape');
      await page.locator('#play-again').click();
      await waitForScreenWhere(page, (screen) => differingPixels(screen, shared.picture) === 0,
                               { what: 'the picture after Play again' });
      assert.equal(server.requests.length, asked);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      await server.close();
    }
  });

  test('a new version replaces the cached one whole on the next visit; the player\'s picture stays',
       async () => {
    const folder = await copyOfFolder();
    const server = await startServer({ folder });
    const { context, page, errors } = await open(server.url);
    try {
      await waitForScreen(page);
      await untilCached(page);
      const [oldCache] = await cachedVersions(page);
      // The player's own picture, chosen in the old version.
      const own = Int8Array.from({ length: 640 * 480 }, (_, i) => (i >> 6) & 15);
      await page.locator('#picture').setInputFiles({
        name: 'mine.png', mimeType: 'image/png',
        buffer: makePng({ width: 640, height: 480, palette: kPalette, index: (i) => own[i] }),
      });
      await waitForScreenWhere(page, (screen) => differingPixels(screen, own) === 0,
                               { what: 'the player\'s picture' });

      // The new version: another default picture, another version name everywhere.
      const newDefault = Int8Array.from({ length: 640 * 480 }, (_, i) => ((i % 640) >> 5) & 15);
      await writeFile(path.join(folder, kPictureName), deflateSync(encodePicture(newDefault)));
      for (const name of ['index.html', 'sw.js']) {
        const text = await readFile(path.join(folder, name), 'utf8');
        const oldVersion = oldCache.replace('tumbrix-', '');
        await writeFile(path.join(folder, name), text.replaceAll(oldVersion, 'new-version'));
      }

      await page.reload();
      await waitForScreen(page);
      // This very visit is of the new version.
      assert.match(await page.locator('link[rel=preload]').first().getAttribute('href'),
                   /\?v=new-version$/);
      assert.equal(differingPixels(await readScreen(page), own), 0, 'the player\'s picture');
      await until(page, async () => {
        const keys = await caches.keys();
        return keys.length === 1 && keys[0] === 'tumbrix-new-version';
      }, 'the new version cached, the old one gone');
      // Everything the new cache holds is of the new version.
      const held = await page.evaluate(async () => {
        const cache = await caches.open('tumbrix-new-version');
        return (await cache.keys()).map((request) => new URL(request.url).search);
      });
      assert.ok(held.every((search) => search === '' || search === '?v=new-version'), held);

      // Offline, the new version plays, with the player's picture and the new default one.
      await context.setOffline(true);
      await page.reload();
      await waitForScreen(page);
      assert.equal(differingPixels(await readScreen(page), own), 0);
      await page.locator('#default-picture').click();
      await waitForScreenWhere(page, (screen) => differingPixels(screen, newDefault) === 0,
                               { what: 'the new version\'s default picture, offline' });
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      await server.close();
      await rm(folder, { recursive: true, force: true });
    }
  });
});

// Ways a request can fail, as the server answers it.
const kFailures = {
  missing: (response) => response.writeHead(404).end(),
  'a server error': (response) => response.writeHead(500).end('broken'),
  'an aborted connection': (response, request) => request.socket.destroy(),
  'a cut-short answer': async (response, request, bytes) => {
    response.writeHead(200, { 'Content-Length': bytes.length, 'Cache-Control': 'no-store' });
    response.write(bytes.subarray(0, bytes.length >> 1));
    await new Promise((resolve) => setTimeout(resolve, 50));
    request.socket.destroy();
  },
  'corrupt bytes': (response, request, bytes) => {
    const spoilt = Buffer.from(bytes);
    for (let i = 0; i < 64; ++i) spoilt[(spoilt.length >> 1) + i] = 0x7B;  // '{'
    spoilt.set(Buffer.from('}}}{{{'), 8);
    response.writeHead(200, { 'Cache-Control': 'no-store' }).end(spoilt);
  },
};

describe('a failure to load says what happened', () => {
  const kCases = [
    ['tumbrix.js', 'missing', /tumbrix\.js is missing on the server/],
    ['tumbrix.js', 'a server error', /tumbrix\.js could not be fetched: the server answered 500/],
    ['tumbrix.js', 'an aborted connection', /tumbrix\.js could not be fetched: there is no network/],
    ['tumbrix.js', 'a cut-short answer', /tumbrix\.js was cut short/],
    ['tumbrix.js', 'corrupt bytes', /tumbrix\.js is damaged/],
    ['tumbrix.wasm', 'missing', /tumbrix\.wasm is missing on the server/],
    ['tumbrix.wasm', 'a server error', /tumbrix\.wasm could not be fetched: the server answered 500/],
    ['tumbrix.wasm', 'an aborted connection', /tumbrix\.wasm could not be fetched: there is no network/],
    ['tumbrix.wasm', 'a cut-short answer', /tumbrix\.wasm was cut short/],
    ['tumbrix.wasm', 'corrupt bytes', /tumbrix\.wasm is damaged/],
    [kPictureName, 'a server error', /picture\.deflate could not be fetched: the server answered 500/],
    [kPictureName, 'an aborted connection', /picture\.deflate could not be fetched: there is no network/],
    [kPictureName, 'a cut-short answer', /picture\.deflate was cut short/],
    [kPictureName, 'corrupt bytes', /picture\.deflate is damaged/],
  ];
  for (const [name, how, message] of kCases) {
    test(`${name}: ${how}; Try again loads the game once it is there`, async () => {
      let failing = true;
      const server = await startServer({
        handle: async (requested, request, response) => {
          if (!failing || requested !== name) return false;
          await kFailures[how](response, request, await readFile(path.join(webFolder, name)));
          return true;
        },
      });
      const { context, page, errors } = await open(server.url, { expectFailedRequests: true });
      try {
        await page.locator('#failure').waitFor({ state: 'visible' });
        assert.match(await page.locator('#failure-text').textContent(), message);
        assert.ok(await page.locator('#try-again').isVisible());
        failing = false;
        await page.locator('#try-again').click();
        await waitForScreen(page);
        assert.ok(await page.locator('#failure').isHidden());
        assert.equal(differingPixels(await readScreen(page), shared.picture), 0);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
        await server.close();
      }
    });
  }

  const kMissingPicture = [
    ['a 404', (response) => response.writeHead(404).end()],
    ['an HTML page in its place', (response) => response.writeHead(
        200, { 'Content-Type': 'text/html; charset=utf-8' }).end('<!doctype html><p>Welcome')],
  ];
  for (const [what, answer] of kMissingPicture) {
    test(`a picture answered by ${what} is missing: the game's own message`, async () => {
      const server = await startServer({
        handle: (requested, request, response) => {
          if (requested !== kPictureName) return false;
          answer(response);
          return true;
        },
      });
      const { context, page, errors } = await open(server.url, { expectFailedRequests: true });
      try {
        await page.waitForFunction(() => window.tumbrix && window.tumbrix.status !== null);
        assert.equal(await page.locator('#console').textContent(),
                     'Critical Error:\nFile: TUMBRIX!.DAT not found.\n');
        assert.ok(await page.locator('#failure').isHidden());
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
        await server.close();
      }
    });
  }

  test('a slow picture shows that it is loading, then the game', async () => {
    let release;
    const released = new Promise((resolve) => { release = resolve; });
    const server = await startServer({
      handle: async (requested) => {
        if (requested === kPictureName) await released;
        return false;
      },
    });
    const { context, page, errors } = await open(server.url);
    try {
      await page.locator('#notice').waitFor({ state: 'visible' });
      assert.match(await page.locator('#notice').textContent(), /Loading the picture/);
      release();
      await waitForScreen(page);
      assert.ok(await page.locator('#notice').isHidden());
      assert.equal(differingPixels(await readScreen(page), shared.picture), 0);
      assert.deepEqual(errors, []);
    } finally {
      release();
      await context.close();
      await server.close();
    }
  });
});
