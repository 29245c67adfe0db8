// The game's files from the server (or the worker's cache): the module, its script and the
// default picture, each failure on the way put in words for the page's notice.
import { kPictureBytes } from './constants.js';

// The build's version, which every file the page asks for names.
export const kVersion = '@VERSION@';

// A request that failed on the way says so in words; a missing file is not a failure but
// the game's own message.
export class LoadFailure extends Error {}

async function fetchBytes(name) {
  let response;
  try {
    response = await fetch(`${name}?v=${kVersion}`);
  } catch (error) {
    throw new LoadFailure(`${name} could not be fetched: there is no network, or the server ` +
                          'cannot be reached.');
  }
  // A server that answers every path with a page of its own has no such file.
  const type = response.headers.get('Content-Type') || '';
  const missing = response.status === 404 || response.status === 410 ||
                  (response.ok && type.startsWith('text/html'));
  if (missing) return null;
  if (!response.ok) {
    throw new LoadFailure(`${name} could not be fetched: the server answered ` +
                          `${response.status} ${response.statusText}`.trim() + '.');
  }
  try {
    return new Uint8Array(await response.arrayBuffer());
  } catch (error) {
    throw new LoadFailure(`${name} was cut short: the connection broke off.`);
  }
}

// The default picture travels deflated, a twenty-fifth of the picture file; the browser
// inflates it, quickly and off the page's thread. Null when the server has none.
export async function defaultPictureBytes() {
  const packed = await fetchBytes('picture.deflate');
  if (packed === null) return null;
  if (typeof DecompressionStream === 'undefined') {
    throw new LoadFailure('this browser is too old to unpack the picture; a newer one plays.');
  }
  let bytes;
  try {
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate'));
    bytes = new Uint8Array(await new Response(stream).arrayBuffer());
  } catch (error) {
    throw new LoadFailure(`picture.deflate is damaged (${error.message}).`);
  }
  if (bytes.length !== kPictureBytes) {
    throw new LoadFailure(`picture.deflate is damaged (it holds ${bytes.length} bytes, not ` +
                          `${kPictureBytes}).`);
  }
  return bytes;
}

// The module and its script, fetched once: every new game starts from them.
export async function loadModule() {
  const [script, wasm] = await Promise.all([fetchBytes('tumbrix.js'),
                                            fetchBytes('tumbrix.wasm')]);
  if (script === null || wasm === null) {
    throw new LoadFailure(`${script === null ? 'tumbrix.js' : 'tumbrix.wasm'} is missing ` +
                          'on the server.');
  }
  let compiled;
  try {
    compiled = await WebAssembly.compile(wasm);
  } catch (error) {
    throw new LoadFailure(`tumbrix.wasm is damaged (${error.message}).`);
  }
  let run;
  try {
    // eslint-disable-next-line no-new-func
    run = new Function('Module', new TextDecoder().decode(script));
  } catch (error) {
    throw new LoadFailure(`tumbrix.js is damaged (${error.message}).`);
  }
  return { compiled, run };
}
