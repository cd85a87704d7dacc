// The page's service worker: it keeps a copy of every file of the game, so
// that after one visit the page starts and plays with no network.  Each
// file comes from the network while there is one (so a new build is seen
// at once, its files all of one build) and goes into the copy; without a
// network the copy answers.
const CACHE = 'eggcatch';
const FILES = [
  './', 'eggcatch.html', 'page.js', 'controls.js', 'eggcatch.js', 'eggcatch.wasm', 'eggcatch.data',
  'eggcatch.data.js', 'speaker-player.js', 'eggcatch.webmanifest',
  'icons/eggcatch-192.png', 'icons/eggcatch-512.png', 'LICENSE',
];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(request);
      if (response.ok) await cache.put(request, response.clone());
      return response;
    } catch (error) {
      const kept = await cache.match(request, { ignoreSearch: true });
      if (kept) return kept;
      throw error;
    }
  })());
});
