// Times the computer's choice in headless chromium with the CPU slowed as a phone's is (CDP's
// Emulation.setCPUThrottlingRate): the choose command built for a page, fed the bench's timing
// positions, its time a move against the one-second pause in which the game searches.
//
//   node think_time.mjs CHOOSE_PAGE_JS POSITIONS_FILE LEVEL RATE [RATE ...]
//
// Prints one markdown row per rate.
import { readFile } from 'node:fs/promises';

import { launchBrowser } from '../../../tests/web/support.mjs';

const kPauseMs = 1000;
const [script, positionsFile, level, ...rates] = process.argv.slice(2);
if (!script || !positionsFile || !level || rates.length === 0) {
  console.error('usage: node think_time.mjs CHOOSE_PAGE_JS POSITIONS_FILE LEVEL RATE [RATE ...]');
  process.exit(2);
}
const code = await readFile(script, 'utf8');
const positions = await readFile(positionsFile, 'utf8');
const count = positions.split('\n').filter((line) => line.trim() !== '').length;

const browser = await launchBrowser();
try {
  for (const rate of rates.map(Number)) {
    const context = await browser.newContext();
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    const session = await context.newCDPSession(page);
    await session.send('Emulation.setCPUThrottlingRate', { rate });
    await page.evaluate(([text, args]) => {
      window.choosePositions = text;
      window.Module = { arguments: args };
    }, [positions, [level]]);
    await page.addScriptTag({ content: code });
    await page.waitForFunction(() => window.chooseExit !== undefined || window.chooseFailed,
                               null, { timeout: 30 * 60 * 1000, polling: 500 });
    const times = (await page.evaluate(() => window.chooseTimes || [])).map((t) => t.ms);
    await context.close();
    if (errors.length || times.length !== count) {
      console.log(`| ${level}: time a move, chromium, CPU slowed ${rate}x | the build did not run` +
                  ` (${times.length} of ${count} answers${errors.length ? ': ' + errors[0] : ''})` +
                  ` | worst <= ${kPauseMs} ms | not measured |`);
      continue;
    }
    const sorted = [...times].sort((a, b) => a - b);
    const median = sorted[Math.floor(sorted.length / 2)];
    const worst = sorted[sorted.length - 1];
    const met = worst <= kPauseMs ? 'met' : `missed by ${(worst - kPauseMs).toFixed(0)} ms`;
    console.log(`| ${level}: time a move in the first 12 plies, chromium (wasm), CPU slowed ` +
                `${rate}x | median ${median.toFixed(1)} ms, worst ${worst.toFixed(1)} ms ` +
                `(${count} positions) | worst <= ${kPauseMs} ms | ${met} |`);
  }
} finally {
  await browser.close();
}
