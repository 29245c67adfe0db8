// Measures the web build as a player feels it, in the system's chromium on a local server:
// the folder's weight, the first screen's arrival (from the server and from the offline cache),
// Lighthouse's scores on a phone, the pace of a deal, the answer to a press and the CPU at
// rest. Prints one table (Markdown rows). Argument: runs per figure (default 5).
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { gzipSync } from 'node:zlib';

import {
  launchBrowser, openGame, pressAt, startServer, waitForScreen, webFolder,
} from '../../tests/web/support.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const runs = Number(process.argv[2] || 5);
const kTicksPerSecond = 18.20648193359375;
const kCountSwitch = [490, 350];
const kSoundBox = [187, 327];

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const rows = [];
const row = (what, figure, goal) => {
  rows.push(`| ${what} | ${figure} | ${goal} |`);
  console.error(`  ${what}: ${figure}`);
};

async function pageWeight() {
  let total = 0;
  let plain = 0;
  const parts = [];
  for (const name of (await readdir(webFolder)).sort()) {
    const bytes = await readFile(path.join(webFolder, name));
    const packed = gzipSync(bytes, { level: 9 }).length;
    total += packed;
    plain += bytes.length;
    parts.push(`${name} ${(packed / 1024).toFixed(1)}`);
  }
  row('web: the whole folder gzipped (as sent plainly)',
      `${(total / 1024).toFixed(1)} KB (${(plain / 1024).toFixed(1)} KB; ${parts.join(', ')})`,
      '<= 80 KB');
}

// Tells the bench, by a line on the console, when the page's first screen is on the canvas and
// when a frame has shown it. The bench does not look into the page until then: a script the
// browser driver puts in to wait on the page would take the page's own thread while it loads.
function reportFirstScreen() {
  const look = () => {
    if (window.tumbrix && window.tumbrix.firstScreenMs != null) {
      window.pictureFrameMs = performance.now();
      console.log('tumbrix: first screen');
      return;
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

function firstScreen(page) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no first screen in 20 s')), 20000);
    const listen = (message) => {
      if (message.text() !== 'tumbrix: first screen') return;
      clearTimeout(timer);
      page.off('console', listen);
      resolve();
    };
    page.on('console', listen);
  });
}

// Navigation start to the first screen on the canvas (the build's picture of it, or the game's
// own frame, whichever comes first), to the frame after it and to the game's own first frame,
// each visit in a fresh browser context.
async function visit(browser, url) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  try {
    const page = await context.newPage();
    await page.addInitScript(reportFirstScreen);
    const shownFirst = firstScreen(page);
    await page.goto(url, { waitUntil: 'commit' });
    await shownFirst;
    await page.waitForFunction(() => window.tumbrix.firstPresentMs != null);
    const [firstScreenMs, presentedMs, shownMs] = await page.evaluate(
        () => [window.tumbrix.firstScreenMs, window.tumbrix.firstPresentMs,
               window.pictureFrameMs]);
    return { firstScreenMs, presentedMs, shownMs };
  } finally {
    await context.close();
  }
}

// The medians of `runs` visits to each page. The pages take turns, each going first in every
// other round, so that neither meets the browser fresher or more worn than the other.
async function arrivals(browser, urls) {
  const visits = urls.map(() => []);
  for (let run = 0; run < runs; ++run) {
    const order = run % 2 ? [...urls.keys()].reverse() : [...urls.keys()];
    for (const k of order) visits[k].push(await visit(browser, urls[k]));
  }
  return visits.map((times) => ({
    firstScreen: median(times.map((time) => time.firstScreenMs)),
    presented: median(times.map((time) => time.presentedMs)),
    shown: median(times.map((time) => time.shownMs)),
  }));
}

// The game's page, and beside it a bare page that shows one picture as the game does: how long
// this machine's browser takes for that alone.
async function pictureArrival(browser, url) {
  const barePage = await startServer({ folder: path.join(here, 'bare_page') });
  let game;
  let bare;
  try {
    [game, bare] = await arrivals(browser, [url, barePage.url]);
  } finally {
    await barePage.close();
  }
  const ratio = game.firstScreen / bare.firstScreen;
  row('web: navigation to the first screen on the page, median',
      `${game.firstScreen.toFixed(0)} ms (in a frame: ${game.shown.toFixed(0)} ms; the game's own ` +
      `first frame: ${game.presented.toFixed(0)} ms); a bare page drawing one picture the same ` +
      `way: ${bare.firstScreen.toFixed(0)} ms (in a frame: ${bare.shown.toFixed(0)} ms); ` +
      `${ratio.toFixed(2)} times the bare page: ${ratio <= 1.25 ? 'met' : 'missed'}`,
      '<= 1.25 times the bare page');
}

// The same with no network, after one visit: everything from the service worker's cache.
async function pictureFromCache(browser, url) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.goto(url);
  await waitForScreen(page);
  for (const deadline = Date.now() + 20000; !(await page.evaluate(
           async () => navigator.serviceWorker.controller !== null &&
                        (await caches.keys()).length === 1));) {
    if (Date.now() > deadline) throw new Error('the folder was never cached');
    await page.waitForTimeout(50);
  }
  await context.setOffline(true);
  await page.addInitScript(reportFirstScreen);
  const firstScreens = [];
  const presented = [];
  for (let run = 0; run < runs; ++run) {
    const shownFirst = firstScreen(page);
    await page.reload({ waitUntil: 'commit' });
    await shownFirst;
    await page.waitForFunction(() => window.tumbrix.firstPresentMs != null);
    firstScreens.push(await page.evaluate(() => window.tumbrix.firstScreenMs));
    presented.push(await page.evaluate(() => window.tumbrix.firstPresentMs));
  }
  await context.close();
  row('web: navigation to the first screen on the page, offline from the cache, median',
      `${median(firstScreens).toFixed(0)} ms (the game's own first frame: ` +
      `${median(presented).toFixed(0)} ms)`, '<= 100 ms');
}

// Lighthouse on a phone (its slow 4G and 4x slower CPU), once on a plain static server and
// once on one that compresses.
async function lighthouse(compress) {
  const server = await startServer({ compress });
  const profile = await mkdtemp(path.join(os.tmpdir(), 'tumbrix-lighthouse-'));
  try {
    const { stdout } = await promisify(execFile)(
        path.join(here, 'node_modules/.bin/lighthouse'),
        [server.url, '--output=json', '--quiet',
         '--only-categories=performance,accessibility,best-practices,seo',
         `--chrome-flags=--headless=new --no-sandbox --disable-gpu --user-data-dir=${profile}`],
        { env: { ...process.env, CHROME_PATH: process.env.TUMBRIX_CHROMIUM || '/usr/bin/chromium' },
          maxBuffer: 64 << 20 });
    const report = JSON.parse(stdout);
    const score = (id) => Math.round(report.categories[id].score * 100);
    const audit = (id) => report.audits[id].displayValue;
    row(`web: Lighthouse on a phone, served ${compress ? 'compressed' : 'plainly'}`,
        `performance ${score('performance')}, accessibility ${score('accessibility')}, ` +
        `best practices ${score('best-practices')}, SEO ${score('seo')} (FCP ` +
        `${audit('first-contentful-paint')}, LCP ${audit('largest-contentful-paint')}, TBT ` +
        `${audit('total-blocking-time')}, CLS ${audit('cumulative-layout-shift')})`,
        'performance 100, the others 100');
  } finally {
    await server.close();
    await rm(profile, { recursive: true, force: true });
  }
}

// The pace of a deal of 36 stones: each stone is one canvas update, one tick after the last.
async function dealPace(browser, url, soundOn) {
  const ratios = [];
  for (let run = 0; run < runs; ++run) {
    const { page, context } = await openGame(browser, url);
    await waitForScreen(page);
    if (!soundOn) {
      await pressAt(page, ...kSoundBox);
      await page.waitForTimeout(1500);
    } else {
      await page.mouse.click(5, 595);  // lets the page sound
    }
    await page.evaluate(() => { window.tumbrix.presentLog = []; });
    await page.keyboard.press('Space');
    let log = [];
    for (let stable = 0; stable < 10;) {
      await page.waitForTimeout(100);
      const now = await page.evaluate(() => window.tumbrix.presentLog.length);
      stable = now === log.length && now > 0 ? stable + 1 : 0;
      log = new Array(now);
    }
    log = await page.evaluate(() => window.tumbrix.presentLog);
    const stones = log.slice(-36);
    const seconds = (stones[35] - stones[0]) / 1000;
    ratios.push(seconds / (35 / kTicksPerSecond));
    await context.close();
  }
  row(`web: pace of a deal of 36, sound ${soundOn ? 'on' : 'off'}, wall / 35 ticks between ` +
      'first and last stone, median', `${median(ratios).toFixed(3)} (${runs} runs: ` +
      `${Math.min(...ratios).toFixed(3)} to ${Math.max(...ratios).toFixed(3)})`, '1.00 +- 0.03');
}

// A right press on the switch of the count field: from the press event to the canvas update,
// and to the frame that shows it.
async function pressAnswer(browser, url) {
  const { page, context } = await openGame(browser, url);
  await waitForScreen(page);
  await page.evaluate(() => {
    document.getElementById('screen').addEventListener('mousedown', (event) => {
      window.pressedMs = event.timeStamp;
      window.tumbrix.presentLog = [];
      requestAnimationFrame(function look() {
        if (window.tumbrix.presentLog.length > 0) {
          window.answerFrameMs = performance.now();
          return;
        }
        requestAnimationFrame(look);
      });
    }, true);
  });
  const presented = [];
  const shown = [];
  for (let press = 0; press < 10 * runs; ++press) {
    await page.evaluate(() => { window.answerFrameMs = undefined; });
    await pressAt(page, ...kCountSwitch, 'right');
    await page.waitForFunction(() => window.answerFrameMs !== undefined);
    const [pressed, updated, frame] = await page.evaluate(
        () => [window.pressedMs, window.tumbrix.presentLog[0], window.answerFrameMs]);
    presented.push(updated - pressed);
    shown.push(frame - pressed);
    await page.waitForTimeout(150);
  }
  row('web: right press on the count switch to the canvas updated, median',
      `${median(presented).toFixed(1)} ms (in a frame: ${median(shown).toFixed(1)} ms; ` +
      `${presented.length} presses)`, '<= 17 ms');
  await context.close();
}

// CPU over 10 s: the page's main thread (every task the page ran, audio callbacks included)
// and the browser's renderer processes (which one is the page's is not told: the busiest one
// bounds it from above).
async function cpuOver10Seconds(browser, context, page) {
  const pageSession = await context.newCDPSession(page);
  await pageSession.send('Performance.enable');
  const browserSession = await browser.newBrowserCDPSession();
  const measure = async () => {
    const { metrics } = await pageSession.send('Performance.getMetrics');
    const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
    const renderers = new Map(processInfo.filter((process) => process.type === 'renderer')
                                  .map((process) => [process.id, process.cpuTime]));
    return {
      task: metrics.find((metric) => metric.name === 'TaskDuration').value,
      renderers,
      wall: Date.now() / 1000,
    };
  };
  const before = await measure();
  await page.waitForTimeout(10000);
  const after = await measure();
  await browserSession.detach();
  const wall = after.wall - before.wall;
  const used = [...after.renderers].map(([id, cpu]) => cpu - (before.renderers.get(id) || 0));
  const percent = (seconds) => (100 * seconds / wall).toFixed(3);
  return `${percent(after.task - before.task)} % of a core on the page's thread (busiest ` +
         `renderer process ${percent(Math.max(...used))} %)`;
}

// At rest with a dealt board, 4 s after the deal, sound started; the yardstick is an empty page.
async function cpuAtRest(browser, url) {
  const blank = await browser.newContext();
  const blankPage = await blank.newPage();
  await blankPage.goto('about:blank');
  await blankPage.waitForTimeout(2000);
  const yardstick = await cpuOver10Seconds(browser, blank, blankPage);
  await blank.close();
  const { page, context } = await openGame(browser, url);
  await waitForScreen(page);
  await page.mouse.click(5, 595);  // lets the page sound
  await page.keyboard.press('Space');
  await page.waitForTimeout(2500 + 4000);
  row('web: CPU at rest, dealt board, 10 s (4 s after the deal), sound started',
      `${await cpuOver10Seconds(browser, context, page)}; an empty page: ${yardstick}`,
      '<= 0.5 %');
  await context.close();
}

// The parts to measure: all, or those named after the number of runs (weight, start, offline,
// lighthouse, pace, press, cpu), e.g. `bench/web/run 9 start offline`.
const kParts = {
  weight: () => pageWeight(),
  start: () => pictureArrival(browser, server.url),
  offline: () => pictureFromCache(browser, server.url),
  lighthouse: async () => {
    await lighthouse(false);
    await lighthouse(true);
  },
  pace: async () => {
    await dealPace(browser, server.url, false);
    await dealPace(browser, server.url, true);
  },
  press: () => pressAnswer(browser, server.url),
  cpu: () => cpuAtRest(browser, server.url),
};
const asked = process.argv.slice(3);
for (const part of asked) {
  if (!(part in kParts)) {
    console.error(`web bench: no part "${part}"; the parts are ${Object.keys(kParts).join(', ')}`);
    process.exit(2);
  }
}
const server = await startServer();
const browser = await launchBrowser();
try {
  console.error(`web bench: ${runs} runs a figure`);
  for (const [part, measure] of Object.entries(kParts))
    if (!asked.length || asked.includes(part)) await measure();
} finally {
  await browser.close();
  await server.close();
}
console.log('| What | Figure | Goal |');
console.log('|---|---|---|');
for (const line of rows) console.log(line);
