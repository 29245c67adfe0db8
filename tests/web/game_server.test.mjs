// The page served by the game server, tumbrix-server, as scripts/web runs it: it loads, its
// worker installs, and the page's own WebSocket makes a room on the server that served it,
// which a second one joins and plays in.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openGame, startGameServer, waitForScreen } from './support.mjs';

let server = null;
let browser = null;

before(async () => {
  server = await startGameServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.close();
});

test('the page served by the game server loads, installs its worker and plays through its endpoint',
     async () => {
  const { context, page, errors } = await openGame(browser, server.url);
  await waitForScreen(page);
  await page.evaluate(() => navigator.serviceWorker.ready);

  const heard = await page.evaluate(async () => {
    // One socket a seat; each message answered in order, as the protocol has it.
    const endpoint = `ws://${location.host}/play`;
    const open = () => new Promise((resolve, reject) => {
      const socket = new WebSocket(endpoint);
      const queue = [];
      const waiting = [];
      socket.onmessage = (event) => {
        const message = JSON.parse(event.data);
        if (waiting.length > 0) waiting.shift()(message); else queue.push(message);
      };
      socket.onerror = () => reject(new Error('the endpoint refused the page'));
      socket.onopen = () => resolve({
        send: (message) => socket.send(JSON.stringify({ v: 1, ...message })),
        next: () => (queue.length > 0 ? Promise.resolve(queue.shift())
          : new Promise((done) => waiting.push(done))),
      });
    });
    const creator = await open();
    creator.send({ type: 'create' });
    const welcome = await creator.next();
    await creator.next();
    const joiner = await open();
    joiner.send({ type: 'join', room: welcome.room });
    const joined = await joiner.next();
    const joinerState = await joiner.next();
    await creator.next();
    creator.send({ type: 'move', game: joinerState.game, ply: 0, pit: 9 });
    const seen = [await creator.next(), await joiner.next()];
    joiner.send({ type: 'move', game: 1, ply: 1, pit: 12 });
    const refusal = await joiner.next();
    return { welcome, joined, seen, refusal };
  });
  assert.equal(heard.welcome.seat, 1);
  assert.match(heard.welcome.room, /^[0-9a-f]{32}$/);
  assert.equal(heard.joined.seat, 2);
  for (const state of heard.seen) {
    assert.deepEqual(state.moves, [9]);
    assert.equal(state.seat2, 'here');
  }
  assert.equal(heard.refusal.code, 'not_your_pit');
  assert.deepEqual(errors, []);
  assert.ok(!server.log().includes(heard.welcome.token));
  await context.close();
});
