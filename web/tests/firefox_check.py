"""The page in a second engine: Debian's Firefox ESR, headless, driven through
the WebDriver BiDi protocol it serves itself (Debian 12 packages no
geckodriver). A real click presses a button; Firefox's own print-out of the
page is read back and checked by the native checker like Chromium's.

    firefox_check.py --url URL --work DIR --checker PROGRAM

Firefox starts from a fresh profile that looks no host name up and sends
nothing but to 127.0.0.1; every wait is bounded.
"""

import argparse
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import websocket

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from horomi_browser import (PRINT_HOOK, READY_PROBE, Pictures, PrintOut, SheetCheck,  # noqa: E402
                            wait_until)

# Nothing leaves the machine: no name is looked up, any other host goes to a
# proxy port where nothing listens, and the background services are off.
PREFS = {
    "network.dns.disabled": True,
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.ssl": "127.0.0.1",
    "network.proxy.ssl_port": 9,
    "network.proxy.no_proxies_on": "127.0.0.1",
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "services.settings.server": "http://127.0.0.1:9/",
    "extensions.getAddons.cache.enabled": False,
    "browser.region.network.url": "",
    "print.always_print_silent": True,
}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Bidi:
    """A WebDriver BiDi session with one Firefox."""

    def __init__(self, port, timeout):
        self.socket = wait_until("Firefox's WebDriver BiDi", lambda: self._connect(port), timeout)
        self.socket.settimeout(30)
        self.next_id = 0
        self.call("session.new", {"capabilities": {}})
        self.context = self.call("browsingContext.getTree", {})["contexts"][0]["context"]

    @staticmethod
    def _connect(port):
        try:
            return websocket.create_connection("ws://127.0.0.1:%d/session" % port, timeout=5,
                                               suppress_origin=True)
        except (OSError, websocket.WebSocketException):
            return None

    def call(self, method, params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if message.get("type") == "error":
                    raise AssertionError("%s: %s" % (method, message.get("message")))
                return message["result"]

    def evaluate(self, expression):
        result = self.call("script.evaluate", {
            "expression": expression, "target": {"context": self.context},
            "awaitPromise": True})
        if result.get("type") == "exception":
            raise AssertionError("%s: %s" % (expression, result["exceptionDetails"]["text"]))
        return result["result"]

    def click(self, label):
        node = self.evaluate('document.querySelector(%s)' % json.dumps('[aria-label="%s"]' % label))
        if node.get("type") != "node":
            raise AssertionError("no control named %s" % label)
        self.call("input.performActions", {"context": self.context, "actions": [{
            "type": "pointer", "id": "mouse", "actions": [
                {"type": "pointerMove", "x": 0, "y": 0,
                 "origin": {"type": "element", "element": {"sharedId": node["sharedId"]}}},
                {"type": "pointerDown", "button": 0},
                {"type": "pointerUp", "button": 0}]}]})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("-k", dest="pattern", default="")  # for the other engines' cases
    args = parser.parse_args()

    profile = tempfile.mkdtemp(prefix="horomi-firefox-")
    with open(os.path.join(profile, "user.js"), "w") as f:
        for name, value in PREFS.items():
            f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
    port = free_port()
    log = open(os.path.join(args.work, "firefox.log"), "w")
    firefox = subprocess.Popen(
        ["firefox-esr", "--headless", "--no-remote", "--profile", profile,
         "--remote-debugging-port=%d" % port, "about:blank"],
        stdout=log, stderr=subprocess.STDOUT)
    try:
        return check(args, Bidi(port, 30))
    finally:
        firefox.terminate()
        try:
            firefox.wait(10)
        except subprocess.TimeoutExpired:
            firefox.kill()
            firefox.wait(5)
        shutil.rmtree(profile, ignore_errors=True)


def check(args, bidi):
    seed = 20261215
    bidi.call("browsingContext.navigate", {
        "context": bidi.context, "url": args.url + "?seed=%d" % seed, "wait": "complete"})
    bidi.evaluate(PRINT_HOOK)
    ready = "(() => {%s})()" % READY_PROBE
    wait_until("the page to be ready in Firefox", lambda: bidi.evaluate(ready)["value"], 15)
    controls = bidi.evaluate(
        "[...document.querySelectorAll('[aria-label]')].map(e => e.getAttribute('aria-label'))"
        ".join('\\n')")["value"].split("\n")
    print("firefox: the page shows %d labelled controls" % len(controls))

    papers = json.loads(bidi.evaluate(
        "document.getElementById('site-data').textContent")["value"])["papers"]
    a4 = [p for p in papers if p["key"] == "A4"][0]

    checker = SheetCheck(args.checker)
    index = [b[0] for b in checker.buttons() if b[3] == "混合 45問"][0]
    bidi.evaluate("localStorage.clear()")
    bidi.click("混合 45問")
    wait_until("window.print() in Firefox",
               lambda: bidi.evaluate("window.__horomiPrintCalls.length")["value"] > 0, 15)
    started = time.monotonic()
    answer = bidi.call("browsingContext.print", {
        "context": bidi.context, "background": False, "shrinkToFit": False,
        "margin": {"top": 0, "bottom": 0, "left": 0, "right": 0}})
    data = base64.b64decode(answer["data"])
    with open(os.path.join(args.work, "firefox.pdf"), "wb") as f:
        f.write(data)
    printout = PrintOut(data, Pictures(args.url), a4)
    print("firefox: printed %d page(s) of %.1f x %.1f mm in %.1f s" % (
        len(printout.pages), printout.sizes_mm[0][0], printout.sizes_mm[0][1],
        time.monotonic() - started))
    # Firefox puts a printed picture's edges on whole points of its PDF
    # after rounding them to CSS pixels: they may lie up to two CSS pixels
    # (0.53 mm) from the desktop's.
    text = SheetCheck.case_text("firefox-mixed-45", a4, [(index, 1, False)], printout, seed,
                                -(-2 * a4["resolution"] // 96))
    results = checker.check([text], args.work)
    failures = results.get("firefox-mixed-45", ["the checker did not answer"])
    strangers = ["%s on page %d" % (w, p) for p, w in printout.strangers]
    for why in failures + strangers[:5]:
        print("firefox: FAIL " + why)
    if len(strangers) > 5:
        print("firefox: and %d more" % (len(strangers) - 5))
    if failures or printout.strangers:
        return 1
    print("firefox: ok, the sheet Firefox prints reads as the desktop's (edges within %d px"
          " of %d dpi)" % (checker.moved, a4["resolution"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
