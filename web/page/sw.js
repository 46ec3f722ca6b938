// Keeps every file of the site in a cache named by the build's version, and
// answers from it first: after the first visit the page works offline. A new
// build has a new version; its worker fills a new cache and drops the old.
const kVersion = '@VERSION@';
const kFiles = ['@FILES@'];
// Files fetched only when a view needs them (the class's results view and
// its module): kept in the same cache once fetched.
const kLater = ['@LATER@'];
const kCache = `horomi-${kVersion}`;

// The files are asked for again, but only revalidated: what the first visit
// has just fetched comes back as "not modified" from the server, not twice.
// index.html is the page at './' under its other name: kept from that one
// answer, not fetched again under a name the browser has not yet seen.
self.addEventListener('install', (event) => {
    event.waitUntil(
        caches
            .open(kCache)
            .then((cache) =>
                cache
                    .addAll(kFiles.map((file) => new Request(file, { cache: 'no-cache' })))
                    .then(() => cache.match('./'))
                    .then((page) => cache.put('index.html', page)),
            )
            .then(() => self.skipWaiting()),
    );
});

self.addEventListener('activate', (event) => {
    event.waitUntil(
        caches
            .keys()
            .then((names) =>
                Promise.all(
                    names
                        .filter((name) => name.startsWith('horomi-') && name !== kCache)
                        .map((name) => caches.delete(name)),
                ),
            )
            .then(() => self.clients.claim()),
    );
});

// A file asked for with a query (the page's ?seed=) is the same file. Only
// such a request is matched ignoring the query: that match reads every
// entry of the cache, where an exact one looks a single entry up, and the
// page's modules are many.
function fromCache(request) {
    const ignoreSearch = new URL(request.url).search !== '';
    return caches.open(kCache).then((cache) => cache.match(request, { ignoreSearch }));
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    const url = new URL(request.url);
    if (request.method !== 'GET' || url.origin !== self.location.origin) {
        return;
    }
    const later = kLater.includes(
        url.pathname.slice(new URL(self.registration.scope).pathname.length),
    );
    event.respondWith(
        fromCache(request).then(
            (hit) =>
                hit ??
                fetch(request).then((response) => {
                    if (later && response.ok) {
                        const kept = response.clone();
                        caches
                            .open(kCache)
                            .then((cache) => cache.put(request, kept))
                            .catch(() => {});
                    }
                    return response;
                }),
        ),
    );
});
