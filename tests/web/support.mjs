// What the browser tests and the web bench share: a static server on 127.0.0.1 for the web
// build, the system's chromium driven by Playwright, and readers of the canvas, the picture
// file format and the game's font, so that a test can say what the screen must show.
import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { deflateSync, gzipSync } from 'node:zlib';

import { chromium } from 'playwright-core';

import { encodePicture, kPngSignature, pngChunk } from './png_file.mjs';

export { encodePicture };

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '../..');
export const webFolder = process.env.TUMBRIX_WEB_FOLDER || path.join(repoRoot, 'build/web');

export const kWidth = 640;
export const kHeight = 480;
// The name the game reads its picture under.
export const kPictureFileName = 'TUMBRIX!.DAT';
export const kPalette = [
  0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.dat': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
};

// The page and its worker before the build wrote a version into them, the script that does, and
// the first screen it puts into the page (also the page's default picture).
const pageTemplate = path.join(repoRoot, 'build/web-tools/page/index.html');
const workerTemplate = path.join(repoRoot, 'build/web-tools/page/sw.js');
const stampScript = path.join(repoRoot, 'src/platform/web/stamp_folder.py');
const builtFirstScreen = path.join(repoRoot, 'build/web-tools/first-screen.png');

// Writes a folder's page and worker as the build does, for the files the folder holds now and
// under `version`: a copy of the web folder with a file changed becomes a version of its own.
// `firstScreen`, a PNG's path, gives the version another first screen and default picture.
export function stampFolder(folder, version, firstScreen = builtFirstScreen) {
  execFileSync('python3', [stampScript, folder, pageTemplate, workerTemplate, firstScreen, version]);
}

// A server's error answer as web servers give it: an HTML page that says what went wrong.
export function answerError(response, status, headers = {}) {
  const text = `${status} ${http.STATUS_CODES[status]}`;
  response.writeHead(status, { 'Content-Type': 'text/html; charset=utf-8', ...headers })
      .end(`<!doctype html>\n<title>${text}</title>\n<h1>${text}</h1>\n`);
}

// Serves the web folder; `missing` names files that answer 404 as if they were not there (as
// every file the folder lacks), and
// `handle(name, request, response)` may answer a request itself (returning true when it has);
// with `compress`, answers go gzipped to a browser that takes them so.
export async function startServer({ folder = webFolder, missing = [], handle = null,
                                    compress = false } = {}) {
  const requests = [];
  const server = http.createServer(async (request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    if (name.endsWith('/')) name += 'index.html';
    requests.push(name);
    if (handle && await handle(path.basename(name), request, response)) return;
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder) || missing.includes(path.basename(file))) {
      answerError(response, 404);
      return;
    }
    try {
      const body = await readFile(file);
      const type = kTypes[path.extname(file).toLowerCase()] || 'application/octet-stream';
      const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
      if (compress && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        headers['Content-Encoding'] = 'gzip';
        response.writeHead(200, headers).end(gzipSync(body, { level: 9 }));
        return;
      }
      response.writeHead(200, headers).end(body);
    } catch {
      answerError(response, 404);
    }
  });
  // Connections kept alive would hold close() up.
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      for (const socket of sockets) socket.destroy();
    }),
  };
}

// The system's chromium, headless; the flags keep it off the network it cannot reach.
export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.TUMBRIX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    timeout: 60000,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=document-user-activation-required',
    ],
  });
}

// What a test file shares: one browser, the web folder served (unless `serve` is false) and
// the default picture, made before the file's tests and closed after them. Its fields are set
// once the tests run.
export function browserFixture({ serve = true } = {}) {
  const shared = { browser: null, server: null, picture: null };
  before(async () => {
    if (serve) shared.server = await startServer();
    shared.browser = await launchBrowser();
    shared.picture = await defaultPicture();
  });
  after(async () => {
    await shared.browser?.close();
    await shared.server?.close();
  });
  return shared;
}

// A limit for a test that loads the page several times: above what it takes on a loaded
// machine, far below the command line's limit for a whole file.
export const kLongTestMs = 240000;

// A page of the game in a context of its own, made with every option given (viewport, device
// scale factor, touch, mobile); every console error and uncaught exception is kept in `errors`,
// but for console lines that `ignoredErrors` matches. `beforeVisit(page)` runs before the page
// is opened.
export async function openGame(browser, url, { initScript = null, ignoredErrors = null,
                                               beforeVisit = null, ...options } = {}) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, ...options });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() !== 'error') return;
    if (ignoredErrors && ignoredErrors.test(message.text())) return;
    errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  if (beforeVisit) await beforeVisit(page);
  await page.goto(url);
  return { context, page, errors };
}

export async function waitForScreen(page) {
  await page.waitForFunction(() => window.tumbrix && window.tumbrix.presents > 0, null,
                             { timeout: 20000 });
}

// The canvas as 640 x 480 colour indices (-1 where a pixel is no palette colour). The canvas
// holds the screen at a whole factor: each game pixel is read at the middle of its square.
export async function readScreen(page) {
  const text = await page.evaluate((palette) => {
    const canvas = document.getElementById('screen');
    const factor = canvas.width / 640;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const byColour = new Map(palette.map((rgb, index) => [rgb, index]));
    const codes = new Uint8Array(640 * 480);
    const middle = Math.floor(factor / 2);
    for (let i = 0; i < codes.length; ++i) {
      const at = 4 * (((i / 640 | 0) * factor + middle) * canvas.width + (i % 640) * factor + middle);
      const rgb = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
      codes[i] = byColour.has(rgb) ? 65 + byColour.get(rgb) : 64;
    }
    return new TextDecoder().decode(codes);
  }, kPalette);
  const indices = new Int8Array(kWidth * kHeight);
  for (let i = 0; i < indices.length; ++i) indices[i] = text.charCodeAt(i) - 65;
  return indices;
}

// The picture file as the game shows it: four planes of 80 bytes a row, the first 400 rows of
// each in blocks 1 to 4, their last 100 rows one after another in block 5. What a short file
// leaves out stays 0; a longer file is read no further than the picture.
export function decodePicture(bytes) {
  const planes = [new Uint8Array(40000), new Uint8Array(40000), new Uint8Array(40000),
                  new Uint8Array(40000)];
  for (let plane = 0; plane < 4; ++plane) {
    planes[plane].set(bytes.subarray(32000 * plane, 32000 * (plane + 1)));
    planes[plane].set(bytes.subarray(128000 + 8000 * plane, 128000 + 8000 * (plane + 1)), 32000);
  }
  const indices = new Int8Array(kWidth * kHeight);
  for (let i = 0; i < indices.length; ++i) {
    const bit = 7 - (i % 8);
    let colour = 0;
    for (let plane = 0; plane < 4; ++plane)
      colour |= ((planes[plane][i >> 3] >> bit) & 1) << plane;
    indices[i] = colour;
  }
  return indices;
}

// The default picture, as the native tools drew it beside the web build.
export const defaultPictureFile = path.join(repoRoot, 'build/web-tools', kPictureFileName);

export async function defaultPicture() {
  return decodePicture(new Uint8Array(await readFile(defaultPictureFile)));
}

// Pixels of the rectangle (inclusive) where two screens differ.
export function differingPixels(a, b, [x1, y1, x2, y2] = [0, 0, kWidth - 1, kHeight - 1]) {
  let count = 0;
  for (let y = y1; y <= y2; ++y)
    for (let x = x1; x <= x2; ++x)
      if (a[y * kWidth + x] !== b[y * kWidth + x]) ++count;
  return count;
}

// The game's font: glyphs 32 to 126, 16 rows of 8 pixels, from the committed table.
let fontRows = null;
async function font() {
  if (!fontRows) {
    const text = await readFile(path.join(repoRoot, 'src/platform/font_8x16.inc'), 'utf8');
    const body = text.split('\n').filter((line) => !line.startsWith('//')).join('\n');
    fontRows = (body.match(/0x[0-9A-Fa-f]{2}/g) || []).map((hex) => parseInt(hex, 16));
  }
  return fontRows;
}

// Whether the text cells from (row, column), both from 1, show `text` in colour 15 on 0.
export async function showsText(screen, row, column, text) {
  const rows = await font();
  for (let c = 0; c < text.length; ++c) {
    const glyph = text.charCodeAt(c) - 32;
    for (let y = 0; y < 16; ++y) {
      for (let x = 0; x < 8; ++x) {
        const lit = (rows[glyph * 16 + y] >> (7 - x)) & 1;
        const pixel = screen[((row - 1) * 16 + y) * kWidth + (column - 1 + c) * 8 + x];
        if (pixel !== (lit ? 15 : 0)) return false;
      }
    }
  }
  return true;
}

// The rectangle of a pit, 1 to 6 the upper row, 8 to 13 the lower row.
export function pitBox(position) {
  const column = position % 7;
  const row = Math.floor(position / 7);
  return [70 * column + 51, 120 * row + 82, 70 * column + 100, 120 * row + 161];
}

// Where a screen pixel is on the page.
export async function pagePoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  return {
    x: box.x + (x + 0.5) * box.width / kWidth,
    y: box.y + (y + 0.5) * box.height / kHeight,
  };
}

export async function pressAt(page, x, y, button = 'left') {
  const point = await pagePoint(page, x, y);
  await page.mouse.click(point.x, point.y, { button });
}

// Presses at (x, y) and returns once the game has read the press: it has gone back to waiting
// since the press came. Two presses read in one pass count as one, at the last one's place; a
// press that must be judged on its own is made with this.
export async function pressAndWaitRead(page, x, y, button = 'left') {
  await page.evaluate(() => {
    const game = window.tumbrix;
    // Each run of the game hands the page its wait afresh.
    if (!game.wait.counted) {
      const wait = game.wait;
      game.wait = Object.assign((milliseconds) => {
        ++game.waitsSincePress;
        return wait(milliseconds);
      }, { counted: true });
    }
    if (game.waitsSincePress === undefined) {
      // Before the game's own listener on the canvas.
      window.addEventListener('mousedown', () => { game.waitsSincePress = 0; }, true);
    }
    game.waitsSincePress = null;
  });
  await pressAt(page, x, y, button);
  await page.waitForFunction(() => window.tumbrix.waitsSincePress > 0, null, { timeout: 20000 });
}

// Polls the canvas until `check(screen)` holds; returns that screen.
export async function waitForScreenWhere(page, check, { timeout = 15000, what = 'screen' } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const screen = await readScreen(page);
    if (await check(screen)) return screen;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The screen once it has stopped changing for `quiet` milliseconds.
export async function settledScreen(page, quiet = 400) {
  let last = await readScreen(page);
  let since = Date.now();
  for (const deadline = Date.now() + 20000; Date.now() < deadline;) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    const screen = await readScreen(page);
    if (differingPixels(screen, last) > 0) {
      last = screen;
      since = Date.now();
    } else if (Date.now() - since >= quiet) {
      return screen;
    }
  }
  throw new Error('the screen did not settle');
}

// A PNG of `width` x `height`: `rgb(i)` gives pixel i's colour, `alpha(i)` its opacity (with
// alpha the PNG holds RGBA, without it RGB); with `palette` it holds indices into it, of `bits`
// bits (8 or 4), and `index(i)` gives pixel i's.
export function makePng({ width, height, rgb, alpha = null, palette = null, index = null,
                          bits = 8 }) {
  const channels = palette ? 1 : alpha ? 4 : 3;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = palette ? bits : 8;
  header[9] = palette ? 3 : alpha ? 6 : 2;
  const rowBytes = palette ? Math.ceil(width * bits / 8) : width * channels;
  const rows = Buffer.alloc(height * (1 + rowBytes));
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = y * width + x;
      if (palette) {
        const bit = x * bits;
        rows[y * (1 + rowBytes) + 1 + (bit >> 3)] |= index(i) << (8 - bits - (bit & 7));
        continue;
      }
      const at = y * (1 + rowBytes) + 1 + x * channels;
      const colour = rgb(i);
      rows[at] = colour >> 16;
      rows[at + 1] = (colour >> 8) & 0xFF;
      rows[at + 2] = colour & 0xFF;
      if (alpha) rows[at + 3] = alpha(i);
    }
  }
  const parts = [kPngSignature, pngChunk('IHDR', header)];
  if (palette) {
    parts.push(pngChunk('PLTE', Buffer.from(palette.flatMap(
        (colour) => [colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF]))));
  }
  parts.push(pngChunk('IDAT', deflateSync(rows)), pngChunk('IEND', Buffer.alloc(0)));
  return Buffer.concat(parts);
}

// Drops files on the page as a player drags them there.
export function dropFiles(page, files) {
  return page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const { name, bytes } of list)
      transfer.items.add(new File([new Uint8Array(bytes)], name));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
  }, files.map(({ name, bytes }) => ({ name, bytes: Array.from(bytes) })));
}

// The game server of the test command's debug build (or the one TUMBRIX_SERVER_PROGRAM names),
// serving the web folder on a port of its own: its page's address, what it has logged so far,
// and its end.
export async function startGameServer() {
  const program = process.env.TUMBRIX_SERVER_PROGRAM ||
    path.join(repoRoot, 'build/test/src/server/tumbrix-server');
  if (!existsSync(program)) throw new Error(`no game server at ${program}`);
  const server = spawn(program, ['--port=0', `--web-folder=${webFolder}`],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  server.stderr.on('data', (chunk) => { log += chunk; });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const serving = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (serving) resolve(serving[1]);
    });
    server.on('exit', () => reject(new Error(`the server ended: ${out}${log}`)));
  });
  return { url, log: () => log, close: () => server.kill('SIGTERM') };
}
