// Playing a friend in the browser, through the real game server on loopback: Play a friend
// makes a room and shows the link, a second page opens it and joins, and the two play a whole
// game with the same screen at every move. The friend leaving, a connection cut and resumed,
// and a page with no game server behind it are told in the notice. The page's thread is never
// busy for more than 50 ms at a stretch meanwhile.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { after, before, test } from 'node:test';

import {
  defaultPicture, differingPixels, launchBrowser, openGame, pitBox, pressAt, readScreen,
  repoRoot, settledScreen, startGameServer, startServer, waitForScreen,
} from './support.mjs';

// The desktop program on the headless backend, from the same build, and the folder whose
// default picture it reads.
const desktopProgram = process.env.TUMBRIX_HEADLESS_FRIEND_PROGRAM ||
  path.join(repoRoot, 'build/test/tests/friend_page/tumbrix_headless_friend');
const desktopFolder = path.dirname(path.dirname(path.dirname(desktopProgram)));

const kUpperPits = [1, 2, 3, 4, 5, 6];
const kLowerPits = [8, 9, 10, 11, 12, 13];
const kWaitMs = 60000;
// A seat whose connection went quietly is found out by the server's pings.
const kServerNoticesMs = 120000;

let server = null;
let gameUrl = '';
let browser = null;
let picture = null;

before(async () => {
  server = await startGameServer();
  gameUrl = server.url;
  browser = await launchBrowser();
  picture = await defaultPicture();
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Every task of the page's thread longer than 50 ms, from the moment the page opens.
function watchLongTasks() {
  window.longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.longTasks.push(entry.duration);
  }).observe({ type: 'longtask', buffered: true });
}

async function longTasksSince(page, from) {
  return (await page.evaluate(() => window.longTasks)).slice(from);
}

function notice(page) {
  return page.evaluate(() => {
    const element = document.getElementById('notice');
    return element.hidden ? '' : element.textContent;
  });
}

async function waitForNotice(page, pattern, timeout = kWaitMs) {
  try {
    await page.waitForFunction((source) => {
      const element = document.getElementById('notice');
      return !element.hidden && new RegExp(source).test(element.textContent);
    }, pattern.source, { timeout });
  } catch (error) {
    throw new Error(`the notice never said ${pattern}; it says "${await notice(page)}"`);
  }
}

// What the page's game says of the room.
function news(page) {
  return page.evaluate(() => window.tumbrix.friendNews);
}

// Waits until the page has shown the server's game up to its latest move; returns the news.
async function caughtUp(page, moves = null) {
  await page.waitForFunction((wanted) => {
    const seen = window.tumbrix.friendNews;
    return seen && seen.friendJoined && seen.game > 0 && seen.shownGame === seen.game &&
      seen.shownMoves === seen.moves && (wanted === null || seen.moves === wanted);
  }, moves, { timeout: kWaitMs });
  return news(page);
}

// The desktop program in a friend's game, driven line by line: its news as it comes, its
// screen when asked.
function startDesktop(option) {
  const child = spawn(desktopProgram, [option], { cwd: desktopFolder,
                                                  stdio: ['pipe', 'pipe', 'pipe'] });
  const desktop = { child, news: null, link: null, ended: false, log: '', waiters: [] };
  child.stderr.on('data', (chunk) => { desktop.log += chunk; });
  const settle = () => {
    for (const waiter of desktop.waiters.slice()) waiter();
  };
  createInterface({ input: child.stdout }).on('line', (line) => {
    if (line.startsWith('news ')) desktop.news = JSON.parse(line.slice(5));
    if (line.startsWith('link ')) desktop.link = line.slice(5);
    if (line.startsWith('screen ')) desktop.screenWritten = line.slice(7);
    if (line === 'ended') desktop.ended = true;
    settle();
  });
  child.on('exit', () => {
    desktop.ended = true;
    settle();
  });
  desktop.until = (check, what, timeout = kWaitMs) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      desktop.waiters = desktop.waiters.filter((waiter) => waiter !== look);
      reject(new Error(`the desktop program never showed ${what}: ` +
                       `${JSON.stringify(desktop.news)} ${desktop.log}`));
    }, timeout);
    function look() {
      if (!check(desktop)) return;
      clearTimeout(timer);
      desktop.waiters = desktop.waiters.filter((waiter) => waiter !== look);
      resolve(desktop);
    }
    desktop.waiters.push(look);
    look();
  });
  desktop.send = (line) => child.stdin.write(`${line}\n`);
  desktop.screen = async () => {
    const folder = mkdtempSync(path.join(os.tmpdir(), 'tumbrix-screen-'));
    const file = path.join(folder, 'screen');
    try {
      desktop.screenWritten = null;
      desktop.send(`screen ${file}`);
      await desktop.until((d) => d.screenWritten === file, 'its screen');
      return new Int8Array(readFileSync(file));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  };
  return desktop;
}

// The maker's page, with Play a friend pressed, and the friend's page on its link.
async function openRoom() {
  const maker = await openGame(browser, gameUrl, { initScript: watchLongTasks });
  await waitForScreen(maker.page);
  await maker.page.click('#play-friend');
  await waitForNotice(maker.page, /Waiting for your friend/);
  const link = await maker.page.inputValue('#friend-link');
  assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/#room=[0-9a-f]{32}$/);
  assert.ok(link.startsWith(gameUrl));
  // Copy link puts the whole link on the clipboard.
  await maker.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: gameUrl });
  await maker.page.click('#copy-link');
  await maker.page.waitForFunction(
      (wanted) => navigator.clipboard.readText().then((text) => text === wanted), link,
      { timeout: kWaitMs });
  const friend = await openGame(browser, link, { initScript: watchLongTasks });
  await waitForScreen(friend.page);
  await waitForNotice(friend.page, /You joined your friend's game: you are Player #2/);
  await waitForNotice(maker.page, /Your friend joined: you are Player #1/);
  assert.ok(await maker.page.locator('#friend').isHidden(), 'the link is still offered');
  return { maker, friend, link };
}

// Both screens once the game has reached `moves` on both, compared pixel for pixel.
async function sameScreens(maker, friend, moves, what) {
  const [makerNews] = await Promise.all([caughtUp(maker.page, moves),
                                         caughtUp(friend.page, moves)]);
  const makerScreen = await settledScreen(maker.page);
  const friendScreen = await settledScreen(friend.page);
  assert.equal(differingPixels(makerScreen, friendScreen), 0,
               `the two screens differ ${what} (move ${moves})`);
  return { news: makerNews, screen: makerScreen };
}

// The mover presses a pit of its row that holds stones.
async function playOneMove(maker, friend, { news: seen, screen }) {
  const mover = seen.turn === 1 ? maker : friend;
  const pits = seen.turn === 1 ? kLowerPits : kUpperPits;
  const pit = pits.find((candidate) => differingPixels(screen, picture, pitBox(candidate)) > 0);
  assert.ok(pit !== undefined, `no stones in the row of Player #${seen.turn}`);
  const [x1, y1, x2, y2] = pitBox(pit);
  await pressAt(mover.page, Math.floor((x1 + x2) / 2), Math.floor((y1 + y2) / 2));
  return pit;
}

async function closeAll(...opened) {
  for (const { context } of opened) await context.close();
}

test('two pages play a whole game through the game server, with the same screen at every move',
     { timeout: 900000 }, async () => {
  const { maker, friend } = await openRoom();
  try {
    const makerTasks = (await maker.page.evaluate(() => window.longTasks)).length;
    const friendTasks = (await friend.page.evaluate(() => window.longTasks)).length;
    let state = await sameScreens(maker, friend, 0, 'at the deal');
    assert.equal(state.news.turn, 1, 'Player #1 does not move first');
    for (let moves = 0; state.news.turn !== 0; ++moves) {
      assert.ok(moves < 300, 'the game never ended');
      await playOneMove(maker, friend, state);
      state = await sameScreens(maker, friend, moves + 1, 'after a move');
    }
    assert.equal(differingPixels(await readScreen(maker.page), await readScreen(friend.page)), 0);
    assert.deepEqual(await longTasksSince(maker.page, makerTasks), [],
                     'the maker\'s page was busy for more than 50 ms at a stretch');
    assert.deepEqual(await longTasksSince(friend.page, friendTasks), [],
                     'the friend\'s page was busy for more than 50 ms at a stretch');
    assert.deepEqual(maker.errors, []);
    assert.deepEqual(friend.errors, []);
  } finally {
    await closeAll(maker, friend);
  }
});

// Each way the friend's page gives its seat up, told at once on the other page as leaving (a
// seat merely gone quiet would be told as a lost connection until its grace ran out).
const kWaysOfLeaving = [
  {
    what: 'Esc',
    leave: (friend) => friend.page.keyboard.press('Escape'),
    after: async (friend) => {
      await friend.page.waitForFunction(() => window.tumbrix.status !== null, null,
                                        { timeout: kWaitMs });
      assert.equal(await notice(friend.page), '', 'the friend\'s page still tells of the room');
    },
  },
  { what: 'closing the page', leave: (friend) => friend.page.close() },
  {
    what: 'another game on the page',
    leave: (friend) => friend.page.selectOption('#computer', 'good'),
    after: async (friend) => {
      // A game of the page's own starts in place of the friend's, and says nothing of a room.
      await friend.page.waitForFunction(() => {
        const element = document.getElementById('notice');
        return window.tumbrix.runtimeReady && window.tumbrix.status === null &&
            (element.hidden || element.textContent === '');
      }, null, { timeout: kWaitMs });
      assert.equal(await notice(friend.page), '', 'the friend\'s page still tells of the room');
    },
  },
  { what: 'closing the page', leave: (friend) => friend.page.close() },
  {
    what: 'another game on the page',
    leave: (friend) => friend.page.selectOption('#computer', 'good'),
    after: async (friend) => {
      // A game of the page's own, against the computer at that level: its box ticked.
      await friend.page.waitForFunction((box) => {
        const game = window.tumbrix;
        return game.status === null && game.runtimeReady && game.pixelAt &&
            game.pixelAt(box[0], box[1]) === game.pixelAt(box[0] + 1, box[1] + 1);
      }, [0, 0], { timeout: kWaitMs }).catch(() => {});
      assert.equal(await notice(friend.page), '', 'the friend\'s page still tells of the room');
    },
  },
];

for (const { what, leave, after: afterLeaving = null } of kWaysOfLeaving) {
  test(`the friend leaving by ${what} is told on the other page`, { timeout: 300000 }, async () => {
    const { maker, friend } = await openRoom();
    try {
      const state = await sameScreens(maker, friend, 0, 'at the deal');
      await playOneMove(maker, friend, state);
      await sameScreens(maker, friend, 1, 'after the first move');
      await leave(friend);
      await waitForNotice(maker.page, /Your friend has left the game/);
      if (afterLeaving) await afterLeaving(friend);
      assert.deepEqual(maker.errors, []);
      assert.deepEqual(friend.errors, []);
    } finally {
      await closeAll(maker, friend);
    }
  });
}

test('a connection cut in the middle of a move is resumed, with nothing lost or played twice',
     { timeout: 600000 }, async () => {
  const { maker, friend } = await openRoom();
  try {
    let state = await sameScreens(maker, friend, 0, 'at the deal');
    // The maker moves and loses the network at once; the friend's page sees the move.
    await playOneMove(maker, friend, state);
    await maker.context.setOffline(true);
    await waitForNotice(maker.page, /The connection to the game server was lost: reconnecting/);
    assert.ok(await maker.page.locator('#friend-retry').isVisible(), 'no Try again');
    await waitForNotice(friend.page, /Your friend lost the connection/, kServerNoticesMs);
    await maker.context.setOffline(false);
    await waitForNotice(maker.page, /Your friend joined: you are Player #1/);
    await waitForNotice(friend.page, /You joined your friend's game/);
    state = await sameScreens(maker, friend, 1, 'after the break');
    // The game goes on from where it was, each move played once.
    for (let moves = 1; moves < 4 && state.news.turn !== 0; ++moves) {
      await playOneMove(maker, friend, state);
      state = await sameScreens(maker, friend, moves + 1, 'after the break');
    }
    assert.deepEqual(friend.errors, []);
  } finally {
    await closeAll(maker, friend);
  }
});

test('the game server out of reach is told, with Try again', { timeout: 300000 }, async () => {
  const lonely = await openGame(browser, gameUrl);
  try {
    await waitForScreen(lonely.page);
    await lonely.context.setOffline(true);
    await lonely.page.click('#play-friend');
    await waitForNotice(lonely.page, /^The game server cannot be reached\.$/);
    await lonely.context.setOffline(false);
    await lonely.page.click('#friend-retry');
    await waitForNotice(lonely.page, /Waiting for your friend/);
    assert.ok(await lonely.page.locator('#friend-retry').isHidden());
  } finally {
    await lonely.context.close();
  }
  const { maker, friend } = await openRoom();
  try {
    await maker.context.setOffline(true);
    await waitForNotice(maker.page, /reconnecting/);
    // Try again while the network is still gone: the page keeps trying and keeps saying so.
    await maker.page.click('#friend-retry');
    await waitForNotice(maker.page, /reconnecting/);
    await maker.context.setOffline(false);
    await maker.page.click('#friend-retry');
    await waitForNotice(maker.page, /Your friend joined/);
    assert.ok(await maker.page.locator('#friend-retry').isHidden());
  } finally {
    await closeAll(maker, friend);
  }
});

test('a link to a room that is not there says so, and the game plays on this device',
     { timeout: 120000 }, async () => {
  const { context, page, errors } = await openGame(browser, `${gameUrl}#room=${'0'.repeat(32)}`);
  try {
    await waitForScreen(page);
    await waitForNotice(page, /^The friend's game has ended: there is no room with this code\.$/);
    assert.equal(await page.evaluate(() => window.tumbrix.status), null, 'the game ended');
    assert.ok(await page.locator('#friend-retry').isHidden());
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('a page served with no game server behind it says so when Play a friend is pressed',
     { timeout: 120000 }, async () => {
  const plain = await startServer();
  const { context, page, errors } = await openGame(browser, plain.url);
  try {
    await waitForScreen(page);
    // A dealt game, which a game started again would not show.
    await page.keyboard.press('Space');
    const before = await settledScreen(page);
    await page.click('#play-friend');
    await waitForNotice(page, /no game server behind it/);
    assert.ok(await page.locator('#friend').isHidden(), 'a link was offered');
    // The game goes on as it was, with no new text on its picture.
    assert.equal(differingPixels(await settledScreen(page), before), 0);
    // The browser logs the status the plain server does not have.
    assert.deepEqual(errors.filter((error) => !/status of 404/.test(error)), []);
  } finally {
    await context.close();
    await plain.close();
  }
});

// A page and a desktop program in one room, each way round: the link the page shows is the one
// --join takes, and the one --play-friend prints is the one the page opens.
const kPairs = [
  { what: 'the page makes the room and the desktop program joins', pageMakes: true },
  { what: 'the desktop program makes the room and the page joins', pageMakes: false },
];

for (const { what, pageMakes } of kPairs) {
  test(`a whole game between a page and a desktop program, the same screen at every move: ${what}`,
       { timeout: 900000 }, async () => {
    assert.ok(existsSync(desktopProgram), `no headless desktop program at ${desktopProgram}`);
    let page = null;
    let desktop = null;
    try {
      if (pageMakes) {
        page = await openGame(browser, gameUrl, { initScript: watchLongTasks });
        await waitForScreen(page.page);
        await page.page.click('#play-friend');
        await waitForNotice(page.page, /Waiting for your friend/);
        desktop = startDesktop(`--join=${await page.page.inputValue('#friend-link')}`);
        await waitForNotice(page.page, /Your friend joined: you are Player #1/);
      } else {
        desktop = startDesktop(`--play-friend=${gameUrl}`);
        await desktop.until((d) => d.link !== null, 'an invite link');
        assert.match(desktop.link, /^http:\/\/127\.0\.0\.1:\d+\/#room=[0-9a-f]{32}$/);
        page = await openGame(browser, desktop.link, { initScript: watchLongTasks });
        await waitForScreen(page.page);
        await waitForNotice(page.page, /You joined your friend's game: you are Player #2/);
      }
      const pageSeat = pageMakes ? 1 : 2;
      const loadTasks = (await page.page.evaluate(() => window.longTasks)).length;
      for (let moves = 0; ; ++moves) {
        assert.ok(moves < 300, 'the game never ended');
        const seen = await caughtUp(page.page, moves);
        await desktop.until((d) => d.news && d.news.friendJoined && !d.news.busy &&
                                   d.news.moves === moves && d.news.shownMoves === moves &&
                                   d.news.shownGame === seen.game, `move ${moves}`);
        const pageScreen = await settledScreen(page.page);
        assert.equal(differingPixels(pageScreen, await desktop.screen()), 0,
                     `the page's screen and the desktop's differ at move ${moves}`);
        if (seen.turn === 0) break;
        const pits = seen.turn === 1 ? kLowerPits : kUpperPits;
        const pit = pits.find((candidate) => differingPixels(pageScreen, picture, pitBox(candidate)) > 0);
        assert.ok(pit !== undefined, `no stones in the row of Player #${seen.turn}`);
        const [x1, y1, x2, y2] = pitBox(pit);
        const [x, y] = [Math.floor((x1 + x2) / 2), Math.floor((y1 + y2) / 2)];
        if (seen.turn === pageSeat) {
          await pressAt(page.page, x, y);
        } else {
          desktop.send(`press ${x} ${y}`);
        }
      }
      assert.deepEqual(await longTasksSince(page.page, loadTasks), [],
                       'the page was busy for more than 50 ms at a stretch');
      assert.deepEqual(page.errors, []);
      desktop.send('quit');
      await desktop.until((d) => d.ended, 'its end');
    } finally {
      desktop?.child.kill('SIGTERM');
      await page?.context.close();
    }
  });
}
