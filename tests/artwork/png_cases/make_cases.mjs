// Writes the PNG cases that the picture converter and the page must judge alike, and their
// table, cases.txt: one case a line, tab-separated: the file, `take` or `refuse`, then for a
// file taken the FNV-1a (32 bits, hex) of the picture file it makes, for one refused a piece of
// text both reasons hold (`-` where they word it differently).
//   node tests/artwork/png_cases/make_cases.mjs
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));
const kWidth = 640;
const kPalette = [
  0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
const kGrays = [0, 8, 7, 15];  // the palette's greys: 00, 55, AA, FF

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc(bytes) {
  let c = 0xFFFFFFFF;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}
function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), Buffer.from(data)]);
  const out = Buffer.alloc(body.length + 8);
  out.writeUInt32BE(data.length, 0);
  body.copy(out, 4);
  out.writeUInt32BE(crc(body), body.length + 4);
  return out;
}
const u32 = (value) => { const b = Buffer.alloc(4); b.writeUInt32BE(value); return b; };

// Colour indices of a case's picture: coloured bands, or the greys alone.
function pattern(width, height, grays) {
  const indices = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const band = ((x >> 3) + (y >> 2)) % 16;
      indices[y * width + x] = grays ? kGrays[band % 4] : band;
    }
  return indices;
}

// A PNG of the indices: `type` 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA, at `depth`
// bits a sample; `sample(index, channel)` gives a sample's value; `before` and `after` are
// chunks put before and after the image data.
function png({ width = kWidth, height = 480, indices, type, depth = 8, before = [],
               after = [], sample = null, palette = kPalette, trns = null }) {
  const channels = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }[type];
  const rowBits = width * channels * depth;
  const rowBytes = Math.ceil(rowBits / 8);
  const rows = Buffer.alloc(height * (1 + rowBytes));
  const value = sample || ((index, channel) => {
    const rgb = kPalette[index];
    if (type === 3) return index;
    if (type === 0 || type === 4) {
      if (channel === 1) return (1 << depth) - 1;
      return Math.round((rgb & 0xFF) / 255 * ((1 << depth) - 1));
    }
    if (channel === 3) return (1 << depth) - 1;
    const byte = (rgb >> (16 - 8 * channel)) & 0xFF;
    return depth === 16 ? byte * 257 : byte;
  });
  for (let y = 0; y < height; ++y) {
    const start = y * (1 + rowBytes) + 1;
    let bit = 0;
    for (let x = 0; x < width; ++x) {
      for (let channel = 0; channel < channels; ++channel, bit += depth) {
        const v = value(indices[y * width + x], channel, x, y);
        if (depth === 16) {
          rows.writeUInt16BE(v, start + bit / 8);
        } else if (depth === 8) {
          rows[start + bit / 8] = v;
        } else {
          rows[start + (bit >> 3)] |= v << (8 - depth - (bit & 7));
        }
      }
    }
  }
  const header = Buffer.concat([u32(width), u32(height), Buffer.from([depth, type, 0, 0, 0])]);
  const parts = [Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
                 chunk('IHDR', header), ...before];
  if (type === 3) {
    parts.push(chunk('PLTE', palette.flatMap((c) => [c >> 16, (c >> 8) & 0xFF, c & 0xFF])));
    if (trns) parts.push(chunk('tRNS', trns));
  }
  parts.push(chunk('IDAT', deflateSync(rows, { level: 9 })), ...after, chunk('IEND', []));
  return Buffer.concat(parts);
}

// The picture file of the indices (480 or 500 rows): four planes, each the first 400 rows in
// blocks 1 to 4, then the last 100 rows of each plane one after another in block 5.
function pictureFile(indices) {
  const bytes = new Uint8Array(160000);
  for (let i = 0; i < indices.length; ++i) {
    const byte = i >> 3;
    for (let plane = 0; plane < 4; ++plane) {
      if (!((indices[i] >> plane) & 1)) continue;
      const at = byte < 32000 ? plane * 32000 + byte : 128000 + plane * 8000 + byte - 32000;
      bytes[at] |= 0x80 >> (i & 7);
    }
  }
  return bytes;
}
export function fnv1a(bytes) {
  let hash = 0x811C9DC5;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return hash.toString(16).padStart(8, '0');
}

const colours = pattern(kWidth, 480, false);
const greys = pattern(kWidth, 480, true);
const tall = pattern(kWidth, 500, false);
const gamma = (value) => chunk('gAMA', u32(value));
const srgb = chunk('sRGB', [0]);
const chrm = chunk('cHRM', [31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000].flatMap(
    (v) => [...u32(v)]));
const plain = png({ indices: colours, type: 3, depth: 4 });
const withCrcBroken = Buffer.from(plain);
withCrcBroken[withCrcBroken.length - 13] ^= 0x55;  // the image data's check

const take = (indices) => ['take', fnv1a(pictureFile(indices))];
const cases = [
  ['palette-4-bit.png', plain, take(colours)],
  ['palette-8-bit.png', png({ indices: colours, type: 3 }), take(colours)],
  ['rgb-8-bit.png', png({ indices: colours, type: 2 }), take(colours)],
  ['rgba-8-bit-opaque.png', png({ indices: colours, type: 6 }), take(colours)],
  ['grey-8-bit.png', png({ indices: greys, type: 0 }), take(greys)],
  ['grey-2-bit.png', png({ indices: greys, type: 0, depth: 2 }), take(greys)],
  ['grey-alpha-8-bit.png', png({ indices: greys, type: 4 }), take(greys)],
  ['palette-gama-1.0.png', png({ indices: colours, type: 3, depth: 4, before: [gamma(100000)] }),
   take(colours)],
  ['rgb-gama-0.45-chrm.png', png({ indices: colours, type: 2, before: [gamma(45455), chrm] }),
   take(colours)],
  ['rgb-gama-2.2.png', png({ indices: colours, type: 2, before: [gamma(220000)] }),
   take(colours)],
  ['rgb-srgb.png', png({ indices: colours, type: 2, before: [srgb, gamma(45455)] }),
   take(colours)],
  ['palette-unused-transparent-entry.png',
   png({ indices: greys, type: 3, trns: [255, 0] }), take(greys)],
  ['palette-used-transparent-entry.png',
   png({ indices: greys, type: 3, trns: [0] }), ['refuse', 'not opaque']],
  ['palette-640-x-500.png', png({ indices: tall, type: 3, depth: 4, height: 500 }), take(tall)],
  ['rgba-one-pixel-not-opaque.png',
   png({ indices: colours, type: 6,
         sample: (index, channel, x, y) => (channel === 3 ? (x === 5 && y === 7 ? 254 : 255)
                                                           : (kPalette[index] >> (16 - 8 * channel)) & 0xFF) }),
   ['refuse', 'pixel (5, 7)']],
  ['rgb-one-pixel-off-palette.png',
   png({ indices: colours, type: 2,
         sample: (index, channel, x, y) => ((x === 3 && y === 2 && channel === 2) ? 0xAB
                                            : (kPalette[index] >> (16 - 8 * channel)) & 0xFF) }),
   ['refuse', 'pixel (3, 2)']],
  ['rgb-16-bit-exact.png', png({ indices: colours, type: 2, depth: 16 }), ['refuse', '16 bits']],
  ['grey-16-bit-exact.png', png({ indices: greys, type: 0, depth: 16 }), ['refuse', '16 bits']],
  ['palette-641-x-480.png', png({ indices: pattern(641, 480, false), width: 641, type: 3 }),
   ['refuse', '641 x 480']],
  ['palette-640-x-479.png', png({ indices: pattern(640, 479, false), height: 479, type: 3 }),
   ['refuse', '640 x 479']],
  ['rgb-20000-x-20000-header.png',
   Buffer.concat([plain.subarray(0, 16), u32(20000), u32(20000), Buffer.from([8, 2, 0, 0, 0]),
                  u32(crc(Buffer.concat([Buffer.from('IHDR'), u32(20000), u32(20000),
                                         Buffer.from([8, 2, 0, 0, 0])]))),
                  // No compressed stream at all: only a refusal from the header names the size.
                  chunk('IDAT', Buffer.alloc(64, 0x5A)), chunk('IEND', [])]),
   ['refuse', '20000 x 20000']],
  ['palette-cut-short.png', plain.subarray(0, plain.length - 200), ['refuse', '-']],
  ['palette-image-data-check-broken.png', withCrcBroken, ['refuse', '-']],
];

const table = ['# file\tverdict\tpicture file FNV-1a, or a piece of the reason'];
for (const [name, bytes, [verdict, detail]] of cases) {
  writeFileSync(path.join(here, name), bytes);
  table.push(`${name}\t${verdict}\t${detail}`);
}
writeFileSync(path.join(here, 'cases.txt'), `${table.join('\n')}\n`);
