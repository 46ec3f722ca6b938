"""A private static web server for the browser tests and the benchmark.

    static_server.py ROOT PORT_FILE LOG_FILE

Serves ROOT on 127.0.0.1 at a free port, as any static web server would (the
module as application/wasm, the manifest as application/manifest+json), and
writes the port to PORT_FILE once it listens. Every request goes to LOG_FILE
as one line: method, path, status, and the Host and Origin it named, so that
a test can see that nothing asked this server for another site.

SIGUSR1 takes the server off the network (the port refuses connections), as
when a pupil's tablet leaves the school; SIGUSR2 brings it back on the same
port. SIGTERM ends it.
"""

import http.server
import os
import signal
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from serve import TYPES  # noqa: E402  the site's file types, as scripts/serve-web.sh sends them


def main():
    root, port_file, log_file = sys.argv[1:4]
    log = open(log_file, "a", buffering=1, encoding="utf-8")
    lock = threading.Lock()

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def end_headers(self):
            # A school's server would say nothing about caching: the service
            # worker, not the HTTP cache, is what keeps the page offline.
            self.send_header("Cache-Control", "no-cache")
            super().end_headers()

        def log_request(self, code="-", size="-"):
            with lock:
                log.write("%s %s %s host=%s origin=%s\n" % (
                    self.command, self.path, code, self.headers.get("Host", "-"),
                    self.headers.get("Origin", "-")))

        def log_message(self, *args):
            pass

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def handle_error(self, request, client_address):
            # A browser ended while a file went out to it is no error of ours.
            if not isinstance(sys.exc_info()[1], ConnectionError):
                super().handle_error(request, client_address)

    def start(port):
        server = Server(("127.0.0.1", port), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server

    server = start(0)
    port = server.server_address[1]
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(port))
    os.replace(tmp, port_file)

    wanted = []
    signal.signal(signal.SIGUSR1, lambda *_: wanted.append("off"))
    signal.signal(signal.SIGUSR2, lambda *_: wanted.append("on"))
    signal.signal(signal.SIGTERM, lambda *_: wanted.append("end"))
    while True:
        while not wanted:
            time.sleep(0.05)
        what = wanted.pop(0)
        if what == "end":
            return
        if what == "off" and server is not None:
            server.shutdown()
            server.server_close()
            server = None
            log.write("-- off the network\n")
        elif what == "on" and server is None:
            server = start(port)
            log.write("-- back on the network\n")


if __name__ == "__main__":
    main()
