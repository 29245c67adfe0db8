// The web build in the system's chromium: the page shows the game, the game plays from the
// pointer and the keyboard, sounds as its synthesiser renders, and takes the player's picture.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { afterEach, describe, test } from 'node:test';
import { deflateSync, inflateSync } from 'node:zlib';

import { pngChunk } from './png_file.mjs';

import {
  browserFixture, differingPixels, kHeight, kLongTestMs, kWidth, openGame, pagePoint, pitBox,
  pressAndWaitRead, pressAt, readScreen, settledScreen, showsText, startServer, waitForScreen, waitForScreenWhere,
  webFolder,
} from './support.mjs';

// The first screen's rows as its PNG holds them: a filter byte, then two pixels a byte.
const kRowBytes = 1 + kWidth / 2;

// The PNG in base64 with its one IDAT chunk (whole, from its length to its CRC) replaced by what
// `change(data, chunk)` makes of it.
function withImageData(base64, change) {
  const png = Buffer.from(base64, 'base64');
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const end = at + 12 + length;
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') {
      const chunk = change(png.subarray(at + 8, end - 4), Buffer.from(png.subarray(at, end)));
      return Buffer.concat([png.subarray(0, at), chunk, png.subarray(end)]).toString('base64');
    }
    at = end;
  }
  throw new Error('the first screen has no image data');
}

const kLowerPits = [8, 9, 10, 11, 12, 13];
const kUpperPits = [1, 2, 3, 4, 5, 6];
// Where a store's stones go: the left store, and the right one 500 pixels further.
const kStores = [[41, 81, 100, 280], [541, 81, 600, 280]];
// The count field at text row 3, column 61; its switch is the plate at the lower right.
const kCountField = [480, 32, 495, 47];
const kCountSwitch = [490, 350];
const kSoundBox = [180, 320, 195, 335];
const kComputerOpponentBox = [180, 380, 195, 395];
const kOptionBoxColumn = [180, 320, 195, 415];

const shared = browserFixture();
let open = [];

// Each test has a page of its own; none may log an error unless the test expects it.
async function newGame({ url = shared.server.url, ...options } = {}) {
  const game = await openGame(shared.browser, url, options);
  open.push(game);
  return game;
}

// Every page is closed before any is judged, so that one test's errors never leave pages open
// for the next.
afterEach(async () => {
  const games = open;
  open = [];
  await Promise.all(games.map((game) => game.context.close()));
  const unexpected = games.flatMap((game) => game.errors.filter(
      (error) => !(game.expectedErrors || []).some((re) => re.test(error))));
  assert.deepEqual(unexpected, [], 'the page logged errors');
});

function center([x1, y1, x2, y2]) {
  return [Math.floor((x1 + x2) / 2), Math.floor((y1 + y2) / 2)];
}

async function deal(page) {
  await page.keyboard.press('Space');
  return waitForScreenWhere(
      page,
      (screen) => [...kUpperPits, ...kLowerPits].every(
          (pit) => differingPixels(screen, shared.picture, pitBox(pit)) > 100),
      { what: 'stones in all twelve pits' });
}

describe('the page', () => {
  test('after loading, the canvas equals the picture file pixel for pixel', async () => {
    const { page } = await newGame();
    await waitForScreen(page);
    assert.equal(differingPixels(await readScreen(page), shared.picture), 0);
  });

  test('presses land on the same screen pixels at every scale', { timeout: kLongTestMs },
       async () => {
    const cases = [
      { viewport: { width: 1400, height: 1100 }, deviceScaleFactor: 1 },  // 2 x 2 a pixel
      { viewport: { width: 1000, height: 800 }, deviceScaleFactor: 2 },  // 3 x 3 device pixels
      { viewport: { width: 1000, height: 700 }, deviceScaleFactor: 1.5 },
    ];
    for (const options of cases) {
      const { page } = await newGame(options);
      await waitForScreen(page);
      const before = await readScreen(page);
      // The sound box's lower right pixel: one pixel further and the press would miss it.
      await pressAt(page, kSoundBox[2], kSoundBox[3]);
      const toggled = await waitForScreenWhere(
          page, (screen) => differingPixels(screen, before, kSoundBox) > 0,
          { what: `the sound box toggled at ${JSON.stringify(options)}` });
      await settledScreen(page);
      // Just below it, in the gap between two boxes: nothing. A press that acts follows once
      // the game has read this one, and presses are taken in order: once the box is back, a
      // miss that acted would show.
      await pressAndWaitRead(page, kSoundBox[0], kSoundBox[3] + 1);
      await pressAt(page, kSoundBox[2], kSoundBox[3]);
      await waitForScreenWhere(page, (screen) => differingPixels(screen, toggled, kSoundBox) > 0,
                               { what: `the sound box back at ${JSON.stringify(options)}` });
      assert.equal(differingPixels(await settledScreen(page), before), 0,
                   `a press in the gap at ${JSON.stringify(options)}`);
    }
  });

  test('the canvas follows a resize of the page', async () => {
    const { page } = await newGame({ viewport: { width: 800, height: 600 } });
    await waitForScreen(page);
    await page.setViewportSize({ width: 1500, height: 900 });
    await page.waitForFunction(
        () => document.getElementById('screen').getBoundingClientRect().height === 900);
    const box = await page.locator('#screen').boundingBox();
    const bar = await page.locator('#bar').boundingBox();
    // The bar moves to the side, where it takes less from the game: down the whole page, as
    // wide as the room left of the game, which stands on black to its right.
    assert.equal(bar.height, 900);
    assert.ok(Math.abs(bar.x + bar.width - box.x) <= 1,
              `bar ${JSON.stringify(bar)}, game at ${box.x}`);
    assert.ok(box.x + box.width <= 1500, `right edge ${box.x + box.width}`);
  });

  test('Alt+Enter and the button toggle full screen; the space bar stays the game\'s', async () => {
    const { page } = await newGame({ viewport: { width: 800, height: 600 } });
    await waitForScreen(page);
    const fullScreen = () => page.evaluate(() => document.fullscreenElement !== null);
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    // No bar in full screen: the game takes the whole screen.
    await page.waitForFunction(() => {
      const box = document.getElementById('screen').getBoundingClientRect();
      return box.top === 0 && box.height === 600;
    });
    await page.keyboard.press('Alt+Enter');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await page.click('#full-screen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await deal(page);
    assert.equal(await fullScreen(), true, 'the space bar pressed the button');
  });

  // The page's first screen, which is also the default picture, as a damaged copy holds it
  // (in base64): cut or spoilt on the way, or a build's stream that is whole but of another
  // size, every chunk's CRC right.
  const kDamagedPictures = [
    ['cut short', (png) => png.slice(0, png.length >> 1)],
    ['with bytes spoilt', (png) => png.slice(0, png.length >> 1) + 'AAAA' +
                                   png.slice((png.length >> 1) + 4)],
    // Only the checksums tell: the chunk's CRC, and the stream's own at its end.
    ['with its image data\'s last byte spoilt', (png) => withImageData(png, (data, chunk) => {
      chunk[chunk.length - 5] ^= 0x01;
      return chunk;
    })],
    ['with a whole stream of half its rows', (png) => withImageData(png, (data) => pngChunk(
        'IDAT', deflateSync(inflateSync(data).subarray(0, (kRowBytes * kHeight) >> 1))))],
    ['with a whole stream of a row too many', (png) => withImageData(png, (data) => pngChunk(
        'IDAT', deflateSync(Buffer.concat([inflateSync(data), Buffer.alloc(kRowBytes)]))))],
  ];
  // The browser's inflater checks the data by zlib's checksum, the page's own by the chunks' CRCs.
  const kInflaters = [
    ['the browser\'s inflater', null],
    ['the page\'s own inflater', () => { delete window.DecompressionStream; }],
  ];
  const kDamagedCases = kDamagedPictures.flatMap(([how, damage]) => kInflaters.map(
      ([inflater, initScript]) => ({ how, damage, inflater, initScript })));
  for (const { how, damage, inflater, initScript } of kDamagedCases) {
    test(`with its picture ${how} the page shows the game's fatal message (${inflater})`,
         async () => {
      const page = await readFile(path.join(webFolder, 'index.html'), 'utf8');
      // The first screen is the page's one PNG in base64, found by the PNG signature's base64.
      const damaged = page.replace(/(["'])(iVBORw0KGgo[A-Za-z0-9+/=]*)\1/,
                                   (_, quote, png) => `${quote}${damage(png)}${quote}`);
      assert.notEqual(damaged, page);
      const server = await startServer({
        handle: (requested, request, response) => {
          if (requested !== 'index.html') return false;
          response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(damaged);
          return true;
        },
      });
      try {
        const game = await newGame({ url: server.url, initScript });
        assert.equal(await game.page.evaluate(() => typeof DecompressionStream),
                     initScript ? 'undefined' : 'function', 'the inflater of this case');
        await game.page.waitForFunction(() => window.tumbrix && window.tumbrix.status !== null);
        assert.equal(await game.page.locator('#console').textContent(),
                     'Critical Error:\nFile: TUMBRIX!.DAT not found.\n');
        assert.equal(await game.page.evaluate(() => window.tumbrix.status), 1);
        assert.equal(await game.page.evaluate(() => window.tumbrixFirstScreen.shownMs), null);
        assert.ok(await game.page.locator('#play-again').isVisible());
      } finally {
        await server.close();
      }
    });
  }
});

describe('a picture of the player\'s own', () => {
  test('a file the browser cannot read leaves the game untouched and says so', async () => {
    const { page } = await newGame();
    await waitForScreen(page);
    await deal(page);
    const before = await settledScreen(page);
    await page.evaluate(() => {
      window.sameDocument = true;
      const unreadable = {
        name: 'broken.dat',
        arrayBuffer: () => Promise.reject(new DOMException('It could not be read.', 'NotReadableError')),
      };
      const drop = new Event('drop', { cancelable: true });
      Object.defineProperty(drop, 'dataTransfer', { value: { files: [unreadable] } });
      window.dispatchEvent(drop);
    });
    await page.locator('#notice').waitFor({ state: 'visible' });
    assert.match(await page.locator('#notice').textContent(), /broken\.dat could not be read/);
    assert.equal(await page.evaluate(() => window.sameDocument), true);
    assert.equal(await page.evaluate(() => localStorage.length), 0);
    assert.equal(differingPixels(await readScreen(page), before), 0);
    // Read, the notice is put away by its button, and the game is as it was.
    await page.locator('#notice-close').click();
    await page.locator('#notice').waitFor({ state: 'hidden' });
    assert.ok(await page.locator('#notice-close').isHidden());
    assert.equal(differingPixels(await readScreen(page), before), 0);
  });
});

describe('playing', () => {
  test('space deals stones into all twelve pits', async () => {
    const { page } = await newGame();
    await waitForScreen(page);
    const dealt = await deal(page);
    // The stores stay empty, the controls as they were.
    for (const store of kStores) assert.equal(differingPixels(dealt, shared.picture, store), 0);
    assert.equal(differingPixels(dealt, shared.picture, [0, 300, 639, 479]), 0);
  });

  test('a press on a pit sows it: the pit empties, the next three gain a stone', async () => {
    const { page } = await newGame();
    await waitForScreen(page);
    await deal(page);
    const before = await settledScreen(page);
    await pressAt(page, ...center(pitBox(8)));
    await waitForScreenWhere(page, (screen) => differingPixels(screen, shared.picture, pitBox(8)) === 0,
                             { what: 'the pressed pit empty' });
    const sown = await settledScreen(page);
    for (const pit of [9, 10, 11])
      assert.ok(differingPixels(sown, before, pitBox(pit)) > 0, `pit ${pit} gained a stone`);
    for (const pit of [12, 13, ...kUpperPits])
      assert.equal(differingPixels(sown, before, pitBox(pit)), 0, `pit ${pit} untouched`);
  });

  test('the read-out shows a two-digit count and blanks it a second later', async () => {
    const { page } = await newGame();
    await waitForScreen(page);
    // A right press is the game's: the page's menu stays away.
    assert.equal(await page.evaluate(() => document.getElementById('screen').dispatchEvent(
                     new MouseEvent('contextmenu', { bubbles: true, cancelable: true }))),
                 false);
    await deal(page);
    await settledScreen(page);
    await pressAt(page, ...kCountSwitch, 'right');
    await waitForScreenWhere(page, (screen) => differingPixels(screen, shared.picture, kCountField) === 0
                                 ? false : showsText(screen, 3, 61, '  '),
                             { what: 'the count field' });
    // The page notes, at each canvas update, whether the two count cells are blank: the
    // pace is read from those times, not from when a poll happened to look.
    await page.evaluate(([x, y, width, height]) => {
      const canvas = document.getElementById('screen');
      const show = window.tumbrix.show;
      window.tumbrix.countLog = [];
      window.tumbrix.show = (...area) => {
        const whenShown = area.pop();
        show(...area, () => {
          whenShown();
          const factor = canvas.width / 640;
          const data = canvas.getContext('2d')
                           .getImageData(x * factor, y * factor, width * factor, height * factor)
                           .data;
          const blank = data.every((value, i) => i % 4 === 3 || value === 0);
          window.tumbrix.countLog.push([performance.now(), blank]);
        });
      };
    }, [kCountField[0], kCountField[1], kCountField[2] - kCountField[0] + 1,
        kCountField[3] - kCountField[1] + 1]);
    await pressAt(page, ...center(pitBox(10)), 'right');
    await waitForScreenWhere(page, (screen) => showsText(screen, 3, 61, '03'),
                             { what: 'the count 03' });
    await waitForScreenWhere(page, (screen) => showsText(screen, 3, 61, '  '),
                             { what: 'the count blanked', timeout: 5000 });
    const log = await page.evaluate(() => window.tumbrix.countLog);
    const shown = log.findIndex(([, blank]) => !blank);
    assert.ok(shown >= 0, 'no update showed the count');
    const blanked = log.findIndex(([, blank], i) => i > shown && blank);
    assert.ok(blanked > shown, 'no update blanked the count');
    // A second on the game's clock; the update showing the count may come a little after
    // the clock was read, so the span is let go 100 ms short.
    const span = log[blanked][0] - log[shown][0];
    assert.ok(span >= 900, `blanked ${span.toFixed(1)} ms after it showed`);
  });

  test('an option box toggles its cross', async () => {
    const { page } = await newGame();
    await waitForScreen(page);
    for (const box of [kSoundBox, kComputerOpponentBox]) {
      const before = await readScreen(page);
      await pressAt(page, ...center(box));
      const toggled = await waitForScreenWhere(
          page, (screen) => differingPixels(screen, before, box) > 0, { what: 'the cross' });
      // Nothing changed beyond the column of boxes (the opponent's box also sets the fifth
      // box's outline).
      assert.equal(differingPixels(toggled, before),
                   differingPixels(toggled, before, kOptionBoxColumn));
      await settledScreen(page);
      await pressAt(page, ...center(box));
      await waitForScreenWhere(page, (screen) => differingPixels(screen, before, box) === 0,
                               { what: 'the cross back as it was' });
    }
  });

  test('the computer answers with "Thinking...." and sows a pit of its own', async () => {
    const { page } = await newGame();
    await waitForScreen(page);
    await pressAt(page, ...center(kComputerOpponentBox));
    await settledScreen(page);
    await deal(page);
    const dealt = await settledScreen(page);
    await pressAt(page, ...center(pitBox(8)));
    await waitForScreenWhere(page, (screen) => showsText(screen, 27, 55, 'Thinking....'),
                             { what: '"Thinking...."' });
    const answered = await waitForScreenWhere(
        page, (screen) => kUpperPits.some((pit) => differingPixels(screen, shared.picture, pitBox(pit)) === 0),
        { what: 'an upper pit emptied by the computer' });
    assert.ok(kUpperPits.some((pit) => differingPixels(answered, dealt, pitBox(pit)) > 0));
  });

  test('Esc ends the game: the screen goes black and the page offers to play again', async () => {
    const { page } = await newGame();
    await waitForScreen(page);
    await deal(page);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => window.tumbrix.status !== null);
    assert.equal(await page.evaluate(() => window.tumbrix.status), 0);
    const black = new Int8Array(640 * 480);
    assert.equal(differingPixels(await readScreen(page), black), 0);
    // A new game on the same page, with nothing fetched again (the worker has kept the
    // version by then, and asks for nothing more).
    await page.evaluate(async () => { await navigator.serviceWorker.ready; });
    const asked = shared.server.requests.length;
    await page.evaluate(() => { window.sameDocument = true; });
    await page.locator('#play-again').click();
    await waitForScreenWhere(page, (screen) => differingPixels(screen, shared.picture) === 0,
                             { what: 'the picture again' });
    assert.equal(await page.evaluate(() => window.sameDocument), true);
    assert.deepEqual(shared.server.requests.slice(asked), [], 'requests after Play again');
    await deal(page);
  });

  test('a tap is a left press and a long press a right press', async () => {
    const { page, context } = await newGame({ hasTouch: true });
    await waitForScreen(page);
    const session = await context.newCDPSession(page);
    async function touch(x, y, holdMs) {
      const point = await pagePoint(page, x, y);
      const touchPoints = [{ x: point.x, y: point.y }];
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
      await new Promise((resolve) => setTimeout(resolve, holdMs));
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    }
    const before = await readScreen(page);
    await touch(...center(kSoundBox), 50);
    await waitForScreenWhere(page, (screen) => differingPixels(screen, before, kSoundBox) > 0,
                             { what: 'the sound box toggled by a tap' });
    await settledScreen(page);
    // The count field's switch answers a right press only. Held three times the half second,
    // so that a stalled page cannot make it a tap.
    await touch(...kCountSwitch, 1500);
    await waitForScreenWhere(page, (screen) => differingPixels(screen, before, kCountField) > 0,
                             { what: 'the count field switched on by a long press' });
    // A touch the browser takes back is no press, and cannot be cancelled: asking would log an
    // error (the errors are checked after each test).
    const settled = await settledScreen(page);
    const point = await pagePoint(page, ...center(kComputerOpponentBox));
    await session.send('Input.dispatchTouchEvent',
                       { type: 'touchStart', touchPoints: [{ x: point.x, y: point.y }] });
    await session.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
    // A tap that acts follows: once it has, a cancelled touch that acted would show.
    await touch(...center(kSoundBox), 50);
    const after = await waitForScreenWhere(
        page, (screen) => differingPixels(screen, settled, kSoundBox) > 0,
        { what: 'the sound box toggled by the tap after the cancelled touch' });
    assert.equal(differingPixels(await settledScreen(page), settled),
                 differingPixels(after, settled, kSoundBox));
  });
});

describe('sound', () => {
  // Splits samples into stretches of sound: a run of at least `gap` exact zeros ends one.
  function stretches(samples, gap = 64) {
    const found = [];
    let start = -1;
    let zeros = 0;
    for (let i = 0; i < samples.length; ++i) {
      if (samples[i] !== 0) {
        if (start < 0) start = i;
        zeros = 0;
      } else if (start >= 0 && ++zeros >= gap) {
        found.push(samples.subarray(start, i - zeros + 1));
        start = -1;
        zeros = 0;
      }
    }
    if (start >= 0) found.push(samples.subarray(start, samples.length - zeros));
    return found;
  }

  test('before the player\'s first press the game deals silently; sound starts with it',
       async () => {
    const { page, context } = await newGame();
    // Playwright's own evaluations count as presses of the player's: these go round them.
    const session = await context.newCDPSession(page);
    const look = async (expression) => (await session.send(
        'Runtime.evaluate', { expression, returnByValue: true, userGesture: false })).result.value;
    const until = async (expression, what) => {
      for (const deadline = Date.now() + 15000; !(await look(expression));) {
        if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    };
    await until('window.tumbrix && window.tumbrix.presents > 0', 'the picture');
    assert.equal(await look('navigator.userActivation.hasBeenActive'), false);
    await look('window.tumbrix.audioTap = []; window.tumbrix.presentLog = []; ' +
               'window.dispatchEvent(new KeyboardEvent("keydown", { key: " " })); true');
    // A stone is one canvas update: the deal goes on without sound.
    await until('window.tumbrix.presentLog.length >= 36', 'thirty-six stones');
    assert.notEqual(await look('window.tumbrix.audioState()'), 1);
    assert.equal(await look('window.tumbrix.audioTap.length'), 0);
    await page.mouse.click(5, 590);
    await until('window.tumbrix.audioState() === 1', 'sound started by a press');
    await until('window.tumbrix.audioTap.length > 0', 'blocks handed to Web Audio');
  });

  test('the tones given to Web Audio for a deal equal the synthesiser\'s own rendering',
       async () => {
    const { page } = await newGame();
    await waitForScreen(page);
    // The first press anywhere on the page lets it sound.
    await page.mouse.click(5, 590);
    await page.waitForFunction(() => window.tumbrix.audioState() === 1);
    await page.evaluate(() => {
      window.tumbrix.audioTap = [];
      window.tumbrix.toneLog = [];
    });
    await deal(page);
    await settledScreen(page, 600);
    const { blocks, tones } = await page.evaluate(() => {
      const taken = { blocks: window.tumbrix.audioTap, tones: window.tumbrix.toneLog };
      window.tumbrix.audioTap = null;
      window.tumbrix.toneLog = null;
      return { blocks: taken.blocks.map((block) => Array.from(block)), tones: taken.tones };
    });
    const played = Float32Array.from(blocks.flat());
    assert.ok(tones.length >= 36 * 3, `${tones.length} tones queued`);
    // Each stretch of sound is a run of tones taken in order from the queue, rendered without
    // a gap: it equals the synthesiser's rendering of those tones sample for sample.
    const render = (run) => page.evaluate((pairs) => {
      const count = pairs.length;
      const samples = Math.ceil(pairs.reduce((sum, [, units]) => sum + units, 0) * Module.tumbrix.sampleRateHz /
                                (18.20648193359375 * 32)) + 2;
      const tonesAt = Module._malloc(16 * count);
      const outAt = Module._malloc(4 * samples);
      Module.HEAPF64.set(pairs.flat(), tonesAt / 8);
      Module._tumbrix_render_tones(tonesAt, count, outAt, samples);
      const out = Array.from(Module.HEAPF32.subarray(outAt / 4, outAt / 4 + samples));
      Module._free(tonesAt);
      Module._free(outAt);
      return out;
    }, run);
    let next = 0;
    const heard = stretches(played);
    for (const [index, stretch] of heard.entries()) {
      let matched = false;
      for (let count = 1; next + count <= tones.length && !matched; ++count) {
        const [expected] = stretches(Float32Array.from(await render(tones.slice(next, next + count))), 1 << 30);
        if (expected.length < stretch.length) continue;
        assert.equal(expected.length, stretch.length, `stretch ${index}: length`);
        assert.deepEqual(Array.from(stretch), Array.from(expected), `stretch ${index}: samples`);
        next += count;
        matched = true;
      }
      assert.ok(matched, `stretch ${index} matches no run of the queued tones`);
    }
    assert.equal(next, tones.length, 'every queued tone was heard');
  });
});
