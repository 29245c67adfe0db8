// Makes the page an app that plays offline: on the first visit the whole folder of one version
// goes into a cache of its own; a later visit plays from it when there is no network. A new
// version is seen on the visit after it is put up: its page comes from the network, its files
// with it, and its worker caches the whole new folder before the old cache is dropped. The two
// never mix, as every file the page asks for names its version.
'use strict';

const kVersion = '@VERSION@';
const kCache = `tumbrix-${kVersion}`;
const kFiles = [@FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // Past the browser's own cache: the worker keeps exactly what the server has now.
    await cache.addAll(kFiles.map((file) => new Request(file, { cache: 'reload' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('tumbrix-') && name !== kCache) await caches.delete(name);
    await self.clients.claim();
  })());
});

async function fromCache(request, options) {
  const cache = await caches.open(kCache);
  return cache.match(request, options);
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    // The page from the network when it answers, so that a new version shows at once;
    // otherwise this version's page.
    event.respondWith((async () => {
      try {
        const response = await fetch(request);
        if (response.ok) return response;
      } catch (error) {
        // no network: the cached page
      }
      return (await fromCache('./')) || Response.error();
    })());
    return;
  }
  event.respondWith((async () => (await fromCache(request)) || fetch(request))());
});
