// The computer's first think of a game in the game's own page (build/web), as a player meets
// it, in headless chromium with the CPU slowed (CDP's Emulation.setCPUThrottlingRate): the level
// in the address ticks "computer opponent", the bench ticks "computer moves first" and starts a
// game; the time runs from the
// deal's last stone click to the first tone of the computer's pick-up. When the think fits its
// pause, that is the last stone's pause (up to a tick, 55 ms) and the thinking pause (18 ticks,
// 989 ms), and the few milliseconds a page's timer may fire late; beyond that the think, with
// the page's turns between its slices, has overrun.
//
//   node page_think.mjs LEVEL GAMES RATE [RATE ...]
//
// Prints one markdown row per rate.
import {
  launchBrowser, openGame, pressAt, settledScreen, startServer, waitForScreen,
} from '../../../tests/web/support.mjs';

const kComputerFirstBox = [187, 407];
// The pick-up sweep's first tone: 9^4 + 120 Hz.
const kSweepStartHz = 6681;
const kStoneClickHz = [500, 1000];
const kTickMs = 1000 / 18.20648193359375;
const kTimerSlackMs = 10;
const kNominalMs = kTickMs + 18 * kTickMs + kTimerSlackMs;

const [level, gamesText, ...rates] = process.argv.slice(2);
const games = Number(gamesText);
if (!level || !(games > 0) || rates.length === 0) {
  console.error('usage: node page_think.mjs LEVEL GAMES RATE [RATE ...]');
  process.exit(2);
}

async function firstThink(browser, url, rate) {
  const { context, page, errors } = await openGame(browser, url);
  try {
    const session = await context.newCDPSession(page);
    await session.send('Emulation.setCPUThrottlingRate', { rate });
    await waitForScreen(page);
    await pressAt(page, ...kComputerFirstBox);
    await settledScreen(page);
    await page.evaluate(() => {
      const game = window.tumbrix;
      game.toneTimes = [];
      game.tonePlayed = (frequencyHz) => game.toneTimes.push([performance.now(), frequencyHz]);
    });
    await page.keyboard.press('Space');
    await page.waitForFunction(
        (sweep) => window.tumbrix.toneTimes.some(([, hz]) => hz === sweep), kSweepStartHz,
        { timeout: 120000, polling: 100 });
    const tones = await page.evaluate(() => window.tumbrix.toneTimes);
    const sweep = tones.findIndex(([, hz]) => hz === kSweepStartHz);
    let click = sweep - 1;
    while (click >= 0 && !kStoneClickHz.includes(tones[click][1])) --click;
    if (click < 0 || errors.length) throw new Error(errors[0] || 'no stone click before the think');
    return tones[sweep][0] - tones[click][0];
  } finally {
    await context.close();
  }
}

const server = await startServer();
const browser = await launchBrowser();
try {
  for (const rate of rates.map(Number)) {
    const times = [];
    for (let game = 0; game < games; ++game) {
      times.push(await firstThink(browser, `${server.url}?computer=${level}`, rate));
    }
    const worst = Math.max(...times);
    const met = worst <= kNominalMs ? 'met' : `missed by ${(worst - kNominalMs).toFixed(0)} ms`;
    console.log(`| ${level}: the game's page, CPU slowed ${rate}x: deal's last click to the ` +
                `computer's pick-up | ${times.map((t) => t.toFixed(0)).join(', ')} ms ` +
                `(${games} games) | worst <= ${kNominalMs.toFixed(0)} ms (the last stone's ` +
                `pause, the thinking pause and a timer's slack) | ${met} |`);
  }
} finally {
  await browser.close();
  await server.close();
}
