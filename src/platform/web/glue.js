// The module's side of the page: the screen, the game's waits, the audio node and the end of
// the game. Runs before the module starts; the backend (web.cpp) calls it through
// Module.tumbrix, the object the page (page/main.js) hands over, which also holds the picture
// and draws the screen at its size. Input reaches the game through html5.h in web.cpp.
(function () {
  'use strict';

  const page = Module.tumbrix;
  // The screen's size from the page, which has it from the game's own headers.
  const kWidth = page.screenWidth;
  const kHeight = page.screenHeight;
  const kSampleRateHz = page.sampleRateHz;
  const kAudioBlockSamples = page.audioBlockSamples;  // the block web.cpp plans its lead by

  // A test or a bench may reach into the module.
  window.Module = Module;
  let stopped = false;

  // This run's own: the page resets its fields before it starts the next run.
  let running = false;  // from the runtime's start to the game's end

  Module.onRuntimeInitialized = () => {
    running = true;
    page.runtimeReady = true;
  };

  page.present = (pointer, left, top, width, height) => {
    if (stopped) return;
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, kWidth * kHeight * 4);
    page.show(new ImageData(pixels, kWidth, kHeight), left, top, width, height, () => {
      if (stopped) return;
      const now = performance.now();
      if (page.presents++ === 0) page.firstPresentMs = now;
      if (page.presentLog) page.presentLog.push(now);
    });
  };

  page.showPointer = (visible) => {
    document.getElementById('screen').style.cursor = visible ? '' : 'none';
  };

  // Where each press began on the canvas, to a fraction of a CSS pixel (html5.h rounds to
  // whole ones): seen first, on the way down to the canvas.
  const pressedAt = new Map();  // by touch identifier, -1 for the mouse
  function notePress(id, clientX, clientY) {
    const box = document.getElementById('screen').getBoundingClientRect();
    pressedAt.set(id, [clientX - box.left, clientY - box.top]);
  }
  // A pointer event comes before its mouse event, and only it keeps the fraction.
  function noteMouse(event) {
    if (event.pointerType === 'mouse') notePress(-1, event.clientX, event.clientY);
  }
  function noteTouches(event) {
    for (const touch of event.changedTouches) notePress(touch.identifier, touch.clientX, touch.clientY);
  }
  window.addEventListener('pointerdown', noteMouse, true);
  window.addEventListener('touchstart', noteTouches, true);
  page.pressPosition = (id, axis, whole) => {
    const at = pressedAt.get(id);
    // Only a position near what html5.h saw belongs to this press: it takes the mouse
    // event's whole CSS pixels less the canvas's fractional edge, and truncates that.
    return at && Math.abs(at[axis] - whole) < 2 ? at[axis] : whole;
  };

  // The game's waits: a timer, or the first input, whichever comes first. Nothing runs in
  // between. A stopped game waits for ever, and so never runs again.
  let wakeWaiter = null;
  // A wait of no time is a turn of the event loop: a message to ourselves, which browsers do
  // not hold back the way they hold nested timers back to 4 ms each (a think's many slices).
  const turnChannel = new MessageChannel();
  const afterTurn = [];
  turnChannel.port1.onmessage = () => {
    const next = afterTurn.shift();
    if (next) next();
  };
  page.wait = (milliseconds) => new Promise((resolve) => {
    if (stopped) return;
    if (milliseconds <= 0) {
      afterTurn.push(() => {
        if (!stopped) resolve();
      });
      turnChannel.port2.postMessage(0);
      return;
    }
    const timer = setTimeout(done, Math.max(0, milliseconds));
    function done() {
      clearTimeout(timer);
      if (wakeWaiter === done) wakeWaiter = null;
      if (!stopped) resolve();
    }
    wakeWaiter = done;
  });
  page.wake = () => {
    if (wakeWaiter) wakeWaiter();
  };

  // Words the page hands the running game (a level chosen in its bar), taken between two of
  // the game's passes.
  const requests = [];
  page.request = (word) => {
    if (stopped) return;
    requests.push(word);
    page.wake();
  };
  page.requestWaiting = () => requests.length > 0;
  page.takeRequest = () => (requests.length > 0 ? requests.shift() : null);

  // Sound: browsers start audio only after the player's first press or key.
  const audio = { context: null, node: null, block: 0, started: false };

  function renderBlock(event) {
    const out = event.outputBuffer.getChannelData(0);
    if (!page.runtimeReady || page.status !== null || stopped) {
      out.fill(0);
      return;
    }
    if (!audio.block) audio.block = Module._malloc(out.length * 4);
    Module._tumbrix_render_audio(audio.block, out.length);
    out.set(Module.HEAPF32.subarray(audio.block >> 2, (audio.block >> 2) + out.length));
    if (page.audioTap) page.audioTap.push(out.slice());
  }

  function startAudio() {
    if (audio.context) {
      // A context made on an event that allows no sound waits for the next press or key; one
      // that has run is the game's to rest and wake.
      if (!audio.started && page.status === null) audio.context.resume().catch(() => {});
      return;
    }
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    try {
      audio.context = new AudioContextClass({ sampleRate: kSampleRateHz });
      audio.node = audio.context.createScriptProcessor(kAudioBlockSamples, 1, 1);
    } catch (error) {
      audio.context = null;  // no sound on this page: the game stays silent at its pace
      return;
    }
    audio.context.onstatechange = () => {
      if (audio.context && audio.context.state === 'running') audio.started = true;
    };
    audio.node.onaudioprocess = renderBlock;
    audio.node.connect(audio.context.destination);
    if (audio.context.state !== 'running') audio.context.resume().catch(() => {});
  }
  const kAudioStarters = ['pointerdown', 'pointerup', 'keydown', 'touchend'];
  for (const type of kAudioStarters) window.addEventListener(type, startAudio, true);

  page.audioState = () => {
    if (!audio.context) return 0;
    return audio.context.state === 'running' ? 1 : 2;
  };
  page.resumeAudio = () => {
    if (audio.context) audio.context.resume().catch(() => {});
  };
  page.suspendAudio = () => {
    if (audio.context) audio.context.suspend().catch(() => {});
  };
  page.tonePlayed = (frequencyHz, durationUnits) => {
    if (page.toneLog) page.toneLog.push([frequencyHz, durationUnits]);
  };

  // The game server's WebSocket, for a friend's game (web_connection.cpp): made again by itself
  // after a break, with growing pauses, until the server has stayed out of reach for too long.
  // The events wait here for the game's next poll; nothing here ever waits. The kinds are
  // platform::ConnectionEvent::Kind's.
  const kOpened = 0;
  const kMessage = 1;
  const kLost = 2;
  const kFailed = 3;
  const connections = new Map();
  let lastConnection = 0;

  // What the page says of the connection: `page.connectionChanged({ up, everUp, failures,
  // failed })`, on every change.
  function tell(connection) {
    if (stopped || !page.connectionChanged) return;
    page.connectionChanged({
      up: connection.up, everUp: connection.everUp, failures: connection.failures,
      failed: connection.failed,
    });
  }

  function queue(connection, kind, text) {
    connection.events.push({ kind, text });
  }

  function connect(connection) {
    connection.retryTimer = null;
    if (connection.closed) return;
    let socket;
    try {
      socket = new WebSocket(connection.origin + connection.target);
    } catch (error) {
      lose(connection, null, `the address was refused (${error.message})`);
      return;
    }
    connection.socket = socket;
    const limits = connection.limits;
    const slow = setTimeout(() => lose(connection, socket, 'the server took too long to answer'),
                            limits.connectMs);
    socket.onopen = () => {
      clearTimeout(slow);
      if (connection.socket !== socket) return;
      connection.up = true;
      connection.everUp = true;
      connection.failures = 0;
      connection.retryMs = limits.firstRetryMs;
      queue(connection, kOpened, '');
      tell(connection);
    };
    socket.onmessage = (event) => {
      if (connection.socket !== socket) return;
      if (typeof event.data !== 'string') {
        lose(connection, socket, 'the server sent a binary message');
      } else if (event.data.length * 3 > limits.maxMessageBytes &&
                 new TextEncoder().encode(event.data).length > limits.maxMessageBytes) {
        lose(connection, socket, 'the server sent a message too large');
      } else if (connection.events.length >= limits.maxUnreadMessages) {
        // Made again, the connection brings the whole state anew.
        lose(connection, socket, 'too many messages were left unread');
      } else {
        queue(connection, kMessage, event.data);
      }
    };
    socket.onclose = (event) => {
      clearTimeout(slow);
      lose(connection, socket, event.reason ||
          (connection.up ? `the connection closed (${event.code})` : 'the server did not answer'));
    };
  }

  function lose(connection, socket, why) {
    if (socket !== connection.socket || connection.closed) return;
    connection.socket = null;
    if (socket) {
      socket.onopen = socket.onmessage = socket.onclose = null;
      try { socket.close(); } catch (error) { /* already closing */ }
    }
    const now = performance.now();
    if (connection.up) connection.lastUpMs = now;
    connection.up = false;
    connection.failures++;
    if (now - connection.lastUpMs >= connection.limits.giveUpMs) {
      connection.failed = true;
      connection.closed = true;
      queue(connection, kFailed, why);
    } else {
      queue(connection, kLost, why);
      retryLater(connection);
    }
    tell(connection);
  }

  function retryLater(connection) {
    clearTimeout(connection.retryTimer);
    // The browser says when the network is back: then it is tried at once.
    if (!navigator.onLine) return;
    connection.retryTimer = setTimeout(() => connect(connection), connection.retryMs);
    connection.retryMs = Math.min(connection.retryMs * 2, connection.limits.longestRetryMs);
  }

  page.openConnection = (origin, target, limits) => {
    const connection = {
      origin, target, limits, events: [], socket: null, up: false, everUp: false, failures: 0,
      failed: false, closed: false, retryMs: limits.firstRetryMs, retryTimer: null,
      lastUpMs: performance.now(),
    };
    connections.set(++lastConnection, connection);
    connect(connection);
    tell(connection);
    return lastConnection;
  };
  page.connectionSend = (id, text) => {
    const connection = connections.get(id);
    if (connection && connection.up) connection.socket.send(text);
  };
  page.connectionPoll = (id) => {
    const connection = connections.get(id);
    return connection && connection.events.length ? connection.events.shift() : null;
  };
  // The path and query of the sockets made from now on.
  page.connectionRetarget = (id, target) => {
    const connection = connections.get(id);
    if (connection) connection.target = target;
  };
  page.connectionClose = (id) => {
    const connection = connections.get(id);
    if (!connection || connection.closed) return;
    connection.closed = true;
    clearTimeout(connection.retryTimer);
    // What was sent still goes out before the close.
    if (connection.socket) connection.socket.close(1000);
    connection.socket = null;
  };
  page.connectionForget = (id) => {
    page.connectionClose(id);
    connections.delete(id);
  };
  // Try again: every connection that is down is made again now.
  function reconnect() {
    for (const connection of connections.values()) {
      if (connection.closed || connection.socket) continue;
      connection.retryMs = connection.limits.firstRetryMs;
      connect(connection);
    }
  }
  page.reconnect = reconnect;
  function networkGone() {
    for (const connection of connections.values()) {
      if (connection.socket) lose(connection, connection.socket, 'the network is gone');
    }
  }
  window.addEventListener('offline', networkGone);
  window.addEventListener('online', reconnect);

  // The page goes away, or another game takes this one's place: the game says its last word
  // (leaving a friend's room) before its sockets close.
  function leaving() {
    if (!stopped && running) Module._tumbrix_page_leaving();
  }
  window.addEventListener('pagehide', leaving);

  // Ends this run of the game for good: for a new one on the same page.
  page.stop = () => {
    leaving();
    window.removeEventListener('pagehide', leaving);
    stopped = true;
    page.request = null;
    for (const type of kAudioStarters) window.removeEventListener(type, startAudio, true);
    window.removeEventListener('pointerdown', noteMouse, true);
    window.removeEventListener('touchstart', noteTouches, true);
    if (typeof JSEvents !== 'undefined') JSEvents.removeAllEventListeners();
    window.removeEventListener('offline', networkGone);
    window.removeEventListener('online', reconnect);
    for (const id of connections.keys()) page.connectionForget(id);
    if (audio.context) {
      audio.node.onaudioprocess = null;
      audio.context.close().catch(() => {});
      audio.context = null;
    }
  };

  page.ended = (status, text) => {
    running = false;
    page.status = status;
    page.suspendAudio();
    page.gameEnded(status, text);
  };
})();
