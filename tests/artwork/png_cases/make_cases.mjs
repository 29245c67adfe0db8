// Writes the PNG cases that the picture converter and the page must judge alike, and their
// table, cases.txt: one case a line, tab-separated: the file, `take` or `refuse`, then for a
// file taken the FNV-1a (32 bits, hex) of the picture file it makes, for one refused a piece of
// text both reasons hold (`-` where they word it differently).
//   node tests/artwork/png_cases/make_cases.mjs
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { deflateSync } from 'node:zlib';

import { encodePicture, kPngSignature, pngChunk, pngCrc } from '../../web/png_file.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kWidth = 640;
const kPalette = [
  0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
  0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];
const kGrays = [0, 8, 7, 15];  // the palette's greys: 00, 55, AA, FF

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
  const parts = [kPngSignature, pngChunk('IHDR', header), ...before];
  if (type === 3) {
    parts.push(pngChunk('PLTE', palette.flatMap((c) => [c >> 16, (c >> 8) & 0xFF, c & 0xFF])));
    if (trns) parts.push(pngChunk('tRNS', trns));
  }
  parts.push(pngChunk('IDAT', deflateSync(rows, { level: 9 })), ...after, pngChunk('IEND', []));
  return Buffer.concat(parts);
}

export function fnv1a(bytes) {
  let hash = 0x811C9DC5;
  for (const byte of bytes) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return hash.toString(16).padStart(8, '0');
}

const colours = pattern(kWidth, 480, false);
const greys = pattern(kWidth, 480, true);
const tall = pattern(kWidth, 500, false);
const gamma = (value) => pngChunk('gAMA', u32(value));
const srgb = pngChunk('sRGB', [0]);
const chrm = pngChunk('cHRM', [31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000].flatMap(
    (v) => [...u32(v)]));
const plain = png({ indices: colours, type: 3, depth: 4 });
const withCrcBroken = Buffer.from(plain);
withCrcBroken[withCrcBroken.length - 13] ^= 0x55;  // the image data's check

const take = (indices) => ['take', fnv1a(encodePicture(indices))];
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
                  u32(pngCrc(Buffer.concat([Buffer.from('IHDR'), u32(20000), u32(20000),
                                            Buffer.from([8, 2, 0, 0, 0])]))),
                  // No compressed stream at all: only a refusal from the header names the size.
                  pngChunk('IDAT', Buffer.alloc(64, 0x5A)), pngChunk('IEND', [])]),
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
