// The page as an app: after one visit it plays with no network; a new version put on the
// server replaces the cached one whole on the next visit, keeping the player's own picture;
// every way loading can fail is explained in the page, with no error of the page's own.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { before, describe, test } from 'node:test';

import {
  answerError, browserFixture, differingPixels, encodePicture, kLongTestMs, kPalette, makePng,
  openGame, readScreen, stampFolder, startServer, waitForScreen, waitForScreenWhere, webFolder,
} from './support.mjs';

// Reloaded, the page shows the game's first screen with that picture.
async function reloadShows(page, picture) {
  await page.reload();
  await waitForScreen(page);
  assert.equal(differingPixels(await readScreen(page), picture), 0);
}

const shared = browserFixture({ serve: false });

// The browser's own report of a request that failed is expected where a test makes it fail;
// anything else logged is the page's fault.
const kBrowserNetworkLine = /^Failed to load resource/;

function open(url, { expectFailedRequests = false, beforeVisit = null } = {}) {
  return openGame(shared.browser, url, {
    ignoredErrors: expectFailedRequests ? kBrowserNetworkLine : null, beforeVisit,
  });
}

// Polls the page until `check` (run in the page, perhaps async) holds.
async function until(page, check, what, argument = null) {
  for (const deadline = Date.now() + 20000; !(await page.evaluate(check, argument));) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Once the service worker has the whole folder and controls the page (`count` caches in all,
// with other copies of the game on the site).
function untilCached(page, count = 1) {
  return until(page, async (n) => navigator.serviceWorker.controller !== null &&
                                  (await caches.keys()).length === n, 'the folder cached', count);
}

// Once the cache `name` holds `count` files: the worker writes them one by one.
function untilWhole(page, name, count) {
  return until(page, async ([cacheName, files]) => await caches.has(cacheName) &&
      (await (await caches.open(cacheName)).keys()).length === files,
               'the version kept whole', [name, count]);
}

// Once the worker has no install under way (a failed one leaves no worker at all).
function untilNoInstall(page) {
  return until(page, async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return !registration || (!registration.installing && !registration.waiting);
  }, 'the worker\'s install over');
}

// Every cache's entries as the SHA-256 of their bodies, by file ('./' for the page).
function cacheContents(page) {
  return page.evaluate(async () => {
    const hex = async (bytes) => Array.from(
        new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
        (byte) => byte.toString(16).padStart(2, '0')).join('');
    const contents = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      contents[name] = {};
      for (const request of await cache.keys()) {
        const url = new URL(request.url);
        const file = url.pathname.slice(url.pathname.lastIndexOf('/') + 1) || './';
        const body = await (await cache.match(request)).arrayBuffer();
        contents[name][file + url.search] = await hex(body);
      }
    }
    return contents;
  });
}

// What a version's cache must hold: every file of the folder as it lies, by the names the
// worker asks for.
async function folderContents(folder, version) {
  const contents = {};
  for (const name of ['index.html', 'tumbrix.js', 'tumbrix.wasm', 'manifest.webmanifest', 'tumbrix.png', 'icon-192.png', 'icon-512.png',
                      'icon-maskable.png']) {
    const key = name === 'index.html' ? './' : ['tumbrix.js', 'tumbrix.wasm']
        .includes(name) ? `${name}?v=${version}` : name;
    const bytes = await readFile(path.join(folder, name));
    contents[key] = createHash('sha256').update(bytes).digest('hex');
  }
  return contents;
}

// The module name of this build's first import: another build's imports come from the same.
async function importModuleName() {
  const wasm = await readFile(path.join(webFolder, 'tumbrix.wasm'));
  let at = 8;
  const leb = () => {
    let value = 0;
    for (let shift = 0; ; shift += 7) {
      const byte = wasm[at++];
      value |= (byte & 0x7F) << shift;
      if (!(byte & 0x80)) return value;
    }
  };
  for (;;) {
    const id = wasm[at++];
    const size = leb();
    if (id === 2) {
      leb();  // the count of imports
      const length = leb();
      return wasm.subarray(at, at + length);
    }
    at += size;
  }
}

// A module of another build: its one import, a function, is nothing this build's script
// provides.
let moduleOfAnotherBuild;
before(async () => {
  const module = await importModuleName();
  const field = Buffer.from('tumbrix_gone', 'latin1');
  const imports = Buffer.concat([Buffer.from([0x01, module.length]), module,
                                 Buffer.from([field.length]), field, Buffer.from([0x00, 0x00])]);
  const bytes = Buffer.concat([
    Buffer.from([0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00]),  // magic, version 1
    Buffer.from([0x01, 0x04, 0x01, 0x60, 0x00, 0x00]),  // one type: () -> ()
    Buffer.from([0x02, imports.length]), imports,
  ]);
  moduleOfAnotherBuild = () => bytes;
});

// A new version in `folder`: another first screen and default picture, another version name
// everywhere.
async function deployNewVersion(folder, version) {
  const picture = Int8Array.from({ length: 640 * 480 }, (_, i) => ((i % 640) >> 5) & 15);
  const firstScreen = path.join(folder, '..', `${path.basename(folder)}-first-screen.png`);
  await writeFile(firstScreen, makePng({ width: 640, height: 480, palette: kPalette, bits: 4,
                                         index: (i) => picture[i] }));
  stampFolder(folder, version, firstScreen);
  await rm(firstScreen);
  return picture;
}

const cachedVersions = (page) => page.evaluate(async () => (await caches.keys()).sort());

// A copy of the web folder that a test may change as a new version would.
async function copyOfFolder() {
  const folder = await mkdtemp(path.join(os.tmpdir(), 'tumbrix-web-'));
  await cp(webFolder, folder, { recursive: true });
  return folder;
}

describe('offline', () => {
  test('after one visit a reload plays with no network, and Play again too',
       { timeout: kLongTestMs }, async () => {
    const server = await startServer();
    const { context, page, errors } = await open(server.url);
    // Ends the game and starts a new one: a new game draws its screen afresh.
    const playAgain = async () => {
      await page.keyboard.press('Escape');
      await page.locator('#play-again').waitFor({ state: 'visible' });
      const presents = await page.evaluate(() => window.tumbrix.presents);
      await page.locator('#play-again').click();
      await page.waitForFunction((before) => window.tumbrix.presents > before, presents);
      await waitForScreenWhere(page, (screen) => differingPixels(screen, shared.picture) === 0,
                               { what: 'the picture after Play again' });
    };
    try {
      await waitForScreen(page);
      await untilCached(page);
      // Online, Play again asks the server for nothing: the game starts from what it holds.
      const asked = server.requests.length;
      await playAgain();
      assert.deepEqual(server.requests.slice(asked), []);
      await context.setOffline(true);
      await reloadShows(page, shared.picture);
      await playAgain();
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      await server.close();
    }
  });

  test('a new version replaces the cached one whole on the next visit; the player\'s picture stays',
       { timeout: kLongTestMs }, async () => {
    const folder = await copyOfFolder();
    const server = await startServer({ folder });
    const { context, page, errors } = await open(server.url);
    try {
      await waitForScreen(page);
      await untilCached(page);
      // The player's own picture, chosen in the old version.
      const own = Int8Array.from({ length: 640 * 480 }, (_, i) => (i >> 6) & 15);
      await page.locator('#picture').setInputFiles({
        name: 'mine.png', mimeType: 'image/png',
        buffer: makePng({ width: 640, height: 480, palette: kPalette, index: (i) => own[i] }),
      });
      await waitForScreenWhere(page, (screen) => differingPixels(screen, own) === 0,
                               { what: 'the player\'s picture' });

      const newDefault = await deployNewVersion(folder, 'new-version');

      await page.reload();
      await waitForScreen(page);
      // This very visit is of the new version.
      assert.match(await page.evaluate(() => performance.getEntriesByType('resource')
                                                  .map((entry) => entry.name)
                                                  .find((name) => name.includes('tumbrix.js'))),
                   /\?v=new-version$/);
      assert.equal(differingPixels(await readScreen(page), own), 0, 'the player\'s picture');
      await until(page, async () => {
        const keys = await caches.keys();
        return keys.length === 1 && keys[0].endsWith(' new-version');
      }, 'the new version cached, the old one gone');
      // Everything the new cache holds is of the new version: every file as the folder holds
      // it now.
      const [name] = await cachedVersions(page);
      const expected = await folderContents(folder, 'new-version');
      await untilWhole(page, name, Object.keys(expected).length);
      assert.deepEqual((await cacheContents(page))[name], expected);

      // Offline, the new version plays, with the player's picture and the new default one.
      await context.setOffline(true);
      await reloadShows(page, own);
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

describe('deploys: a player always ends on a whole version', () => {
  for (const status of [404, 503]) {
    test(`after one visit, a server answering the page with ${status} starts the cached game`,
         { timeout: kLongTestMs }, async () => {
      let failing = false;
      let failed = 0;  // pages answered with the error
      const server = await startServer({
        handle: (requested, request, response) => {
          if (!failing || requested !== 'index.html') return false;
          answerError(response, status);
          ++failed;
          return true;
        },
      });
      const { context, page, errors } = await open(server.url, { expectFailedRequests: true });
      try {
        await waitForScreen(page);
        await untilCached(page);
        failing = true;
        const asked = server.requests.length;
        await reloadShows(page, shared.picture);
        assert.ok(await page.locator('#failure').isHidden());
        // The page was asked for, and answered with the error: the game is the cached one's.
        assert.ok(server.requests.slice(asked).includes('/index.html'), server.requests);
        assert.ok(failed > 0, 'no page answered with the error');
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
        await server.close();
      }
    });
  }

  test('two copies on one site keep their own caches: each plays offline',
       { timeout: kLongTestMs }, async () => {
    const site = await mkdtemp(path.join(os.tmpdir(), 'tumbrix-site-'));
    await cp(webFolder, path.join(site, 'stable'), { recursive: true });
    await cp(webFolder, path.join(site, 'beta'), { recursive: true });
    const betaPicture = await deployNewVersion(path.join(site, 'beta'), 'beta');
    const server = await startServer({ folder: site });
    const { context, page: stable, errors } = await open(`${server.url}stable/`);
    const beta = await context.newPage();
    try {
      await waitForScreen(stable);
      await untilCached(stable);
      await beta.goto(`${server.url}beta/`);
      await waitForScreen(beta);
      await untilCached(beta, 2);
      await context.setOffline(true);
      for (const [page, picture] of [[stable, shared.picture], [beta, betaPicture]]) {
        await page.reload();
        await waitForScreen(page);
        assert.equal(differingPixels(await readScreen(page), picture), 0, page.url());
      }
      assert.equal((await cachedVersions(stable)).length, 2);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      await server.close();
      await rm(site, { recursive: true, force: true });
    }
  });

  test('two versions deployed seconds apart leave no cache that mixes them',
       { timeout: kLongTestMs }, async () => {
    const folder = await copyOfFolder();
    // The worker's own request for the page waits until the next version is up.
    let held;
    const heldArrived = new Promise((resolve) => { held = resolve; });
    let release;
    const released = new Promise((resolve) => { release = resolve; });
    const server = await startServer({
      folder,
      handle: async (requested, request) => {
        if (requested === 'index.html' && request.headers['sec-fetch-mode'] !== 'navigate') {
          held();
          await released;
        }
        return false;
      },
    });
    const { context, page, errors } = await open(server.url);
    try {
      await waitForScreen(page);
      await heldArrived;
      const second = await deployNewVersion(folder, 'second');
      release();
      await untilNoInstall(page);
      assert.deepEqual(await cachedVersions(page), [],
                       'the first version kept with the second\'s page');

      await page.reload();
      await waitForScreen(page);
      await untilCached(page);
      const [name] = await cachedVersions(page);
      assert.ok(name.endsWith(' second'), name);
      assert.deepEqual((await cacheContents(page))[name], await folderContents(folder, 'second'));
      await context.setOffline(true);
      await reloadShows(page, second);
      assert.deepEqual(errors, []);
    } finally {
      release();
      await context.close();
      await server.close();
      await rm(folder, { recursive: true, force: true });
    }
  });

  test('script and module from two builds: the page says so and keeps nothing; once the ' +
       'server is whole, Try again and every reload play',
       { timeout: kLongTestMs }, async () => {
    let mixed = true;
    const server = await startServer({
      handle: (requested, request, response) => {
        if (!mixed || requested !== 'tumbrix.wasm') return false;
        response.writeHead(200, { 'Content-Type': 'application/wasm', 'Cache-Control': 'no-store' })
            .end(moduleOfAnotherBuild());
        return true;
      },
    });
    const { context, page, errors } = await open(server.url);
    try {
      await page.locator('#failure').waitFor({ state: 'visible' });
      assert.match(await page.locator('#failure-text').textContent(),
                   /tumbrix\.wasm on the server is not the one this page was built with/);
      await untilNoInstall(page);
      assert.deepEqual(await cachedVersions(page), []);
      mixed = false;
      await page.locator('#try-again').click();
      await waitForScreen(page);
      assert.equal(differingPixels(await readScreen(page), shared.picture), 0);
      await untilCached(page);
      for (let reload = 0; reload < 2; ++reload) {
        await reloadShows(page, shared.picture);
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      await server.close();
    }
  });

  test('a module that does not link to its script (no digest to tell) is a failure with Try ' +
       'again, not a black page', async () => {
    const folder = await copyOfFolder();
    await writeFile(path.join(folder, 'tumbrix.wasm'), moduleOfAnotherBuild());
    stampFolder(folder, 'unlinkable');
    const server = await startServer({ folder });
    const { context, page, errors } = await open(server.url);
    try {
      await page.locator('#failure').waitFor({ state: 'visible' });
      assert.match(await page.locator('#failure-text').textContent(),
                   /tumbrix\.wasm does not fit tumbrix\.js \(LinkError/);
      assert.ok(await page.locator('#try-again').isVisible());
      assert.ok(await page.locator('#screen').isHidden());
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      await server.close();
      await rm(folder, { recursive: true, force: true });
    }
  });

  test('a stand-in page for the module is never kept: once the module is back, the next ' +
       'reload plays, also offline', { timeout: kLongTestMs }, async () => {
    let standIn = true;
    const server = await startServer({
      handle: (requested, request, response) => {
        if (!standIn || requested !== 'tumbrix.wasm') return false;
        response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' })
            .end('<!doctype html><p>Not here');
        return true;
      },
    });
    const { context, page, errors } = await open(server.url);
    try {
      await page.locator('#failure').waitFor({ state: 'visible' });
      assert.match(await page.locator('#failure-text').textContent(),
                   /tumbrix\.wasm is missing on the server/);
      await untilNoInstall(page);
      assert.deepEqual(await cachedVersions(page), []);
      standIn = false;
      await reloadShows(page, shared.picture);
      await untilCached(page);
      await context.setOffline(true);
      await reloadShows(page, shared.picture);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      await server.close();
    }
  });

  test('a cached version that fails to start is dropped and the network tried once: online it ' +
       'plays and is kept again; offline the page says why, with Try again',
       { timeout: kLongTestMs }, async () => {
    const server = await startServer();
    const { context, page, errors } = await open(server.url, { expectFailedRequests: true });
    const spoilCache = () => page.evaluate(async (bytes) => {
      const [name] = await caches.keys();
      const cache = await caches.open(name);
      const key = (await cache.keys()).find((request) => request.url.includes('tumbrix.wasm'));
      await cache.put(key, new Response(new Uint8Array(bytes),
                                        { headers: { 'Content-Type': 'application/wasm' } }));
    }, Array.from(moduleOfAnotherBuild()));
    try {
      await waitForScreen(page);
      await untilCached(page);
      const [name] = await cachedVersions(page);
      const kept = (await cacheContents(page))[name];

      await spoilCache();
      const asked = server.requests.length;
      await reloadShows(page, shared.picture);
      assert.ok(server.requests.slice(asked).includes('/tumbrix.wasm'),
                'the module from the server');
      await until(page, async (cacheName) => (await caches.keys()).includes(cacheName),
                  'the version kept again', name);
      await untilWhole(page, name, Object.keys(kept).length);
      assert.deepEqual((await cacheContents(page))[name], kept);

      await spoilCache();
      await context.setOffline(true);
      await page.reload();
      await page.locator('#failure').waitFor({ state: 'visible' });
      assert.match(await page.locator('#failure-text').textContent(),
                   /tumbrix\.(js|wasm) could not be fetched: there is no network/);
      await context.setOffline(false);
      await page.locator('#try-again').click();
      await waitForScreen(page);
      assert.equal(differingPixels(await readScreen(page), shared.picture), 0);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      await server.close();
    }
  });

  test('a cache left half filled is made whole again by the next visit, and plays offline',
       { timeout: kLongTestMs }, async () => {
    const server = await startServer();
    const { context, page, errors } = await open(server.url);
    try {
      await waitForScreen(page);
      await untilCached(page);
      const [name] = await cachedVersions(page);
      const kept = (await cacheContents(page))[name];
      // As a browser that let some entries go: the module and an icon.
      await page.evaluate(async (cacheName) => {
        const cache = await caches.open(cacheName);
        for (const request of await cache.keys())
          if (/tumbrix\.wasm|icon-512/.test(request.url)) await cache.delete(request);
      }, name);
      assert.equal(Object.keys((await cacheContents(page))[name]).length,
                   Object.keys(kept).length - 2);
      await page.reload();
      await waitForScreen(page);
      await untilWhole(page, name, Object.keys(kept).length);
      assert.deepEqual((await cacheContents(page))[name], kept);
      await context.setOffline(true);
      await reloadShows(page, shared.picture);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      await server.close();
    }
  });

  test('a tab left open across an update still has its default picture offline, with no ' +
       'cache of its version left',
       { timeout: kLongTestMs }, async () => {
    const folder = await copyOfFolder();
    const server = await startServer({ folder });
    const { context, page, errors } = await open(server.url, { expectFailedRequests: true });
    try {
      await waitForScreen(page);
      await untilCached(page);
      const own = Int8Array.from({ length: 640 * 480 }, (_, i) => (i >> 6) & 15);
      await page.locator('#picture').setInputFiles({
        name: 'mine.dat', mimeType: 'application/octet-stream',
        buffer: Buffer.from(encodePicture(own)),
      });
      await waitForScreenWhere(page, (screen) => differingPixels(screen, own) === 0,
                               { what: 'the player\'s picture' });

      // The update, seen by another tab; this one stays on the old version.
      await deployNewVersion(folder, 'new-version');
      const other = await context.newPage();
      await other.goto(server.url);
      await waitForScreen(other);
      await until(other, async () => {
        const keys = await caches.keys();
        return keys.length === 1 && keys[0].endsWith(' new-version');
      }, 'the new version cached, the old one gone');
      await other.close();

      await context.setOffline(true);
      await page.locator('#default-picture').click();
      // The page carries its default picture: the old tab plays its own version's.
      await waitForScreenWhere(page, (screen) => differingPixels(screen, shared.picture) === 0,
                               { what: 'the old version\'s default picture in the old tab' });
      assert.ok(await page.locator('#failure').isHidden());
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
  missing: (response) => answerError(response, 404),
  'a server error': (response) => answerError(response, 500),
  'a server that is down': (response) => answerError(response, 503, { 'Retry-After': '120' }),
  'an aborted connection': (response, request) => request.socket.destroy(),
  // Broken off once the browser has the answer's headers: the file has begun to arrive.
  'a cut-short answer': async (response, request, bytes, headersArrived) => {
    response.writeHead(200, { 'Content-Length': bytes.length, 'Cache-Control': 'no-store' });
    response.write(bytes.subarray(0, bytes.length >> 1));
    await headersArrived;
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
    ['tumbrix.js', 'a server error',
     /tumbrix\.js could not be fetched: the server answered 500 Internal Server Error\./],
    ['tumbrix.js', 'a server that is down',
     /tumbrix\.js could not be fetched: the server answered 503 Service Unavailable\./],
    ['tumbrix.js', 'an aborted connection', /tumbrix\.js could not be fetched: there is no network/],
    ['tumbrix.js', 'a cut-short answer', /tumbrix\.js was cut short/],
    ['tumbrix.js', 'corrupt bytes', /tumbrix\.js is damaged/],
    ['tumbrix.wasm', 'missing', /tumbrix\.wasm is missing on the server/],
    ['tumbrix.wasm', 'a server error',
     /tumbrix\.wasm could not be fetched: the server answered 500 Internal Server Error\./],
    ['tumbrix.wasm', 'a server that is down',
     /tumbrix\.wasm could not be fetched: the server answered 503 Service Unavailable\./],
    ['tumbrix.wasm', 'an aborted connection', /tumbrix\.wasm could not be fetched: there is no network/],
    ['tumbrix.wasm', 'a cut-short answer', /tumbrix\.wasm was cut short/],
    ['tumbrix.wasm', 'corrupt bytes', /tumbrix\.wasm is damaged/],
  ];
  for (const [name, how, message] of kCases) {
    test(`${name}: ${how}; Try again loads the game once it is there`, async () => {
      let failing = true;
      let headersArrived;
      const arrived = new Promise((resolve) => { headersArrived = resolve; });
      const server = await startServer({
        handle: async (requested, request, response) => {
          if (!failing || requested !== name) return false;
          await kFailures[how](response, request, await readFile(path.join(webFolder, name)),
                               arrived);
          return true;
        },
      });
      const { context, page, errors } = await open(server.url, {
        expectFailedRequests: true,
        beforeVisit: (page) => page.on('response', (response) => {
          if (new URL(response.url()).pathname.endsWith(`/${name}`)) headersArrived();
        }),
      });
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

  test('a slow module shows that the game is loading, then the game', async () => {
    let release;
    const released = new Promise((resolve) => { release = resolve; });
    const server = await startServer({
      handle: async (requested) => {
        if (requested === 'tumbrix.wasm') await released;
        return false;
      },
    });
    const { context, page, errors } = await open(server.url);
    try {
      await page.locator('#notice').waitFor({ state: 'visible' });
      assert.match(await page.locator('#notice').textContent(), /Loading the game/);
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
