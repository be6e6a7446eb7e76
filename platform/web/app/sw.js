// Keeps odhad's page for use with no network. The browser compares this file with the kept one
// at each start of the page; a new build changes the version below, so the new files are
// fetched, checked against their hashes and kept in a cache of their own, which replaces the old
// one at once: the next start is the new version. A set of files that does not match its hashes
// (a server half way through an update) is not kept, and the old version stays whole.
'use strict';

const VERSION = '@ODHAD_APP_VERSION@';
// Each file of the version and the SHA-256 of its bytes.
const FILES = {
@ODHAD_APP_FILES@};
const PREFIX = 'odhad-';
// Named after the content; the scope keeps apart copies at other addresses on the same server.
const CACHE = `${PREFIX}${VERSION} ${self.registration.scope}`;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function fetchChecked(name) {
  // Past the browser's HTTP cache, which may still hold a file of the old version.
  const response = await fetch(new Request(name, { cache: 'reload' }));
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  const body = await response.arrayBuffer();
  if (hex(await crypto.subtle.digest('SHA-256', body)) !== FILES[name])
    throw new Error(`${name} is not the file of version ${VERSION}`);
  const type = response.headers.get('Content-Type');
  return [name, new Response(body, { headers: type ? { 'Content-Type': type } : {} })];
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    // Every file first, so that a failed one leaves no cache behind.
    const responses = await Promise.all(Object.keys(FILES).map(fetchChecked));
    await caches.delete(CACHE);
    const cache = await caches.open(CACHE);
    for (const [name, response] of responses) await cache.put(name, response);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const scope = ` ${self.registration.scope}`;
    for (const key of await caches.keys())
      if (key.startsWith(PREFIX) && key.endsWith(scope) && key !== CACHE) await caches.delete(key);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  // The page at the folder's address, with or without ?seed=N.
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  if (!Object.prototype.hasOwnProperty.call(FILES, name)) return;
  event.respondWith((async () => {
    const kept = await caches.match(new URL(name, scope).href, { cacheName: CACHE });
    return kept || fetch(request);
  })());
});
