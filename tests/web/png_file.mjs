// The two file formats the tests write: PNG chunks, each with its CRC, and the game's picture
// file. Plain node, nothing of the browser's, so that the PNG cases' generator can take it too.

export const kPngSignature = Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

// The CRC-32 that closes a PNG chunk, of its type and data.
export function pngCrc(bytes) {
  let c = 0xFFFFFFFF;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

// A PNG chunk of `type` holding `data` (bytes, or an array of them): length, type, data, CRC.
export function pngChunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), Buffer.from(data)]);
  const out = Buffer.alloc(body.length + 8);
  out.writeUInt32BE(body.length - 4, 0);
  body.copy(out, 4);
  out.writeUInt32BE(pngCrc(body), body.length + 4);
  return out;
}

// The picture file of colour indices, 640 a row (480 or 500 rows): four planes, each the first
// 400 rows in blocks 1 to 4, then the last 100 rows of each plane one after another in block 5.
export function encodePicture(indices) {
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
