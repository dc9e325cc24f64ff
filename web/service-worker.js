// Keeps the page, its code, its data and its icons after the first visit, so the game starts from
// here on the next one and plays without a network. scripts/web fills in the cache's name, which
// carries a hash of the build's files, and the list of those files: a new build is a new worker
// with a new cache, and the old one is dropped once the new one has everything.
'use strict';

const cacheName = 'quillow-@BUILD_HASH@';
const files = [@BUILD_FILES@];

self.addEventListener('install', (event) => {
  // Fetched anew, past the browser's own cache: a half-old set would not start.
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('quillow-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page under any of its addresses (the folder, index.html, with a query) is the one page.
  const key = request.mode === 'navigate' ? 'index.html' : request;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(key, { ignoreSearch: true }))
    .then((kept) => kept ?? fetch(request)));
});
