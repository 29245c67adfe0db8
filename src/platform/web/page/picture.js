// The player's own picture: a PNG or a picture file checked as the converter checks it, turned
// into the picture file the game reads, and kept in the browser across visits and versions.
import {
  kHeight, kLowerPlaneBytes, kPalette, kPictureBytes, kPictureRows, kUpperPlaneBytes, kWidth,
} from './constants.js';
import { kStoredPictureKey } from './storage.js';

export const kPictureRule = `a picture is a PNG of ${kWidth} x ${kHeight} pixels in the ` +
                            `16 screen colours, or a picture file of ${kPictureBytes} bytes`;

// A palette colour's index from its channels, each 0x00, 0x55, 0xAA or 0xFF: a channel's
// step (0 to 3, -1 for any other value), then the three steps together.
const kChannelStep = new Int8Array(256).fill(-1);
for (let step = 0; step < 4; ++step) kChannelStep[step * 0x55] = step;
const kIndexOfSteps = new Int8Array(64).fill(-1);
kPalette.forEach((rgb, index) => {
  kIndexOfSteps[kChannelStep[rgb >> 16] * 16 + kChannelStep[(rgb >> 8) & 0xFF] * 4 +
                kChannelStep[rgb & 0xFF]] = index;
});

// The picture file from the screen's colour indices, 640 a row: four planes, each the upper
// rows in blocks 1 to 4, then the lower rows of each plane one after another in block 5.
function pictureFileOfIndices(indices, rows) {
  const bytes = new Uint8Array(kPictureBytes);
  for (let byte = 0; byte < rows * kWidth / 8; ++byte) {
    let planes = 0;  // the four planes' bits of this byte, eight each
    for (let i = 8 * byte, end = i + 8; i < end; ++i) {
      const index = indices[i];
      planes = ((planes << 1) & 0xFEFEFEFE) | (index & 1) | ((index & 2) << 7) |
               ((index & 4) << 14) | ((index & 8) << 21);
    }
    for (let plane = 0; plane < 4; ++plane) {
      const at = byte < kUpperPlaneBytes
                     ? plane * kUpperPlaneBytes + byte
                     : 4 * kUpperPlaneBytes + plane * kLowerPlaneBytes + byte - kUpperPlaneBytes;
      bytes[at] = (planes >>> (8 * plane)) & 0xFF;
    }
  }
  return bytes;
}

// The picture file from RGBA pixels, 640 wide. Throws where a pixel is not opaque or not one
// of the 16 colours.
function pictureFileOf(rgba, rows) {
  const indices = new Uint8Array(rows * kWidth);
  for (let i = 0; i < indices.length; ++i) {
    const at = 4 * i;
    const r = kChannelStep[rgba[at]];
    const g = kChannelStep[rgba[at + 1]];
    const b = kChannelStep[rgba[at + 2]];
    const index = r < 0 || g < 0 || b < 0 ? -1 : kIndexOfSteps[r * 16 + g * 4 + b];
    if (index < 0 || rgba[at + 3] !== 255) {
      const hex = ((rgba[at] << 16) | (rgba[at + 1] << 8) | rgba[at + 2]).toString(16);
      throw new Error(`pixel (${i % kWidth}, ${Math.floor(i / kWidth)}) is ` +
                      `#${hex.toUpperCase().padStart(6, '0')}` +
                      `${rgba[at + 3] !== 255 ? ' and not opaque' : ''}`);
    }
    indices[i] = index;
  }
  return pictureFileOfIndices(indices, rows);
}

// The default picture: the game's first screen, which the page carries (first_screen.js) and
// the build has checked is the picture, with nothing to fetch or to miss offline. Worked out in
// a task of its own once the first screen is on the page, which it would hold up. Null when the
// page's picture cannot be unpacked: the game then says that its picture file is missing.
export async function defaultPicture() {
  const firstScreen = window.tumbrixFirstScreen;
  if (firstScreen) await firstScreen.drawn;
  await new Promise((resolve) => setTimeout(resolve));
  const screen = firstScreen && await firstScreen.colourIndices();
  if (!screen || screen.width !== kWidth || screen.height !== kHeight) return null;
  return pictureFileOfIndices(screen.indices, screen.height);
}

// The reason to refuse a PNG from its header alone, before the browser decodes (and finds the
// memory for) a single row; null to go on. A picture's colours are its samples as stored: the
// browser is asked to leave the colour space chunks aside, and a 16-bit sample, which the
// browser would hand over cut to 8 bits, is refused as the converter refuses it.
function refusalFromHeader(bytes) {
  const header = 8 + 8;  // the signature, then the header chunk's length and type
  const type = String.fromCharCode(...bytes.subarray(12, 16));
  if (bytes.length < header + 13 || type !== 'IHDR') return 'it cannot be decoded';
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const width = view.getUint32(header);
  const height = view.getUint32(header + 4);
  if (width !== kWidth || (height !== kHeight && height !== kPictureRows))
    return `it is ${width} x ${height} pixels`;
  if (bytes[header + 8] === 16) {
    return 'it has 16 bits a sample; a picture has 8 bits a sample at most (save it with 8 ' +
           'bits, or with a palette)';
  }
  return null;
}

// A PNG as the browser decodes it, checked as the converter checks it: 640 pixels wide, 480
// (or the file's 500) high, every pixel opaque and one of the 16 colours. Throws a reason.
async function pictureFromPng(bytes) {
  const refusal = refusalFromHeader(bytes);
  if (refusal) throw new Error(refusal);
  const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                        { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  if (image.width !== kWidth || (image.height !== kHeight && image.height !== kPictureRows)) {
    const size = `${image.width} x ${image.height}`;
    image.close();
    throw new Error(`it is ${size} pixels`);
  }
  const drawing = document.createElement('canvas');
  drawing.width = image.width;
  drawing.height = image.height;
  const drawingContext = drawing.getContext('2d', { willReadFrequently: true });
  drawingContext.drawImage(image, 0, 0);
  image.close();
  return pictureFileOf(drawingContext.getImageData(0, 0, drawing.width, drawing.height).data,
                       drawing.height);
}

function isPng(bytes) {
  const signature = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A];
  return bytes.length >= 8 && signature.every((byte, i) => bytes[i] === byte);
}

// A file's bytes as the picture file the game reads, or the reason they are none.
export async function pictureOfFile(bytes) {
  if (isPng(bytes)) {
    try {
      return { picture: await pictureFromPng(bytes) };
    } catch (error) {
      if (error.name === 'InvalidStateError' || !error.message)
        return { reason: 'it cannot be decoded' };
      return { reason: error.message };
    }
  }
  if (bytes.length === kPictureBytes) return { picture: bytes };
  return { reason: `it is ${bytes.length} bytes and no PNG` };
}

function toBase64(bytes) {
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// The picture the player chose on an earlier visit, or null.
export function storedPicture() {
  try {
    const text = localStorage.getItem(kStoredPictureKey);
    if (text === null) return null;
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes.length === kPictureBytes ? bytes : null;
  } catch (error) {
    return null;  // no storage in this browser: the default picture
  }
}

// Throws when the browser cannot keep it.
export function keepPicture(bytes) {
  localStorage.setItem(kStoredPictureKey, toBase64(bytes));
}

export function forgetPicture() {
  try {
    localStorage.removeItem(kStoredPictureKey);
  } catch (error) {
    // nothing was kept
  }
}
