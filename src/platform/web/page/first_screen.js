// The game's first screen, shown while its module loads: the build draws it on the headless
// backend (tools/screenshot) and puts it here as a palette PNG, which this script unpacks at
// once, with no wait for the browser's image decoder: inflated by the browser's own inflater
// (in Chromium, within the microtasks right after this script), else by ours, and turned into
// pixels by expand_rows.wat. It goes on the canvas the game draws on, as the game draws it
// (nearest at the whole factor, which the browser smooths down to the page); the game's own
// first frame is the same pixels, and takes its place without a change. A picture of the
// player's own waits for the game: this one would be the wrong screen.
import { kStoredPictureKey } from './storage.js';

const kFirstScreenPng = '@FIRST_SCREEN@';
// expand_rows.wat, which turns the rows into the canvas's pixels.
const kExpandRowsWasm = '@EXPAND_ROWS_WASM@';

// What screen.js takes over: the unpacked screen (on a canvas, and as RGBA words), when
// it was shown, and whether the game came first. `drawn` resolves once the first frame with it
// is on the page, `presented` once that frame is on the screen (both at once when it is not
// shown): work that can wait goes after them.
const firstScreen = {
  source: null, pixels: null, shownMs: null, gameFirst: false, drawn: null, presented: null,
};
window.tumbrixFirstScreen = firstScreen;
// A page the browser does not draw (a tab in the background) has no frames to wait for.
const kLongestFrameWaitMs = 250;

const damaged = () => new Error('the picture\'s data is damaged');

// Our own inflater, for a browser without DecompressionStream: inflates a zlib stream into
// `out` and returns the bytes inflated; more than `out` holds is a damaged stream. A run
// repeated from far enough back is copied whole by the browser. A damaged stream throws: past
// its end it would read zeros for ever.
function inflateHere(data, out) {
  let at = 2;  // past the zlib header
  let bitBuffer = 0;
  let bitCount = 0;
  let written = 0;
  // A code may look a few bytes beyond the last one it takes; no further.
  const readLimit = data.length + 4;
  const fill = (count) => {
    while (bitCount < count) {
      if (at >= readLimit) throw damaged();
      bitBuffer |= (data[at++] | 0) << bitCount;  // past the end: zeros
      bitCount += 8;
    }
  };
  const bits = (count) => {
    fill(count);
    const value = bitBuffer & ((1 << count) - 1);
    bitBuffer >>>= count;
    bitCount -= count;
    return value;
  };
  // A canonical Huffman code from its code lengths, as a table of every bit pattern as long
  // as its longest code (least significant bit first): the symbol, and how long its code is.
  const code = (lengths) => {
    let longest = 1;
    const counts = new Uint16Array(16);
    for (const length of lengths) {
      counts[length]++;
      if (length > longest) longest = length;
    }
    counts[0] = 0;
    const next = new Uint16Array(16);
    for (let length = 1, value = 0; length < 16; ++length) {
      value = (value + counts[length - 1]) << 1;
      next[length] = value;
    }
    const entries = new Uint32Array(1 << longest);
    lengths.forEach((length, symbol) => {
      if (!length) return;
      let value = next[length]++;
      let reversed = 0;
      for (let i = 0; i < length; ++i, value >>= 1) reversed = (reversed << 1) | (value & 1);
      for (let k = reversed; k < entries.length; k += 1 << length)
        entries[k] = (symbol << 4) | length;
    });
    return { entries, longest };
  };
  // A pattern that is no code (a damaged stream) takes no bits: it would be read for ever.
  const decode = ({ entries, longest }) => {
    fill(longest);
    const entry = entries[bitBuffer & ((1 << longest) - 1)];
    if (!(entry & 15)) throw damaged();
    bitBuffer >>>= entry & 15;
    bitCount -= entry & 15;
    return entry >> 4;
  };
  const kLengthBase = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59,
                       67, 83, 99, 115, 131, 163, 195, 227, 258];
  const kLengthBits = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4,
                       5, 5, 5, 5, 0];
  const kDistanceBase = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385,
                         513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577];
  const kCodeLengthOrder = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15];
  let last = 0;
  while (!last) {
    last = bits(1);
    const type = bits(2);
    if (type === 0) {
      bitBuffer = 0;
      bitCount = 0;
      const length = data[at] | (data[at + 1] << 8);
      if (at + 4 + length > data.length) throw damaged();
      if (written + length > out.length) throw damaged();
      out.set(data.subarray(at + 4, at + 4 + length), written);
      written += length;
      at += 4 + length;
      continue;
    }
    let lengths;
    let literals = 288;
    if (type === 1) {
      lengths = new Uint8Array(320);
      lengths.fill(8, 0, 144).fill(9, 144, 256).fill(7, 256, 280).fill(8, 280, 288).fill(5, 288);
    } else {
      literals = bits(5) + 257;
      const distances = bits(5) + 1;
      const codeLengths = new Uint8Array(19);
      for (let i = 0, n = bits(4) + 4; i < n; ++i) codeLengths[kCodeLengthOrder[i]] = bits(3);
      const lengthCode = code(codeLengths);
      lengths = new Uint8Array(literals + distances);
      for (let i = 0; i < lengths.length;) {
        const symbol = decode(lengthCode);
        if (symbol < 16) {
          lengths[i++] = symbol;
          continue;
        }
        const repeat = symbol === 16 ? 3 + bits(2) : symbol === 17 ? 3 + bits(3) : 11 + bits(7);
        lengths.fill(symbol === 16 ? lengths[i - 1] : 0, i, i + repeat);
        i += repeat;
      }
    }
    const literalCode = code(lengths.subarray(0, literals));
    const distanceCode = code(lengths.subarray(literals));
    // The literal code's lookup written out here: it runs once a symbol, the most of the work.
    const literalEntries = literalCode.entries;
    const literalLongest = literalCode.longest;
    const literalMask = (1 << literalLongest) - 1;
    for (;;) {
      while (bitCount < literalLongest) {
        if (at >= readLimit) throw damaged();
        bitBuffer |= (data[at++] | 0) << bitCount;
        bitCount += 8;
      }
      const entry = literalEntries[bitBuffer & literalMask];
      if (!(entry & 15)) throw damaged();
      bitBuffer >>>= entry & 15;
      bitCount -= entry & 15;
      let symbol = entry >> 4;
      if (symbol < 256) {
        if (written >= out.length) throw damaged();
        out[written++] = symbol;
      } else if (symbol === 256) {
        break;
      } else {
        symbol -= 257;
        const length = kLengthBase[symbol] + bits(kLengthBits[symbol]);
        const distanceSymbol = decode(distanceCode);
        const distance = kDistanceBase[distanceSymbol] +
                         bits(distanceSymbol < 4 ? 0 : (distanceSymbol >> 1) - 1);
        const from = written - distance;
        if (from < 0 || written + length > out.length) throw damaged();
        if (distance >= length) {
          out.copyWithin(written, from, from + length);
        } else {
          for (let i = 0; i < length; ++i) out[written + i] = out[from + i];
        }
        written += length;
      }
    }
  }
  return written;
}

// The CRC-32 of a PNG chunk's type and body: a page damaged on the way is told from the build's.
// By a table of every byte's, four bits at a time: the least work before the first screen.
const kCrcOfNibble = new Int32Array(16);
for (let n = 0; n < 16; ++n) {
  let crc = n;
  for (let k = 0; k < 4; ++k) crc = crc & 1 ? 0xEDB88320 ^ (crc >>> 1) : crc >>> 1;
  kCrcOfNibble[n] = crc;
}
function chunkCrc(bytes) {
  let crc = -1;
  for (let i = 0; i < bytes.length; ++i) {
    crc ^= bytes[i];
    crc = kCrcOfNibble[crc & 15] ^ (crc >>> 4);
    crc = kCrcOfNibble[crc & 15] ^ (crc >>> 4);
  }
  return (crc ^ -1) >>> 0;
}

// Base64 decoded by the browser where it can, else through a string.
function bytesOfBase64(text) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// The build's PNG taken apart: 4 bits a pixel, a palette, every row unfiltered, as the build
// writes it; null for anything else, or for a chunk that is not as the build wrote it.
function parseFirstScreen() {
  // The image data's own checksum (zlib's) is checked by the browser's inflater, not by ours.
  const browserInflates = typeof DecompressionStream === 'function';
  const png = bytesOfBase64(kFirstScreenPng);
  const word = (at) => ((png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]) >>> 0;
  let width = 0;
  let height = 0;
  let palette = null;
  const data = [];
  for (let at = 8; at + 12 <= png.length;) {
    const length = word(at);
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    const body = png.subarray(at + 8, at + 8 + length);
    if (at + 12 + length > png.length) return null;
    if ((type !== 'IDAT' || !browserInflates) &&
        chunkCrc(png.subarray(at + 4, at + 8 + length)) !== word(at + 8 + length)) return null;
    if (type === 'IHDR') {
      width = word(at + 8);
      height = word(at + 12);
      if (body[8] !== 4 || body[9] !== 3 || body[12] !== 0 || width % 2) return null;
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  if (!palette || !width) return null;
  const stream = new Uint8Array(data.reduce((sum, part) => sum + part.length, 0));
  data.reduce((offset, part) => { stream.set(part, offset); return offset + part.length; }, 0);
  return { width, height, palette, stream };
}

// Exactly `size` bytes inflated from a zlib stream; throws when the stream is damaged or of
// another size. The browser's inflater also checks the stream's checksum.
async function inflate(stream, size) {
  const out = new Uint8Array(size);
  if (typeof DecompressionStream !== 'function') {
    if (inflateHere(stream, out) !== size) throw damaged();
    return out;
  }
  const inflater = new DecompressionStream('deflate');
  const writer = inflater.writable.getWriter();
  // A damaged stream fails these too; the reader says so.
  writer.write(stream).catch(() => {});
  writer.close().catch(() => {});
  const reader = inflater.readable.getReader();
  for (let length = 0; ;) {
    const { done, value } = await reader.read();
    if (done) {
      if (length !== size) throw damaged();
      return out;
    }
    if (length + value.length > size) throw damaged();
    out.set(value, length);
    length += value.length;
  }
}

// The image as the PNG holds it, unpacked once for the first screen and the default picture:
// its size, palette and rows, each a filter byte (0: every row is unfiltered, as the build
// writes it) and then two pixels a byte. Null for a damaged page.
let unpacked = null;
function unpackFirstScreen() {
  if (!unpacked) unpacked = (async () => {
    const png = parseFirstScreen();
    if (!png) return null;
    const rowBytes = png.width / 2 + 1;
    const rows = await inflate(png.stream, rowBytes * png.height);
    for (let y = 0; y < png.height; ++y)
      if (rows[y * rowBytes] !== 0) return null;
    return { width: png.width, height: png.height, palette: png.palette, rowBytes, rows };
  })().catch(() => null);
  return unpacked;
}

// The first screen as the screen's colour indices, one a byte, `width` a row. The build has
// checked that the first screen is the default picture (whose rows below the screen are
// blank), so this is also the picture the game is given: the page carries it once. Null when
// the page's picture cannot be unpacked.
firstScreen.colourIndices = async () => {
  const image = await unpackFirstScreen();
  if (!image) return null;
  const { width, height, rowBytes, rows } = image;
  const indices = new Uint8Array(width * height);
  for (let y = 0, at = 0; y < height; ++y) {
    for (let i = y * rowBytes + 1, end = i + width / 2; i < end; ++i) {
      indices[at++] = rows[i] >> 4;
      indices[at++] = rows[i] & 15;
    }
  }
  return { indices, width, height };
};

function ownPictureStored() {
  try {
    return localStorage.getItem(kStoredPictureKey) !== null;
  } catch (error) {
    return false;  // no storage: nothing of the player's can be shown
  }
}

// The first screen's pixels as RGBA words, turned from its rows by expand_rows.wat, in that
// module's memory: a table of what each byte becomes, the rows, then the pixels.
function pixelsOf({ width, height, palette, rowBytes, rows }) {
  const module = new WebAssembly.Module(bytesOfBase64(kExpandRowsWasm));
  const { memory, expand } = new WebAssembly.Instance(module).exports;
  const kTableBytes = 256 * 8;
  const pixelsAt = (kTableBytes + rows.length + 7) & ~7;
  const kPage = 65536;
  const pagesNeeded = Math.ceil((pixelsAt + 4 * width * height) / kPage);
  memory.grow(pagesNeeded - memory.buffer.byteLength / kPage);
  const colours = new Uint32Array(16);
  for (let i = 0; i < palette.length / 3 && i < 16; ++i)
    colours[i] = 0xFF000000 | (palette[3 * i + 2] << 16) | (palette[3 * i + 1] << 8) | palette[3 * i];
  const table = new Uint32Array(memory.buffer, 0, 2 * 256);
  for (let byte = 0; byte < 256; ++byte) {
    table[2 * byte] = colours[byte >> 4];
    table[2 * byte + 1] = colours[byte & 15];
  }
  new Uint8Array(memory.buffer, kTableBytes, rows.length).set(rows);
  expand(kTableBytes, height, rowBytes, pixelsAt);
  return new ImageData(new Uint8ClampedArray(memory.buffer, pixelsAt, 4 * width * height),
                       width, height);
}

// Puts the unpacked first screen on the canvas, unless the game has drawn its own.
function drawFirstScreen(screen) {
  if (firstScreen.gameFirst) return false;
  const { width, height } = screen;
  const image = pixelsOf(screen);
  const source = document.createElement('canvas');
  source.width = width;
  source.height = height;
  source.getContext('2d', { alpha: false }).putImageData(image, 0, 0);
  firstScreen.source = source;
  firstScreen.pixels = new Uint32Array(image.data.buffer, image.data.byteOffset, width * height);
  const canvas = document.getElementById('screen');
  const factor = window.tumbrixLayout();
  canvas.width = width * factor;
  canvas.height = height * factor;
  // Drawn at once: the next frame shows it.
  const context = canvas.getContext('2d', { alpha: false });
  context.imageSmoothingEnabled = false;
  context.drawImage(source, 0, 0, canvas.width, canvas.height);
  return true;
}

async function showFirstScreen() {
  // A damaged build's picture is not shown: the game draws its first screen soon enough.
  const image = await unpackFirstScreen();
  try {
    if (!image || !drawFirstScreen(image)) return;
  } catch (error) {
    return;
  }
  await new Promise((resolve) => {
    requestAnimationFrame(() => {
      if (!firstScreen.gameFirst) firstScreen.shownMs = performance.now();
      resolve();
    });
    setTimeout(resolve, kLongestFrameWaitMs);
  });
}

firstScreen.drawn = ownPictureStored() ? Promise.resolve() : showFirstScreen();
// Once the frame that shows it is on the screen, as the browser's first paint with content
// tells; where it does not tell, a frame later.
function framePresented() {
  return new Promise((resolve) => {
    setTimeout(resolve, kLongestFrameWaitMs);
    if (!(window.PerformanceObserver &&
          (PerformanceObserver.supportedEntryTypes || []).includes('paint'))) {
      requestAnimationFrame(resolve);
      return;
    }
    new PerformanceObserver((entries, observer) => {
      if (!entries.getEntriesByName('first-contentful-paint').length) return;
      observer.disconnect();
      resolve();
    }).observe({ type: 'paint', buffered: true });
  });
}
firstScreen.presented = firstScreen.drawn.then(() => firstScreen.shownMs !== null &&
                                                     framePresented());
