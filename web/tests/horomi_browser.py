"""Driving the browser edition in Debian's headless Chromium, for the browser
tests and the benchmark: one Chromium through WebDriver (chromium-driver),
controls found by their accessible names, real clicks and keys, and the
print-outs read back picture by picture.

Chromium never looks a name up (every host but 127.0.0.1 maps to nothing),
starts from a fresh profile and is told to leave the network alone; every
wait here is bounded.
"""

import base64
import json
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.request

import fitz
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.keys import Keys

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# The longest a page may take to load its core before a test gives up.
READY_BOUND = 30.0

CHROMIUM_FLAGS = [
    "--headless",
    "--no-sandbox",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
    "--window-size=1366,768",
]

# Runs before any script of every page: window.print() only notes when it
# was called, so that a test knows the print view is ready and then prints
# the page itself, as the print dialog would.
PRINT_HOOK = """
(() => {
  const calls = [];
  Object.defineProperty(window, '__horomiPrintCalls', {value: calls});
  window.print = function () { calls.push(performance.now()); };
})();
"""


class Timeout(AssertionError):
    pass


def wait_until(what, predicate, timeout=10.0, interval=0.02):
    """predicate()'s first true value, or Timeout naming what did not come."""
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise Timeout("waited %.1f s for %s" % (timeout, what))
        time.sleep(interval)


def bounded(what, call, seconds):
    """call()'s answer, or Timeout when it has none within seconds: for a
    look at a page that may have stopped answering, where WebDriver's own
    timeouts are not kept. The call goes on in the background; the caller
    ends the browser."""
    answer = {}

    def run():
        try:
            answer["value"] = call()
        except BaseException as error:  # handed to the caller
            answer["error"] = error

    thread = threading.Thread(target=run, daemon=True)
    thread.start()
    thread.join(seconds)
    if thread.is_alive():
        raise Timeout("%s: no answer in %.0f s" % (what, seconds))
    if "error" in answer:
        raise answer["error"]
    return answer["value"]


def fetch(url, timeout=5.0):
    with urllib.request.urlopen(url, timeout=timeout) as answer:
        return answer.read()


def process_children():
    """{parent pid: [child pids]} of every process /proc shows."""
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(parent, []).append(int(pid))
    return children


class Chromium:
    """One headless Chromium with a fresh profile, driven through WebDriver."""

    def __init__(self, downloads, flags=()):
        self.profile = tempfile.mkdtemp(prefix="horomi-chromium-")
        self.downloads = downloads
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in CHROMIUM_FLAGS + list(flags) + ["--user-data-dir=" + self.profile]:
            options.add_argument(flag)
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        options.add_experimental_option("prefs", {
            "download.default_directory": downloads,
            "download.prompt_for_download": False,
        })
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_page_load_timeout(20)
        self.driver.set_script_timeout(20)
        self.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": PRINT_HOOK})
        self.cdp("Page.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        self.requests = []  # every URL the pages asked for, from the network log

    def cdp(self, command, params=None):
        return self.driver.execute_cdp_cmd(command, params or {})

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def collect_requests(self):
        """Moves what the network log holds into self.requests."""
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])
        return self.requests

    def browser_pid(self):
        """The Chromium process that chromedriver started."""
        driver_pid = self.driver.service.process.pid
        for pid in process_children().get(driver_pid, []):
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    command = f.read()
            except OSError:
                continue
            if b"chromium" in command and b"--type=" not in command:
                return pid
        raise AssertionError("no Chromium under chromedriver %d" % driver_pid)

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def kill(self):
        """Ends this Chromium at once, however its pages are doing: the
        browser process (its children follow it), then chromedriver."""
        try:
            os.kill(self.browser_pid(), signal.SIGKILL)
        except (AssertionError, OSError):
            pass
        process = self.driver.service.process
        process.kill()
        process.wait(5)
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    """The browser edition's page in one tab: its controls by accessible
    name, presses and the sheets they print."""

    def __init__(self, browser, url):
        self.browser = browser
        self.driver = browser.driver
        self.url = url
        self._names = {}

    # Loading ------------------------------------------------------------
    # A load is bounded only against a hang: on two cores shared with the
    # native tests, compiling the module has taken more than 10 s. Tests of
    # how soon the page starts give their own, tighter bound.

    def load(self, query="", timeout=READY_BOUND):
        self.driver.get(self.url + query)
        self.wait_ready(timeout)

    def reload(self, timeout=READY_BOUND):
        self.driver.refresh()
        self.wait_ready(timeout)

    def wait_ready(self, timeout=READY_BOUND):
        """Until the page says it is ready to press (its core loaded)."""
        self._names = {}
        wait_until("the page to be ready", lambda: self.browser.js(READY_PROBE), timeout)

    # Controls -------------------------------------------------------------

    def control(self, name):
        """The shown element whose accessible name, as the browser computes
        it, is name. The page is searched for the elements that could carry
        the name (an aria-label, a label, aria-labelledby, their own text);
        the browser's own accessible name of each decides. A name once found
        is found again on a new page by the same element's id."""
        element = self._names.get(name)
        if element is not None:
            return element
        known = Page._ids.get(name)
        if known:
            found = self.browser.js(
                "const e = document.getElementById(arguments[0]);"
                "return e && e.getClientRects().length > 0 ? e : null", known)
            if found is not None:
                self._names[name] = found
                return found
        for element in self.browser.js(CANDIDATES, name):
            if element.accessible_name == name:
                self._names[name] = element
                identity = element.get_property("id")
                if identity:
                    Page._ids[name] = identity
                return element
        raise AssertionError("no control named %r on the page" % name)

    _ids = {}  # accessible name -> id of the element that had it

    def has_control(self, name):
        try:
            self.control(name)
            return True
        except AssertionError:
            return False

    def forget_controls(self):
        self._names = {}

    def focused_name(self):
        return self.driver.switch_to.active_element.accessible_name

    def count_text(self):
        return self.control("枚数").get_property("value")

    def set_count(self, text):
        """Types text into the emptied count box, key by key."""
        self.control("枚数").send_keys(Keys.CONTROL, "a", Keys.NULL, Keys.BACKSPACE, text)

    def checked(self, name):
        return self.browser.js(
            "const e = arguments[0], v = e.getAttribute('aria-checked');"
            "return v === 'true' || (v !== 'false' && e.checked === true)", self.control(name))

    def set_checked(self, name, on):
        if self.checked(name) != on:
            self.control(name).click()
            wait_until("%s to be %s" % (name, "ticked" if on else "cleared"),
                       lambda: self.checked(name) == on, 2.0)

    # Presses --------------------------------------------------------------

    def print_calls(self):
        return self.browser.js("return window.__horomiPrintCalls.length")

    def press(self, name, timeout=10.0):
        """Clicks the button and waits until the page calls window.print()."""
        before = self.print_calls()
        self.control(name).click()
        wait_until("window.print() after pressing %s" % name,
                   lambda: self.print_calls() > before, timeout)

    def print_pdf(self):
        """The page as Chromium's print dialog prints it: its own page size
        and margins, no headers, backgrounds only where the page asks."""
        answer = self.browser.cdp("Page.printToPDF", {
            "preferCSSPageSize": True,
            "printBackground": False,
            "displayHeaderFooter": False,
            "transferMode": "ReturnAsBase64",
        })
        return base64.b64decode(answer["data"])


# The shown elements that may be named arguments[0], likeliest first.
CANDIDATES = """
const name = arguments[0];
const text = e => (e.textContent || '').replace(/\\s+/g, ' ').trim();
const shown = e => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
const all = [...document.querySelectorAll('*')].filter(shown);
const byLabel = all.filter(e => e.getAttribute('aria-label') === name);
const byLabels = all.filter(e => e.labels && [...e.labels].some(l => text(l) === name));
const byIds = all.filter(e => e.hasAttribute('aria-labelledby') && e.getAttribute('aria-labelledby')
    .split(/\\s+/).map(id => document.getElementById(id)).filter(Boolean).map(text).join(' ') === name);
const byText = all.filter(e => (e.matches('button, a, [role], summary, option') && text(e) === name)
    || e.title === name);
return [...new Set([...byLabel, ...byLabels, ...byIds, ...byText])];
"""

# For engines whose driver cannot give an element's accessible name: a
# function of a name giving the shown controls so named, by the page's own
# reading of the name as a browser computes it for this page's controls
# (aria-labelledby, aria-label, its labels, a button's text).
NAMED = """(name) => {
  const text = e => (e.textContent || '').replace(/\\s+/g, ' ').trim();
  const shown = e => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
  const named = e => {
    if (e.hasAttribute('aria-labelledby')) {
      return e.getAttribute('aria-labelledby').split(/\\s+/)
          .map(id => document.getElementById(id)).filter(Boolean).map(text).join(' ');
    }
    if (e.hasAttribute('aria-label')) return e.getAttribute('aria-label');
    if (e.labels && e.labels.length) return [...e.labels].map(text).join(' ');
    return e.matches('button, a, summary, option') ? text(e) : '';
  };
  return [...document.querySelectorAll('button, input, select, a, [role], summary, option')]
      .filter(e => shown(e) && named(e) === name);
}"""

# True once the page takes input: its core loaded, no press under way.
READY_PROBE = """
const state = document.body && document.body.dataset.state;
return document.readyState === 'complete' && (state === 'ready' || state === 'print-ready');
"""


class Pictures:
    """The 17 sheet pictures as the site serves them, to tell which one an
    image of a print-out is and where the picture lies: by its bytes where
    the browser embedded the JPEG as it is (Chromium, WebKit), else by its
    ink (Firefox draws each picture again, in grey, at the size it prints
    and with a margin of its own, so that its ink, not its image, tells
    where the picture is)."""

    COUNT = 17

    def __init__(self, base_url):
        self.encoded = {}
        self.shapes = {}
        self.inks = {}
        for picture in range(self.COUNT):
            data = fetch("%spictures/%d.jpg" % (base_url, picture))
            self.encoded[picture] = data
            pixmap = _grey(fitz.Pixmap(data))
            self.shapes[picture] = _ink_shape(pixmap)
            self.inks[picture] = _ink_box(pixmap)

    def identify(self, doc, xref):
        """(picture, where) for an image of doc, where is None when the
        image is the picture itself, else the image's ink box and size in
        its pixels; (None, None) when it is none of the pictures."""
        data = doc.extract_image(xref).get("image", b"")
        for picture, encoded in self.encoded.items():
            if data == encoded:
                return picture, None
        pixmap = _grey(fitz.Pixmap(doc, xref))
        shown = _ink_shape(pixmap)
        if shown is None:
            return None, None
        ranked = sorted(((sum(a * b for a, b in zip(shape, shown)), picture)
                         for picture, shape in self.shapes.items()), reverse=True)
        (best, picture), (second, _) = ranked[0], ranked[1]
        # The same ink as one picture, and clearly not another's.
        if best > 0.95 and best - second > 0.15:
            return picture, _ink_box(pixmap)
        return None, None

    def place(self, picture, where, bbox):
        """The picture's own box (x0, y0, x1, y1) on the page, from the box
        of its image there: for a picture drawn again, its ink on the page
        stretched back to the whole picture, as the ink lies in the picture
        the site serves."""
        if where is None:
            return bbox
        x0, y0, x1, y1 = bbox
        ink, own = where, self.inks[picture]
        box = []
        for axis, (start, end) in enumerate(((x0, x1), (y0, y1))):
            scale = (end - start) / ink[4 + axis]
            ink_start, ink_end = start + ink[axis] * scale, start + ink[2 + axis] * scale
            size = (ink_end - ink_start) * own[4 + axis] / (own[2 + axis] - own[axis])
            box.append((ink_start - own[axis] * size / own[4 + axis], size))
        (left, width), (top, height) = box
        return left, top, left + width, top + height


def _grey(pixmap):
    if pixmap.alpha:
        pixmap = fitz.Pixmap(pixmap, 0)
    if pixmap.n != 1:
        pixmap = fitz.Pixmap(fitz.csGRAY, pixmap)
    return pixmap


def _ink_box(pixmap):
    """(x0, y0, x1, y1, width, height): the box of a grey picture's dark
    pixels, x1 and y1 past its last, and the picture's size; None without
    ink."""
    width, samples = pixmap.width, pixmap.samples
    x0, y0, x1, y1 = width, pixmap.height, -1, -1
    for y in range(pixmap.height):
        row = samples[y * width:(y + 1) * width]
        dark = [x for x, value in enumerate(row) if value < 128]
        if dark:
            x0, x1 = min(x0, dark[0]), max(x1, dark[-1])
            y0, y1 = min(y0, y), max(y1, y)
    if x1 < 0:
        return None
    return x0, y0, x1 + 1, y1 + 1, width, pixmap.height


def _ink_shape(pixmap, size=24):
    """A grey picture's ink: its pixels inside the box of its dark ones,
    scaled to size x size, as a unit vector about its mean; None for a
    picture without ink."""
    box = _ink_box(pixmap)
    if box is None:
        return None
    x0, y0, x1, y1 = box[:4]
    pixmap.set_origin(0, 0)
    ink = fitz.Pixmap(pixmap, pixmap.width, pixmap.height, fitz.IRect(x0, y0, x1, y1))
    ink.set_origin(0, 0)
    values = fitz.Pixmap(ink, size, size, None).samples
    mean = sum(values) / len(values)
    centred = [v - mean for v in values]
    norm = sum(v * v for v in centred) ** 0.5 or 1.0
    return [v / norm for v in centred]


class PrintOut:
    """A PDF read back: per page its size in millimetres and every image as
    (picture, left, top, width, height) in device pixels of the paper's
    printable area, and what was on the page that is no sheet picture."""

    def __init__(self, data, pictures, paper):
        doc = fitz.open(stream=data, filetype="pdf")
        resolution = paper["resolution"]
        area = paper["area"]
        self.sizes_mm = []
        self.pages = []
        self.strangers = []  # (page, what)
        self.text = []
        known = {}
        for number, page in enumerate(doc):
            self.sizes_mm.append((page.rect.width * 25.4 / 72, page.rect.height * 25.4 / 72))
            drawings = []
            for info in page.get_image_info(xrefs=True):
                xref = info.get("xref", 0)
                if xref not in known:
                    known[xref] = pictures.identify(doc, xref) if xref > 0 else (None, None)
                picture, where = known[xref]
                if picture is None:
                    self.strangers.append((number + 1, "an image that is no sheet picture"))
                    continue
                x0, y0, x1, y1 = pictures.place(picture, where, info["bbox"])
                left = round(x0 * resolution / 72) - area["left"]
                top = round(y0 * resolution / 72) - area["top"]
                right = round(x1 * resolution / 72) - area["left"]
                bottom = round(y1 * resolution / 72) - area["top"]
                drawings.append((picture, left, top, right - left, bottom - top))
            self.pages.append(drawings)
            text = page.get_text().strip()
            if text:
                self.strangers.append((number + 1, "text %r" % text[:40]))
        doc.close()


class SheetCheck:
    """The native checker (web/tests/sheet_check.cpp): reads the pages of
    print-outs with the desktop tests' sheet reading."""

    def __init__(self, program):
        self.program = program
        self.cases = []
        self.moved = 0
        self.moves = {}  # case name -> its largest move of an edge

    def buttons(self):
        """The desktop's button table: (index, object name, kind, spoken name)."""
        out = subprocess.run([self.program, "--buttons"], check=True, capture_output=True,
                             text=True, timeout=30).stdout
        rows = []
        for line in out.splitlines():
            index, name, kind, spoken = line.split(" ", 3)
            rows.append((int(index), name, kind, spoken))
        return rows

    @staticmethod
    def case_text(name, paper, presses, printout, seed=None, tolerance=0):
        """presses: (button index, sheets read from the box, answer keys);
        tolerance: how far, in device pixels, an edge may lie from the
        desktop's layout."""
        lines = ["case " + name, "paper %d %d" % (paper["area"]["width"], paper["area"]["height"])]
        if seed is not None:
            lines.append("seed %d" % seed)
        if tolerance:
            lines.append("tolerance %d" % tolerance)
        for button, sheets, keys in presses:
            lines.append("press %d %d %d" % (button, sheets, 1 if keys else 0))
        for page in printout.pages:
            lines.append("page")
            lines.extend("d %d %d %d %d %d" % d for d in page)
        lines.append("end")
        return "\n".join(lines) + "\n"

    def check(self, texts, workdir):
        """Runs the checker over the cases; returns {name: [failures]} and
        keeps the largest move of an edge onto the layout in self.moved."""
        path = os.path.join(workdir, "cases-%d.txt" % len(self.cases))
        self.cases.append(path)
        with open(path, "w", encoding="utf-8") as f:
            f.writelines(texts)
        run = subprocess.run([self.program, path], capture_output=True, text=True, timeout=120)
        if run.returncode not in (0, 1):
            raise AssertionError("sheet_check failed: " + run.stderr)
        results = {}
        for line in run.stdout.splitlines():
            if line.startswith("ok "):
                name, _, rest = line[3:].partition(" ")
                results.setdefault(name, [])
                moved = rest.split()
                if len(moved) >= 3 and moved[2].isdigit():
                    self.moves[name] = int(moved[2])
                    self.moved = max(self.moved, int(moved[2]))
            elif line.startswith("FAIL "):
                name, _, why = line[5:].partition(": ")
                results.setdefault(name, []).append(why)
        return results
