// The service worker: keeps this build's whole site in a cache of its own after
// the first visit and answers from it, so the game starts without a network.
// The build writes kBuild: its files with their SHA-256 digests and a version
// made from them. A new build is a new cache, filled and checked completely
// before it is used; the old one is deleted once the new one takes over.
'use strict';

const kBuild = null; // written by the build
const kBase = new URL('./', self.location.href).href;
// Caches belong to the whole origin, not to a worker's folder: a second copy of
// the site on the same host (a test copy beside the stable one) has caches of its
// own, and each copy's names start with its folder so that neither deletes the
// other's.
const kCachePrefix = `plinkhaven ${new URL(kBase).pathname} `;
const kCacheName = kCachePrefix + kBuild.version;
// What builds before the folder was in the name called their caches.
const kUnplacedCache = /^plinkhaven-[0-9a-f]+$/;

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

// One file of the build, as the server sends it now. A file that is not the
// one this worker was built with (a server half-way through an upload, or a
// stale copy in between) fails the whole install: the old build stays in use
// and the browser tries again at the next visit.
async function fetchChecked(name, digest) {
  const response = await fetch(new URL(name, kBase), { cache: 'no-cache', credentials: 'same-origin' });
  if (!response.ok) throw new Error(`${name}: the server answered ${response.status}`);
  const bytes = await response.arrayBuffer();
  const got = hex(await crypto.subtle.digest('SHA-256', bytes));
  if (got !== digest) throw new Error(`${name} is not the file of build ${kBuild.version}`);
  // Stored decoded, with no encoding or length headers of the transfer.
  const type = response.headers.get('Content-Type') || 'application/octet-stream';
  return new Response(bytes, { headers: { 'Content-Type': type } });
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    try {
      const responses = await Promise.all(
        Object.entries(kBuild.files).map(async ([name, digest]) => [name, await fetchChecked(name, digest)]));
      const cache = await caches.open(kCacheName);
      for (const [name, response] of responses) await cache.put(new URL(name, kBase), response);
    } catch (error) {
      await caches.delete(kCacheName);
      throw error;
    }
    // Pages already playing keep the build they loaded (it is all in memory);
    // a page still loading starts again on the new one (see the page's script).
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      const isOld = name.startsWith(kCachePrefix) ? name !== kCacheName : kUnplacedCache.test(name);
      if (isOld) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.href.startsWith(kBase)) return;
  let name = decodeURIComponent(url.pathname.slice(new URL(kBase).pathname.length));
  if (name === '' && request.mode === 'navigate') name = 'index.html';
  // Anything else (a script given in the address, say) comes from the network.
  if (!Object.prototype.hasOwnProperty.call(kBuild.files, name)) return;
  event.respondWith((async () => {
    // Looked up in this build's cache only: never a file of another build.
    const cached = await caches.match(new URL(name, kBase).href, { cacheName: kCacheName });
    return cached || fetch(request);
  })());
});
