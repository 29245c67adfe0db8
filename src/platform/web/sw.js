// Makes the page an app that plays offline: on the first visit the whole folder of one version
// goes into a cache of its own; a later visit plays from it when the server gives no page. A
// version is kept only once every file of it has arrived whole and is exactly what the build
// wrote down (its SHA-256), never what a server happened to answer: a folder caught half
// uploaded, an error or a stand-in page is never kept. Each copy of the game on a site keeps
// its own caches, named by where it is served.
'use strict';

const kVersion = '@VERSION@';
// Every file of this version and its SHA-256, the page ('./') among them.
const kFiles = @FILES@;
const kCachePrefix = `tumbrix ${self.registration.scope} `;
const kCache = kCachePrefix + kVersion;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Fetches every file past the browser's own cache and checks it; throws at the first that is
// not this version's.
async function fetchVersion() {
  return Promise.all(Object.entries(kFiles).map(async ([file, hash]) => {
    const response = await fetch(new Request(file, { cache: 'reload' }));
    if (response.status !== 200) throw new Error(`${file}: the server answered ${response.status}`);
    const bytes = await response.arrayBuffer();
    if (await sha256(bytes) !== hash) throw new Error(`${file} is not of version ${kVersion}`);
    const headers = { 'Content-Type': response.headers.get('Content-Type') || '' };
    return [file, new Response(bytes, { status: 200, headers })];
  }));
}

// The cache is written only once all is in hand, so that it never holds part of a version.
async function fillCache() {
  const files = await fetchVersion();
  await caches.delete(kCache);
  const cache = await caches.open(kCache);
  try {
    for (const [file, response] of files) await cache.put(file, response);
  } catch (error) {
    await caches.delete(kCache);
    throw error;
  }
}

async function cacheComplete() {
  if (!(await caches.has(kCache))) return false;
  const cache = await caches.open(kCache);
  const held = new Set((await cache.keys()).map((request) => request.url));
  return Object.keys(kFiles).every((file) => held.has(new URL(file, self.location).href));
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    await fillCache();
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name !== kCache && name.startsWith(kCachePrefix)) await caches.delete(name);
    await self.clients.claim();
  })());
});

// The page, having started, asks for its version to be kept: the cache is filled again when the
// page dropped it for failing to start, or when it was left incomplete.
self.addEventListener('message', (event) => {
  if (event.data !== `keep ${kVersion}`) return;
  event.waitUntil((async () => {
    if (!(await cacheComplete())) await fillCache().catch(() => {});
  })());
});

function fromCache(request) {
  return caches.match(request, { cacheName: kCache });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page from the network when it answers, so that a new version shows at once;
    // otherwise (no network, an error page) this version's page.
    event.respondWith((async () => {
      try {
        const response = await fetch(request);
        if (response.ok) return response;
        return (await fromCache('./')) || response;
      } catch (error) {
        return (await fromCache('./')) || Response.error();
      }
    })());
    return;
  }
  event.respondWith((async () => (await fromCache(request)) || fetch(request))());
});
