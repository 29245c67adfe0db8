// The game fills every screen: phones held either way, tablets, desktops and full screen, at
// their pixel densities; its pixels stay square and even, presses land on the game pixel under
// them, and the page never moves while it loads.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  browserFixture, differingPixels, pressAt, readScreen, settledScreen, waitForScreen,
  waitForScreenWhere,
} from './support.mjs';

// The sound box, and the gap of black below it before the next box.
const kSoundBox = [180, 320, 195, 335];

const kScreens = [
  { what: 'a phone held upright', width: 360, height: 640, ratio: 3, phone: true },
  { what: 'a tall phone held upright', width: 390, height: 844, ratio: 3, phone: true },
  { what: 'a small phone held upright', width: 320, height: 568, ratio: 2, phone: true },
  { what: 'a phone held sideways', width: 844, height: 390, ratio: 3, phone: true },
  { what: 'a tablet held upright', width: 768, height: 1024, ratio: 2, phone: true },
  { what: 'a tablet held sideways', width: 1024, height: 768, ratio: 2, phone: true },
  { what: 'a desktop window', width: 1366, height: 768, ratio: 1 },
  { what: 'a small desktop window', width: 800, height: 600, ratio: 1 },
  { what: 'a window at one and a half', width: 1000, height: 700, ratio: 1.5 },
  { what: 'a window the game fills at a whole factor', width: 1280, height: 992, ratio: 1 },
  { what: 'a window smaller than the game', width: 500, height: 400, ratio: 1 },
];

const shared = browserFixture();

async function openScreen({ width, height, ratio, phone = false }) {
  const context = await shared.browser.newContext({
    viewport: { width, height }, deviceScaleFactor: ratio, isMobile: phone, hasTouch: phone,
  });
  const page = await context.newPage();
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  // Every shift of the layout from the first paint on.
  await page.addInitScript(() => {
    window.layoutShifts = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) window.layoutShifts.push(entry.value);
    }).observe({ type: 'layout-shift', buffered: true });
  });
  await page.goto(shared.server.url);
  await waitForScreen(page);
  return { context, page, errors };
}

// Where the canvas is and how the page is laid out.
function measure(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    const turn = document.getElementById('turn');
    return {
      box: { x: box.x, y: box.y, width: box.width, height: box.height },
      backing: { width: canvas.width, height: canvas.height },
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
      scrollWidth: document.documentElement.scrollWidth,
      scrollHeight: document.documentElement.scrollHeight,
      ratio: window.devicePixelRatio,
      smooth: getComputedStyle(canvas).imageRendering !== 'pixelated',
      turnShown: getComputedStyle(turn).display !== 'none',
      turnBox: turn.getBoundingClientRect().toJSON(),
    };
  });
}

// Whether every game pixel is a square of one colour on the canvas (drawn nearest, never
// blended).
function squarePixels(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const factor = canvas.width / 640;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let y = 0; y < canvas.height; ++y) {
      for (let x = 0; x < canvas.width; ++x) {
        const corner = 4 * ((y - (y % factor)) * canvas.width + x - (x % factor));
        const at = 4 * (y * canvas.width + x);
        for (let channel = 0; channel < 3; ++channel)
          if (data[at + channel] !== data[corner + channel]) return `(${x}, ${y})`;
      }
    }
    return null;
  });
}

describe('the game fills the screen', () => {
  for (const screen of kScreens) {
    test(`${screen.what}, ${screen.width} x ${screen.height} at ${screen.ratio}`, async () => {
      const { context, page, errors } = await openScreen(screen);
      try {
        const shown = await measure(page);
        const label = JSON.stringify(shown);
        // The page is not widened beyond the screen, and nothing scrolls.
        assert.equal(shown.innerWidth, screen.width, label);
        assert.ok(shown.scrollWidth <= screen.width && shown.scrollHeight <= screen.height, label);
        // 4:3, inside the screen, and at least 95 % of its limiting side.
        assert.ok(Math.abs(shown.box.width * 3 - shown.box.height * 4) <= 4 / shown.ratio, label);
        assert.ok(shown.box.x >= 0 && shown.box.y >= 0, label);
        assert.ok(shown.box.x + shown.box.width <= screen.width + 0.01, label);
        assert.ok(shown.box.y + shown.box.height <= screen.height + 0.01, label);
        const share = Math.max(shown.box.width / screen.width, shown.box.height / screen.height);
        assert.ok(share >= 0.95, `${(share * 100).toFixed(1)} % of the limiting side: ${label}`);
        // Drawn at the whole factor just above the size shown; smoothed only where that factor
        // is not the size itself.
        const devicePixels = shown.box.width * shown.ratio;
        const factor = Math.max(1, Math.ceil(devicePixels / 640 - 0.01));
        assert.deepEqual(shown.backing, { width: 640 * factor, height: 480 * factor }, label);
        assert.equal(shown.smooth, Math.abs(devicePixels - 640 * factor) > 0.5, label);
        assert.equal(await squarePixels(page), null, 'a game pixel is not one square');
        assert.equal(differingPixels(await readScreen(page), shared.picture), 0);
        // Held upright, the page says to turn the phone, below the game and on the screen.
        const upright = screen.height > screen.width;
        assert.equal(shown.turnShown, upright, label);
        if (upright) {
          assert.ok(shown.turnBox.y >= shown.box.y + shown.box.height, label);
          assert.ok(shown.turnBox.y + shown.turnBox.height <= screen.height, label);
        }
        // The first layout was the last.
        assert.deepEqual(await page.evaluate(() => window.layoutShifts), []);

        // Presses land on the game pixel under them: the box's last pixel toggles it, the
        // gap's first pixel just below does nothing.
        const before = await readScreen(page);
        await pressAt(page, kSoundBox[2], kSoundBox[3]);
        await waitForScreenWhere(page, (now) => differingPixels(now, before, kSoundBox) > 0,
                                 { what: `the sound box toggled on ${screen.what}` });
        const toggled = await settledScreen(page);
        // Just below the box, and just right of it: black, no control. Each miss is followed
        // by a press on the box; presses are taken in order, so once the box has turned, a
        // miss that acted would show: the screen is exactly as after the box's last press.
        let last = toggled;
        for (const [[x, y], expected] of [[[kSoundBox[0], kSoundBox[3] + 1], before],
                                          [[kSoundBox[2] + 1, kSoundBox[1]], toggled]]) {
          await pressAt(page, x, y);
          // A moment apart, so that the game reads the two presses one by one rather than as
          // two presses at the last one's place.
          await page.waitForTimeout(100);
          await pressAt(page, kSoundBox[2], kSoundBox[3]);
          await waitForScreenWhere(page, (now) => differingPixels(now, last, kSoundBox) > 0,
                                   { what: `the sound box turned after (${x}, ${y})` });
          last = await settledScreen(page);
          assert.equal(differingPixels(last, expected), 0,
                       `a press at (${x}, ${y}) on ${screen.what}`);
        }
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  test('in full screen the game takes the whole screen, without the bar', async () => {
    const { context, page, errors } = await openScreen({ width: 1024, height: 768, ratio: 1 });
    try {
      await page.keyboard.press('Alt+Enter');
      await page.waitForFunction(() => document.fullscreenElement !== null);
      await page.waitForFunction(() => {
        const box = document.getElementById('screen').getBoundingClientRect();
        return box.width === window.innerWidth || box.height === window.innerHeight;
      });
      const shown = await measure(page);
      assert.ok(await page.locator('#bar').isHidden());
      assert.deepEqual(shown.box, { x: 0, y: 0, width: 1024, height: 768 });
      assert.equal(await squarePixels(page), null);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  test('the canvas follows a turn of the phone', async () => {
    const upright = { width: 390, height: 844, ratio: 3, phone: true };
    const { context, page, errors } = await openScreen(upright);
    try {
      await page.setViewportSize({ width: 844, height: 390 });
      await page.waitForFunction(() => !document.getElementById('turn').checkVisibility());
      const shown = await measure(page);
      assert.ok(shown.box.height >= 0.95 * 390, JSON.stringify(shown));
      assert.equal(differingPixels(await readScreen(page), shared.picture), 0);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
