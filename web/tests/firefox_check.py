"""The page in another engine: Debian's Firefox ESR, headless, driven through
the WebDriver BiDi protocol it serves itself (Debian 12 packages no
geckodriver). Real clicks and keys choose the paper, the boxes and the count
and press a button, on every paper with and without keys; Firefox's own
print-out of each press is read back and checked by the native checker like
Chromium's. In the class's results view, a pupil's code comes in as a
photo and another's as a link, each into its row.

    firefox_check.py --url URL --work DIR --checker PROGRAM [-k PATTERN]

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
from class_codes import CLEAR_KEPT, STATE, VIEW, expected_cell, make_codes, photo_call  # noqa: E402
from horomi_browser import (NAMED, PRINT_HOOK, READY_PROBE, Pictures, PrintOut,  # noqa: E402
                            SheetCheck, wait_until)

ANSWER_KEYS = "こたえも印刷"
PREVIEW = "印刷前に確認"
COUNT = "枚数"
PRINTER_SETTINGS = "プリンタ設定"
PAPER_SIZES_MM = {"A4": (210, 297), "B5": (182, 257), "Letter": (215.9, 279.4)}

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

    def control(self, name):
        """The first shown control whose accessible name is name."""
        expression = "(%s)(%s)[0] ?? null" % (NAMED, json.dumps(name))

        def found():
            node = self.evaluate(expression)
            return node if node.get("type") == "node" else None
        return wait_until("a control named %s" % name, found, 3)

    def click(self, name):
        node = self.control(name)
        self.call("input.performActions", {"context": self.context, "actions": [{
            "type": "pointer", "id": "mouse", "actions": [
                {"type": "pointerMove", "x": 0, "y": 0,
                 "origin": {"type": "element", "element": {"sharedId": node["sharedId"]}}},
                {"type": "pointerDown", "button": 0},
                {"type": "pointerUp", "button": 0}]}]})

    def checked(self, name):
        return self.call("script.callFunction", {
            "functionDeclaration": "(e) => e.checked", "awaitPromise": False,
            "target": {"context": self.context},
            "arguments": [{"sharedId": self.control(name)["sharedId"]}]})["result"]["value"]

    def set_checked(self, name, on):
        if self.checked(name) != on:
            self.click(name)
            wait_until("%s to change" % name, lambda: self.checked(name) == on, 3)

    def set_count(self, text):
        """Clicks into the count box, selects what it holds and types text."""
        self.click(COUNT)
        keys = [("\ue009", "a"), ("\ue003",)] + [(c,) for c in text]
        actions = []
        for chord in keys:
            actions += [{"type": "keyDown", "value": k} for k in chord]
            actions += [{"type": "keyUp", "value": k} for k in reversed(chord)]
        self.call("input.performActions", {"context": self.context, "actions": [{
            "type": "key", "id": "keyboard", "actions": actions}]})
        wait_until("the count box to show %r" % text, lambda: self.evaluate(
            "document.getElementById('count').value")["value"] == text, 3)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("-k", dest="pattern", default="")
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
        bidi = Bidi(port, 30)
        printed = check(args, bidi)
        return check_class(args, bidi) or printed
    finally:
        firefox.terminate()
        try:
            firefox.wait(10)
        except subprocess.TimeoutExpired:
            firefox.kill()
            firefox.wait(5)
        shutil.rmtree(profile, ignore_errors=True)


# paper, button, sheets, keys: every paper, with and without keys.
PRESSES = [("A4", "混合 45問", 2, False),
           ("A4", "9-2-2 の 20問", 2, True),
           ("B5", "混合 80問", 1, True),
           ("B5", "ひき算とたし算 45問", 2, False),
           ("Letter", "たし算とひき算 60問", 1, True),
           ("Letter", "10-3+2 の 30問", 2, False)]


def check(args, bidi):
    seed = 20261215
    checker = SheetCheck(args.checker)
    buttons = {b[3]: b[0] for b in checker.buttons()}
    pictures = Pictures(args.url)
    papers = None
    texts, pages = [], {}
    for key, words, sheets, keys in PRESSES:
        name = "firefox-%s-%s-%d%s" % (key, words.replace(" ", ""), sheets, "-keys" if keys else "")
        if args.pattern and args.pattern not in name:
            continue
        load(bidi, args.url + "?seed=%d" % seed)
        if papers is None:
            papers = {p["key"]: p for p in json.loads(bidi.evaluate(
                "document.getElementById('site-data').textContent")["value"])["papers"]}
        paper = papers[key]
        bidi.click(PRINTER_SETTINGS)
        bidi.click(paper["caption"])
        bidi.click("OK")
        bidi.set_checked(PREVIEW, False)
        bidi.set_checked(ANSWER_KEYS, keys)
        bidi.set_count(str(sheets))
        bidi.click(words)
        wait_until("window.print() in Firefox",
                   lambda: bidi.evaluate("window.__horomiPrintCalls.length")["value"] > 0, 15)
        started = time.monotonic()
        # As Firefox's print dialog prints on the paper chosen, at 100 %.
        answer = bidi.call("browsingContext.print", {
            "context": bidi.context, "background": False, "shrinkToFit": False,
            "page": {"width": paper["widthMm"] / 10, "height": paper["heightMm"] / 10},
            "margin": {"top": 0, "bottom": 0, "left": 0, "right": 0}})
        data = base64.b64decode(answer["data"])
        with open(os.path.join(args.work, name + ".pdf"), "wb") as f:
            f.write(data)  # kept for a look when the run fails
        printout = PrintOut(data, pictures, paper)
        print("firefox: %s printed %d page(s) of %.1f x %.1f mm in %.1f s" % (
            name, len(printout.pages), printout.sizes_mm[0][0], printout.sizes_mm[0][1],
            time.monotonic() - started))
        want = sheets * (2 if keys else 1)
        failures = []
        if len(printout.pages) != want:
            failures.append("%d pages printed, not %d" % (len(printout.pages), want))
        width, height = PAPER_SIZES_MM[key]
        failures += ["page %d is %.1f x %.1f mm" % (n, w, h)
                     for n, (w, h) in enumerate(printout.sizes_mm, 1)
                     if abs(w - width) > 0.5 or abs(h - height) > 0.5]
        failures += ["%s on page %d" % (w, p) for p, w in printout.strangers[:5]]
        pages[name] = (key, failures)
        # Read back by their ink, the pictures Firefox draws again lie where
        # the page places them; a CSS pixel is allowed, as for Chromium.
        texts.append(SheetCheck.case_text(name, paper, [(buttons[words], sheets, keys)],
                                          printout, seed, -(-paper["resolution"] // 96) + 1))
    if not texts:
        return 0
    results = checker.check(texts, args.work)
    status = 0
    for name, (key, failures) in pages.items():
        failures = failures + results.get(name, ["the checker did not answer"])
        for why in failures:
            print("firefox: FAIL %s: %s" % (name, why))
        if failures:
            status = 1
        else:
            print("firefox: ok %s, read as the desktop's sheets (edges within %d px of %d dpi)"
                  % (name, checker.moves.get(name, 0), papers[key]["resolution"]))
    return status


def check_class(args, bidi):
    """A photo of one pupil's code, then a link of another's, in クラスのけっか."""
    if args.pattern and args.pattern not in "firefox-class":
        return 0
    pupils = make_codes(2)["pupils"]

    def state():
        return json.loads(bidi.evaluate("JSON.stringify(%s)" % STATE)["value"])
    load(bidi, args.url + "?load=1")
    bidi.evaluate(CLEAR_KEPT)
    bidi.click(VIEW)
    wait_until("the class's results view in Firefox", lambda: state()[0] == "ready", 20)
    bidi.evaluate(photo_call(pupils[0]))
    wait_until("the photo read in Firefox", lambda: state()[1] != "", 10)
    photo = state()
    # Opened as a link is: straight to it (load() reloads, and the page has
    # taken the result out of its address by then).
    bidi.call("browsingContext.navigate", {"context": bidi.context, "wait": "complete",
                                           "url": args.url + "?load=2" + pupils[1]["link"]})
    wait_until("the link read in Firefox", lambda: state()[1] != "", 20)
    linked = state()
    failures = []
    for what, (_, outcome, rows), pupil, seats in (("photo", photo, pupils[0], 1), ("link", linked, pupils[1], 2)):
        if outcome != "added":
            failures.append("the %s's code: %r, not added" % (what, outcome))
        for p in pupils[:seats]:
            if rows.get(str(p["seat"])) != expected_cell(p):
                failures.append("after the %s, seat %d shows %r" % (what, p["seat"], rows.get(str(p["seat"]))))
    for why in failures:
        print("firefox: FAIL class view: %s" % why)
    if not failures:
        print("firefox: ok class view, a photo's code and a link's each in its row")
    return 1 if failures else 0


def load(bidi, url):
    """A fresh page at url, nothing stored, the tests' print hook in place."""
    bidi.call("browsingContext.navigate", {"context": bidi.context, "url": url,
                                           "wait": "complete"})
    bidi.evaluate("localStorage.clear()")
    bidi.call("browsingContext.reload", {"context": bidi.context, "wait": "complete"})
    bidi.evaluate(PRINT_HOOK)
    ready = "(() => {%s})()" % READY_PROBE
    wait_until("the page to be ready in Firefox", lambda: bidi.evaluate(ready)["value"], 15)


if __name__ == "__main__":
    sys.exit(main())
