// The game's files from the server (or the worker's cache): the module and its script, each
// failure on the way put in words for the page's notice.

// The build's version, which every file the page asks for names.
export const kVersion = '@VERSION@';
// The SHA-256 of the script and the module this page was built with: a server caught half way
// through an upload may hold one of another build.
const kBuildHashes = @HASHES@;
// The worker's cache of this version, named by where this copy of the game is served.
const kCache = `tumbrix ${new URL('./', location.href).href} ${kVersion}`;

// After a start that failed, the files come from the network, past every cache.
let pastCaches = false;

// A request that failed on the way says so in words; a missing file is not a failure but
// the game's own message.
export class LoadFailure extends Error {}

async function fetchBytes(name) {
  let response;
  try {
    response = await fetch(`${name}?v=${kVersion}`, pastCaches ? { cache: 'reload' } : {});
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

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Throws unless the file is the one this page was built with. Only a secure page (https, or
// this machine) has the digest; elsewhere a mismatch shows when the module is linked.
async function checkBuild(name, bytes) {
  if (!(globalThis.crypto && crypto.subtle)) return;
  if (await sha256(bytes) === kBuildHashes[name]) return;
  throw new LoadFailure(`${name} on the server is not the one this page was built with: the ` +
                        'server holds parts of two versions, as while a new one is put up.');
}

// The module and its script, fetched once: every new game starts from them.
export async function loadModule() {
  const [script, wasm] = await Promise.all([fetchBytes('tumbrix.js'),
                                            fetchBytes('tumbrix.wasm')]);
  if (script === null || wasm === null) {
    throw new LoadFailure(`${script === null ? 'tumbrix.js' : 'tumbrix.wasm'} is missing ` +
                          'on the server.');
  }
  // Checked while the module compiles; a file that is damaged is told as that first.
  const checking = Promise.all([checkBuild('tumbrix.js', script),
                                checkBuild('tumbrix.wasm', wasm)]);
  checking.catch(() => {});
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
  await checking;
  return { compiled, run };
}

// Whether this version's files may have come from the worker's cache: only then can going to
// the network change anything.
export function mayBeCached() {
  return !pastCaches && 'serviceWorker' in navigator && navigator.serviceWorker.controller !== null;
}

// Drops this version's cache, which failed to start, and fetches past it from now on.
export async function dropCachedVersion() {
  pastCaches = true;
  try {
    await caches.delete(kCache);
  } catch (error) {
    // no cache to drop
  }
}

// Installed, or after one visit, the page plays with no network: the worker keeps this version
// (again, when it was dropped).
let workerRegistered = false;
export function keepVersion() {
  if (!('serviceWorker' in navigator) || workerRegistered) return;
  workerRegistered = true;
  navigator.serviceWorker.register('sw.js').then(() => {
    const worker = navigator.serviceWorker.controller;
    if (worker) worker.postMessage(`keep ${kVersion}`);
  }).catch(() => {});
}
