// Keeps every file of the site in a cache named by the build's version, and
// answers from it first: after the first visit the page works offline. A new
// build has a new version; its worker fills a new cache and drops the old.
const kVersion = '@VERSION@';
const kFiles = ['@FILES@'];
const kCache = `horomi-${kVersion}`;

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(kCache)
        .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: 'reload' }))))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name.startsWith('horomi-') && name !== kCache)
            .map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
        return;
    }
    // The sheets name their pictures with a query (see main.js); one file serves them all.
    event.respondWith(caches.open(kCache)
        .then((cache) => cache.match(request, { ignoreSearch: true }))
        .then((hit) => hit ?? fetch(request)));
});
