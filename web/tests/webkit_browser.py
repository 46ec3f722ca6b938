"""Driving the browser edition in WebKitGTK from Python (python3-gi with
gir1.2-webkit2-4.1), under a private X server (xvfb-run): one web view with
a fresh ephemeral context, clicks and keys that the X server hands to the
window as its own events (Gdk.test_simulate_button and test_simulate_key,
taken by GTK and WebKit as any other input), mouse strokes as the X
server's own pointer moves with the button held (its XTEST extension, as a
real mouse would move it), and the page's window.print()
printed through WebKit's own print operation to a PDF on the paper the test
names, with no margins.

The view sends nothing but to 127.0.0.1: every other host goes to a proxy
port of 127.0.0.1 where nothing listens, so no name is looked up. Every wait
runs the main loop for a bounded time only.
"""

import ctypes
import io
import json
import os
import time

import gi

# Clicks and keys reach the window as the X server's own core events; GTK
# reads them only when it does not take its input through XInput 2.
os.environ["GDK_CORE_DEVICE_EVENTS"] = "1"
gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gdk, GLib, Gtk, WebKit2  # noqa: E402

# GTK's names of the papers the page offers.
GTK_PAPERS = {"A4": "iso_a4", "B5": "jis_b5", "Letter": "na_letter"}


class Timeout(AssertionError):
    pass


class XTest:
    """The X server's own mouse, moved and pressed through XTEST on a
    connection of its own: what GTK then reads is the server's events, as
    from a real mouse (pointer moves with the button held, not sent ones)."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            raise AssertionError("no X server for XTEST")

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, int(round(x)), int(round(y)), 0)
        self.x11.XSync(self.display, 0)

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        self.x11.XSync(self.display, 0)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class WebKit:
    """One WebKitGTK view in a window of its own, its page's prints kept."""

    def __init__(self, work, width=1366, height=768):
        self.work = work
        self.context = WebKit2.WebContext.new_ephemeral()
        data = self.context.get_website_data_manager()
        proxy = WebKit2.NetworkProxySettings.new("http://127.0.0.1:9", ["127.0.0.1"])
        data.set_network_proxy_settings(WebKit2.NetworkProxyMode.CUSTOM, proxy)
        self.view = WebKit2.WebView.new_with_context(self.context)
        settings = self.view.get_settings()
        settings.set_enable_page_cache(False)
        self.window = Gtk.Window()
        self.window.set_decorated(False)
        self.window.add(self.view)
        self.resize(width, height)
        self.window.show_all()
        self.view.connect("print", self._print)
        self.ended = []  # why the page's web process ended, each time it did
        self.view.connect("web-process-terminated", lambda _, reason: self.ended.append(reason.value_nick))
        self.paper = "A4"
        self.prints = []  # per window.print(): {"called", "path", "done", "error"}
        self.mouse = None
        self.spin(lambda: self.view.get_window() is not None, 5.0, "the view to be shown")

    # The main loop ----------------------------------------------------------

    def spin(self, predicate, timeout, what):
        """Runs the main loop until predicate() is true; Timeout after
        timeout seconds, naming what (text, or a function that words it)."""
        context = GLib.MainContext.default()
        end = time.monotonic() + timeout
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > end:
                raise Timeout("waited %.1f s for %s" % (timeout, what() if callable(what) else what))
            context.iteration(False)
            if not context.pending():
                time.sleep(0.002)

    def idle(self, seconds):
        end = time.monotonic() + seconds
        self.spin(lambda: time.monotonic() > end, seconds + 1, "nothing")

    # The page ---------------------------------------------------------------

    def load(self, url, timeout=15.0):
        self.view.load_uri(url)
        self.spin(lambda: not self.view.is_loading(), timeout, "%s to load" % url)

    def reload(self, timeout=15.0):
        self.view.reload()
        self.spin(lambda: not self.view.is_loading(), timeout, "the reload")

    def js(self, body, timeout=10.0):
        """The JSON value a function body returns in the page."""
        answer = {}

        def done(view, result):
            try:
                answer["value"] = view.evaluate_javascript_finish(result).to_string()
            except GLib.Error as error:
                answer["error"] = error.message

        script = "JSON.stringify((() => { %s })()) ?? 'null'" % body
        self.view.evaluate_javascript(script, -1, None, None, None, done)
        self.spin(lambda: answer, timeout, "the page to run a script")
        if "error" in answer:
            raise AssertionError("script failed: %s%s\n%s" % (
                answer["error"], " (the web process ended: %s)" % ", ".join(self.ended) if self.ended else "",
                body))
        return json.loads(answer["value"])

    def resize(self, width, height):
        self.window.resize(width, height)
        self.view.set_size_request(width, height)

    # Input through the X server ------------------------------------------------

    def click_at(self, x, y):
        window = self.view.get_window()
        x, y = int(round(x)), int(round(y))
        for kind in (Gdk.EventType.BUTTON_PRESS, Gdk.EventType.BUTTON_RELEASE):
            if not Gdk.test_simulate_button(window, x, y, 1, 0, kind):
                raise AssertionError("the X server took no click")
            self.idle(0.01)

    def stroke(self, points, step=0.008):
        """Draws one stroke with the X server's mouse through points of the
        view (CSS pixels): down at the first, moves with the button held,
        up at the last. Each move waits until the page has seen it: GTK
        merges the moves that queue up within a frame, and on a busy machine
        a 3 drawn unwatched reached the page as little more than a bar."""
        if self.mouse is None:
            self.mouse = XTest()
        _, left, top = self.view.get_window().get_origin()
        seen = ("if (!window.horomiMoves) { window.horomiMoves = { count: 0 };"
                " addEventListener('pointermove', () => window.horomiMoves.count++, true); }"
                " return window.horomiMoves.count")
        (x0, y0), rest = points[0], points[1:]
        self.mouse.move(left + x0, top + y0)
        self.idle(step)
        self.mouse.button(True)
        self.idle(step)
        at = (round(x0), round(y0))
        moves = self.js(seen)
        for x, y in rest:
            self.mouse.move(left + x, top + y)
            self.idle(step)
            if (round(x), round(y)) != at:
                # A move the page never sees (to the pixel it is on) is not waited for long.
                end = time.monotonic() + 1.0
                now = self.js(seen)
                while now == moves and time.monotonic() < end:
                    self.idle(0.002)
                    now = self.js(seen)
                moves = now
            at = (round(x), round(y))
        self.mouse.button(False)
        self.idle(step)

    def key(self, keyval, modifiers=0):
        window = self.view.get_window()
        for kind in (Gdk.EventType.KEY_PRESS, Gdk.EventType.KEY_RELEASE):
            if not Gdk.test_simulate_key(window, -1, -1, keyval, modifiers, kind):
                raise AssertionError("the X server took no key %d" % keyval)
            self.idle(0.005)

    def type_text(self, text):
        for character in text:
            self.key(Gdk.unicode_to_keyval(ord(character)))

    def snapshot(self, timeout=10.0):
        """The view's visible part as PNG bytes."""
        answer = {}

        def done(view, result):
            try:
                png = io.BytesIO()
                view.get_snapshot_finish(result).write_to_png(png)
                answer["png"] = png.getvalue()
            except Exception as error:  # handed to the caller, not lost in the main loop
                answer["error"] = str(error)

        self.view.get_snapshot(WebKit2.SnapshotRegion.VISIBLE, WebKit2.SnapshotOptions.NONE, None, done)
        self.spin(lambda: answer, timeout, "a snapshot of the view")
        if "error" in answer:
            raise AssertionError("no snapshot: %s" % answer["error"])
        return answer["png"]

    # Printing -----------------------------------------------------------------

    def _print(self, view, operation):
        index = len(self.prints)
        path = os.path.join(self.work, "webkit-%d.pdf" % index)
        job = {"called": time.monotonic(), "path": path, "done": False, "error": None}
        self.prints.append(job)
        settings = Gtk.PrintSettings()
        settings.set_printer("Print to File")
        settings.set(Gtk.PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf")
        settings.set(Gtk.PRINT_SETTINGS_OUTPUT_URI, GLib.filename_to_uri(path, None))
        setup = Gtk.PageSetup()
        paper = Gtk.PaperSize.new(GTK_PAPERS[self.paper])
        setup.set_paper_size(paper)
        setup.set_orientation(Gtk.PageOrientation.PORTRAIT)
        for side in ("top", "bottom", "left", "right"):
            getattr(setup, "set_%s_margin" % side)(0, Gtk.Unit.MM)
        operation.set_print_settings(settings)
        operation.set_page_setup(setup)

        def finished(_):
            job["done"] = True

        def failed(_, error):
            job["error"] = error.message if hasattr(error, "message") else str(error)

        operation.connect("finished", finished)
        operation.connect("failed", failed)
        operation.print_()
        return True  # no dialog

    def wait_printed(self, count, timeout=60.0):
        """The PDF of the count-th print of this view (1 is the first)."""
        self.spin(lambda: len(self.prints) >= count, timeout, "window.print()")
        job = self.prints[count - 1]
        self.spin(lambda: job["done"] or job["error"], timeout, "the print-out")
        if job["error"]:
            raise AssertionError("WebKit's print failed: %s" % job["error"])
        with open(job["path"], "rb") as f:
            data = f.read()
        os.remove(job["path"])
        return data

    def close(self):
        if self.mouse is not None:
            self.mouse.close()
        self.window.destroy()
        self.idle(0.05)
