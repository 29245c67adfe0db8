// The page's side of the web backend: the canvas, the audio node, the picture file, full
// screen and the page around the game. Runs before the module starts; the backend (web.cpp)
// calls it through Module.tumbrix. Input reaches the game through html5.h in web.cpp.
(function () {
  'use strict';

  const kWidth = 640;
  const kHeight = 480;
  const kPictureName = 'TUMBRIX!.DAT';
  // The program reads no further than the picture's five blocks: a longer file keeps its first
  // 160000 bytes, which is all the game would read of it.
  const kPictureBytes = 160000;
  const kStoredPictureKey = 'tumbrix-picture';
  const kSampleRateHz = 48000;
  const kAudioBlockSamples = 1024;  // the block web.cpp plans its lead by

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const bar = document.getElementById('bar');
  const consoleText = document.getElementById('console');
  const notice = document.getElementById('notice');
  const playAgain = document.getElementById('play-again');
  const defaultPicture = document.getElementById('default-picture');
  const pictureInput = document.getElementById('picture');
  const fullScreenButton = document.getElementById('full-screen');

  // What the backend calls, and what a test or a bench may look at.
  const page = {
    presents: 0,  // canvas updates so far
    firstPresentMs: null,  // since navigation began
    presentLog: null,  // an array: the time of every canvas update is added to it
    status: null,  // the exit status once the game has ended
    audioTap: null,  // an array: every block handed to Web Audio is copied into it
    toneLog: null,  // an array: every tone queued, as [frequency_hz, duration_units]
    runtimeReady: false,
  };
  Module.tumbrix = page;
  window.tumbrix = page;

  function say(text) {
    notice.textContent = text;
    notice.hidden = false;
  }

  // The picture: the player's own, kept in the browser, or the default one beside the page.
  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  function fromBase64(text) {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function storedPicture() {
    try {
      const text = localStorage.getItem(kStoredPictureKey);
      return text === null ? null : fromBase64(text);
    } catch (error) {
      return null;  // no storage in this browser: the default picture
    }
  }

  const ownPicture = storedPicture();
  defaultPicture.hidden = ownPicture === null;
  const picture = ownPicture !== null
                      ? Promise.resolve(ownPicture)
                      : fetch(kPictureName)
                            .then((response) => (response.ok ? response.arrayBuffer() : null))
                            .then((buffer) => (buffer ? new Uint8Array(buffer) : null))
                            .catch(() => null);
  // Written into the module's file system before the game starts; when it could not be
  // fetched the game itself reports the missing file.
  Module.preRun = [].concat(Module.preRun || [], () => {
    addRunDependency('picture');
    picture.then((bytes) => {
      if (bytes) FS.writeFile(kPictureName, bytes);
      removeRunDependency('picture');
    });
  });
  Module.onRuntimeInitialized = () => { page.runtimeReady = true; };

  async function acceptPicture(file) {
    if (!file) {
      say('Drop a picture file on the page to play with it.');
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      say(`${file.name} could not be read (${error.message}); the game goes on as it was.`);
      return;
    }
    try {
      localStorage.setItem(kStoredPictureKey, toBase64(bytes.subarray(0, kPictureBytes)));
    } catch (error) {
      say(`${file.name} could not be kept in this browser (${error.message}); ` +
          'the game goes on as it was.');
      return;
    }
    location.reload();
  }

  pictureInput.addEventListener('change', () => {
    const file = pictureInput.files[0];
    pictureInput.value = '';
    if (file) acceptPicture(file);
  });
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    acceptPicture(event.dataTransfer && event.dataTransfer.files[0]);
  });
  defaultPicture.addEventListener('click', () => {
    try {
      localStorage.removeItem(kStoredPictureKey);
    } catch (error) {
      // nothing was kept
    }
    location.reload();
  });
  playAgain.addEventListener('click', () => location.reload());

  // The screen: the canvas at the largest whole factor of device pixels that fits, on whole
  // device pixels, so that every pixel of the game is a sharp square.
  function layOut() {
    const full = document.fullscreenElement != null;
    bar.hidden = full;
    const ratio = window.devicePixelRatio || 1;
    const top = full ? 0 : bar.getBoundingClientRect().height;
    const width = window.innerWidth;
    const height = Math.max(0, window.innerHeight - top);
    const scale =
        Math.max(1, Math.floor(Math.min(width * ratio / kWidth, height * ratio / kHeight)));
    const left = Math.max(0, Math.floor((width * ratio - kWidth * scale) / 2)) / ratio;
    const down = Math.max(0, Math.floor((height * ratio - kHeight * scale) / 2)) / ratio;
    canvas.style.width = `${kWidth * scale / ratio}px`;
    canvas.style.height = `${kHeight * scale / ratio}px`;
    canvas.style.left = `${left}px`;
    canvas.style.top = `${Math.round(top * ratio) / ratio + down}px`;
  }
  window.addEventListener('resize', layOut);
  document.addEventListener('fullscreenchange', layOut);
  layOut();

  function toggleFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }
  fullScreenButton.addEventListener('click', () => {
    fullScreenButton.blur();  // the space bar is the game's, not the button's
    toggleFullScreen();
  });
  window.addEventListener('keydown', (event) => {
    if (event.altKey && event.key === 'Enter') {
      event.preventDefault();
      if (!event.repeat) toggleFullScreen();
    }
  }, true);
  // A right press is the game's.
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  page.present = (pointer) => {
    const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, kWidth * kHeight * 4);
    context.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0);
    const now = performance.now();
    if (page.presents++ === 0) page.firstPresentMs = now;
    if (page.presentLog) page.presentLog.push(now);
  };

  page.showPointer = (visible) => { canvas.style.cursor = visible ? '' : 'none'; };

  // The game's waits: a timer, or the first input, whichever comes first. Nothing runs in
  // between.
  let wakeWaiter = null;
  page.wait = (milliseconds) => new Promise((resolve) => {
    const timer = setTimeout(done, Math.max(0, milliseconds));
    function done() {
      clearTimeout(timer);
      if (wakeWaiter === done) wakeWaiter = null;
      resolve();
    }
    wakeWaiter = done;
  });
  page.wake = () => {
    if (wakeWaiter) wakeWaiter();
  };

  // Sound: browsers start audio only after the player's first press or key.
  const audio = { context: null, node: null, block: 0, started: false };

  function renderBlock(event) {
    const out = event.outputBuffer.getChannelData(0);
    if (!page.runtimeReady || page.status !== null) {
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
      if (!audio.started && page.status === null) audio.context.resume();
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
      if (audio.context.state === 'running') audio.started = true;
    };
    audio.node.onaudioprocess = renderBlock;
    audio.node.connect(audio.context.destination);
    if (audio.context.state !== 'running') audio.context.resume();
  }
  for (const type of ['pointerdown', 'pointerup', 'keydown', 'touchend'])
    window.addEventListener(type, startAudio, true);

  page.audioState = () => {
    if (!audio.context) return 0;
    return audio.context.state === 'running' ? 1 : 2;
  };
  page.resumeAudio = () => {
    if (audio.context) audio.context.resume();
  };
  page.suspendAudio = () => {
    if (audio.context) audio.context.suspend();
  };
  page.tonePlayed = (frequencyHz, durationUnits) => {
    if (page.toneLog) page.toneLog.push([frequencyHz, durationUnits]);
  };

  page.ended = (status, text) => {
    page.status = status;
    page.suspendAudio();
    if (text) {
      // A fatal start-up message, as the desktop prints it.
      consoleText.textContent = text;
      consoleText.hidden = false;
      canvas.hidden = true;
    }
    playAgain.hidden = false;
    playAgain.focus();
  };
})();
