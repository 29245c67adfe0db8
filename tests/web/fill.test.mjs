// The game fills every screen: phones held either way, tablets, desktops and full screen, at
// their pixel densities; its pixels stay square and even, presses land on the game pixel under
// them, and the page never moves while it loads.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  browserFixture, differingPixels, dropFiles, encodePicture, pressAndWaitRead, pressAt, readScreen,
  settledScreen, waitForScreen, waitForScreenWhere,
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

// What keeps a control of the bar or the notice from being whole and within reach; empty when
// nothing does. Each must show all its text (a control's on one line) and lie inside every box
// that clips it and inside the screen, once scrolled to where the player can scroll, and be on
// top there; no control may lie under another or over the game. The notice must read as lines,
// not as a column.
function barProblems(page) {
  return page.evaluate(() => {
    const problems = [];
    const canvas = document.getElementById('screen').getBoundingClientRect();
    const notice = document.getElementById('notice');
    const shown = (element) => element.checkVisibility();
    // The notice's own button (that hides it) goes with it.
    const noticeBox = notice.parentElement;
    const all = Array.from(document.querySelectorAll('#bar button, #bar label, #bar select'))
        .filter(shown);
    const controls = all.filter((element) => !noticeBox.contains(element));
    const items = notice.checkVisibility() ? [...all, notice] : controls;
    const name = (element) => element.id || element.tagName.toLowerCase() +
                              ` "${(element.firstChild?.textContent || '').trim().slice(0, 20)}"`;
    const overlap = (a, b) => a.left < b.right - 0.5 && b.left < a.right - 0.5 &&
                              a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
    const within = (a, b) => a.left >= b.left - 0.5 && a.right <= b.right + 0.5 &&
                             a.top >= b.top - 0.5 && a.bottom <= b.bottom + 0.5;
    const scrolls = (value) => value === 'auto' || value === 'scroll';
    // The boxes that clip an element, innermost first, each with whether the player can scroll
    // it either way; the screen last, which scrolls only where the page lets it.
    const clippers = (element) => {
      const found = [];
      for (let box = element.parentElement; box && box !== document.body; box = box.parentElement) {
        const style = getComputedStyle(box);
        if (style.overflowX === 'visible' && style.overflowY === 'visible') continue;
        const r = box.getBoundingClientRect();
        const rect = { left: r.left + box.clientLeft, top: r.top + box.clientTop };
        rect.right = rect.left + box.clientWidth;
        rect.bottom = rect.top + box.clientHeight;
        found.push({ rect, x: scrolls(style.overflowX), y: scrolls(style.overflowY),
                     name: name(box), scrollBy: (dx, dy) => box.scrollBy(dx, dy) });
      }
      const page = [document.documentElement, document.body].map((box) => getComputedStyle(box));
      found.push({ rect: { left: 0, top: 0, right: innerWidth, bottom: innerHeight },
                   x: page.every((style) => style.overflowX !== 'hidden'),
                   y: page.every((style) => style.overflowY !== 'hidden'), name: 'the screen',
                   scrollBy: (dx, dy) => window.scrollBy(dx, dy) });
      return found;
    };
    // How far a box reaches past another, along one axis (negative: before it).
    const past = (low, high, from, to) => (high > to + 0.5 ? high - to
                                                           : low < from - 0.5 ? low - from : 0);
    for (const element of items) {
      const what = name(element);
      const style = getComputedStyle(element);
      if (element.scrollWidth > element.clientWidth && !scrolls(style.overflowX))
        problems.push(`${what}: text cut off at the side`);
      if (element.scrollHeight > element.clientHeight && !scrolls(style.overflowY))
        problems.push(`${what}: text cut off below`);
      if (element !== notice) {
        for (const node of element.childNodes) {
          if (node.nodeType !== Node.TEXT_NODE || !node.textContent.trim()) continue;
          const range = document.createRange();
          range.selectNodeContents(node);
          const tops = new Set(Array.from(range.getClientRects(), (r) => Math.round(r.top)));
          if (tops.size > 1) problems.push(`${what}: its text on ${tops.size} lines`);
        }
      }
      // Scrolled to, as the player can (each box that scrolls, from the innermost out), it is
      // whole inside every box that clips it.
      for (const clipper of clippers(element)) {
        const box = element.getBoundingClientRect();
        const { left, top, right, bottom } = clipper.rect;
        clipper.scrollBy(clipper.x ? past(box.left, box.right, left, right) : 0,
                         clipper.y ? past(box.top, box.bottom, top, bottom) : 0);
      }
      const reached = element.getBoundingClientRect();
      for (const clipper of clippers(element)) {
        if (!within(reached, clipper.rect))
          problems.push(`${what}: out of reach in ${clipper.name}`);
      }
      const middle = document.elementFromPoint((reached.left + reached.right) / 2,
                                               (reached.top + reached.bottom) / 2);
      if (!element.contains(middle)) problems.push(`${what}: under ${middle && name(middle)}`);
      for (let box = element; box; box = box.parentElement) box.scrollLeft = box.scrollTop = 0;
      window.scrollTo(0, 0);
    }
    for (const element of controls) {
      const box = element.getBoundingClientRect();
      if (overlap(box, canvas)) problems.push(`${name(element)}: over the game`);
      for (const other of items) {
        if (other !== element && !other.contains(element) && !element.contains(other) &&
            !(noticeBox.contains(other) && noticeBox.contains(element)) &&
            overlap(box, other.getBoundingClientRect()))
          problems.push(`${name(element)}: under or over ${name(other)}`);
      }
    }
    if (items.includes(notice) && notice.getBoundingClientRect().width < 200)
      problems.push(`the notice: a column ${notice.getBoundingClientRect().width} pixels wide`);
    return problems;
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
        // Just below the box, and just right of it: black, no control. Each miss, once the
        // game has read it, is followed by a press on the box; presses are taken in order, so
        // once the box has turned, a miss that acted would show: the screen is exactly as after
        // the box's last press.
        let last = toggled;
        for (const [[x, y], expected] of [[[kSoundBox[0], kSoundBox[3] + 1], before],
                                          [[kSoundBox[2] + 1, kSoundBox[1]], toggled]]) {
          await pressAndWaitRead(page, x, y);
          await pressAt(page, kSoundBox[2], kSoundBox[3]);
          await waitForScreenWhere(page, (now) => differingPixels(now, last, kSoundBox) > 0,
                                   { what: `the sound box turned after (${x}, ${y})` });
          last = await settledScreen(page);
          assert.equal(differingPixels(last, expected), 0,
                       `a press at (${x}, ${y}) on ${screen.what}`);
        }

        // The bar at this size: as the page opens, then with every control shown (Default
        // picture, once the player has a picture of their own) and the longest notice: a file
        // refused, its long name without a space.
        assert.deepEqual(await barProblems(page), [], `the bar on ${screen.what}`);
        await dropFiles(page, [{ name: 'mine.dat', bytes: encodePicture(shared.picture) }]);
        await page.locator('#default-picture').waitFor({ state: 'visible' });
        await dropFiles(page, [{ name: `${'my-own-picture-'.repeat(4)}painted.png`,
                                 bytes: Buffer.from('not a picture at all') }]);
        await page.locator('#notice').waitFor({ state: 'visible' });
        assert.deepEqual(await barProblems(page), [],
                         `the bar with a notice on ${screen.what}`);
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
