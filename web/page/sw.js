// Keeps every file of the site in a cache named by the build's version, and
// answers from it first: after the first visit the page works offline. A new
// build has a new version; its worker fills a new cache and drops the old.
const kVersion = '@VERSION@';
const kFiles = ['@FILES@'];
const kCache = `horomi-${kVersion}`;

// The files are asked for again, but only revalidated: what the first visit
// has just fetched comes back as "not modified" from the server, not twice.
self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(kCache)
        .then((cache) => cache.addAll(kFiles.map((file) => new Request(file, { cache: 'no-cache' }))))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name.startsWith('horomi-') && name !== kCache)
            .map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

// The sheets name each picture under many queries (see main.js): the bytes of
// a file asked for with a query are kept in memory and answered from there.
const queried = new Map();

function fromCache(request) {
    return caches.open(kCache).then((cache) => cache.match(request, { ignoreSearch: true }));
}

function answerQueried(url, request) {
    let body = queried.get(url.pathname);
    if (!body) {
        body = fromCache(request)
            .then((hit) => hit ?? fetch(url.pathname))
            .then((response) => response.blob());
        queried.set(url.pathname, body);
        body.catch(() => queried.delete(url.pathname));
    }
    return body.then((blob) => new Response(blob, { headers: { 'Content-Type': blob.type } }));
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    const url = new URL(request.url);
    if (request.method !== 'GET' || url.origin !== self.location.origin) {
        return;
    }
    event.respondWith(url.search
        ? answerQueried(url, request)
        : fromCache(request).then((hit) => hit ?? fetch(request)));
});
