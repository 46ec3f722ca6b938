"""The page in a third engine: WebKitGTK, the engine of Safari on iPads and
Macs, driven from Python (webkit_browser.py) under a private X server.

    webkit_check.py --url URL --work DIR --checker PROGRAM --server-pid PID [-k PATTERN]

Controls are found by their accessible names and pressed with clicks and
keys through the X server; the page's window.print() prints through WebKit's
own print operation to a PDF on the chosen paper with no margins, read back
and checked by the native checker like Chromium's print-outs. Each case
starts from a fresh ephemeral context. WebKitWebDriver (webkit2gtk-driver)
then shows the accessible names WebKit itself computes, and presses with
its own clicks, taps and keys. In the class's results view, a pupil's code
comes in as a photo and another's as a link, each into its row. Every wait
is bounded.
"""

import argparse
import json
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from horomi_browser import (NAMED, PRINT_HOOK, READY_PROBE, Pictures, PrintOut,  # noqa: E402
                            SheetCheck, fetch, wait_until)
from webkit_browser import Gdk, WebKit  # noqa: E402
from class_codes import STATE, VIEW, expected_cell, make_codes, photo_call  # noqa: E402
from digit_strokes import fit, number_drawn  # noqa: E402
from practice_points import NamedControls, Practice, WebKitEngine, case_methods  # noqa: E402

ANSWER_KEYS = "こたえも印刷"
PREVIEW = "印刷前に確認"
COUNT = "枚数"
PRINTER_SETTINGS = "プリンタ設定"
PAPER_SIZES_MM = {"A4": (210, 297), "B5": (182, 257), "Letter": (215.9, 279.4)}



class Run:
    args = None
    seed = 4242
    pictures = None
    checker = None
    buttons = []
    papers = {}
    moved = {}  # (paper, keys) -> largest move of an edge, device pixels
    pages = {}  # (paper, keys) -> (sheets pressed, pages printed)


def index_of(words):
    for index, _, _, said in Run.buttons:
        if said == words:
            return index
    raise KeyError(words)


class Page(NamedControls):
    """The page in one WebKit view: its controls by accessible name."""

    def __init__(self, width=1366, height=768):
        self.browser = WebKit(Run.args.work, width, height)

    def close(self):
        self.browser.close()

    def js(self, body):
        return self.browser.js(body)

    def load(self, query=None):
        self.browser.load(Run.args.url + ("?seed=%d" % Run.seed if query is None else query))
        self.browser.spin(lambda: self.js(READY_PROBE), 15.0, "the page to be ready")

    def reload(self):
        self.browser.reload()
        self.browser.spin(lambda: self.js(READY_PROBE), 15.0, "the page to be ready again")

    def click_at(self, x, y):
        self.browser.click_at(x, y)

    def checked(self, name):
        where = self.find(name)
        return self.js("return document.getElementById(%s).checked" % json.dumps(where["id"]))

    def set_checked(self, name, on):
        if self.checked(name) != on:
            self.click(name)
            self.browser.spin(lambda: self.checked(name) == on, 2.0, "%s to change" % name)

    def count_text(self):
        return self.js("return document.getElementById('count').value")

    def set_count(self, text, shown=None):
        """Clicks into the count box, selects what it holds and types text;
        then the box must show shown (text when None)."""
        shown = text if shown is None else shown
        self.click(COUNT)
        self.browser.spin(lambda: self.js("return document.activeElement.id") == "count", 2.0,
                          "the count box to take the focus")
        self.browser.key(Gdk.KEY_a, Gdk.ModifierType.CONTROL_MASK)
        self.browser.key(Gdk.KEY_BackSpace)
        self.browser.type_text(text)
        self.browser.spin(lambda: self.count_text() == shown, 2.0, lambda: (
            "the box to show %r (it shows %r, focus on %r, the page %s)" % (shown, *self.js(
                "return [document.getElementById('count').value, document.activeElement.id,"
                " document.body.dataset.state]"))))

    def choose_paper(self, key):
        self.browser.paper = key
        self.click(PRINTER_SETTINGS)
        caption = Run.papers[key]["caption"]
        self.browser.spin(lambda: self.has(caption), 3.0, "the paper %s offered" % caption)
        self.click(caption)
        self.click("OK")
        self.browser.spin(lambda: not self.js("return document.querySelector('dialog[open]')"),
                          3.0, "the printer settings to close")

    def presses(self):
        return int(self.js("return document.body.dataset.presses || 0"))

    def fresh_press(self, paper, keys, sheets):
        """Loads the page with nothing remembered and readies a press of
        sheets on paper, with or without keys and no preview."""
        self.load()
        self.js("localStorage.clear(); return 1")
        self.reload()
        self.choose_paper(paper)
        self.set_checked(PREVIEW, False)
        self.set_checked(ANSWER_KEYS, keys)
        self.set_count(str(sheets))

    def press_and_print(self, words, timeout=60.0):
        """Clicks the button and returns WebKit's print-out of the press."""
        before = len(self.browser.prints)
        self.click(words)
        return self.browser.wait_printed(before + 1, timeout)


class WebKitCase(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.page = Page()
        self.addCleanup(self.page.close)

    def read(self, data, key, what):
        printout = PrintOut(data, Run.pictures, Run.papers[key])
        width, height = PAPER_SIZES_MM[key]
        for number, (w, h) in enumerate(printout.sizes_mm, 1):
            self.assertAlmostEqual(w, width, delta=0.5, msg="%s: page %d width" % (what, number))
            self.assertAlmostEqual(h, height, delta=0.5, msg="%s: page %d height" % (what, number))
        self.assertEqual(printout.strangers, [], "%s: only sheets are printed" % what)
        return printout

    def check_sheets(self, cases):
        """cases: (name, paper key, presses, printout)."""
        texts = [SheetCheck.case_text(name, Run.papers[key], presses, printout, Run.seed,
                                      tolerance(Run.papers[key]))
                 for name, key, presses, printout in cases]
        results = Run.checker.check(texts, Run.args.work)
        for name, _, _, _ in cases:
            with self.subTest(name):
                self.assertIn(name, results, "the checker did not answer")
                self.assertEqual(results[name], [], "seed %d" % Run.seed)


def tolerance(paper):
    """WebKit, like Chromium, paints a printed picture on whole CSS pixels;
    its PDF rounds once more."""
    return -(-paper["resolution"] // 96) + 1


class W1Printing(WebKitCase):
    def test_every_paper_prints_a_page_a_sheet_with_and_without_keys(self):
        # paper, button, sheets, keys: N sheets print N pages, 2N with keys.
        table = [("A4", "混合 20問", 3, False),
                 ("A4", "9-2-2 の 20問", 2, True),
                 ("B5", "混合 80問", 2, True),
                 ("B5", "ひき算とたし算 45問", 3, False),
                 ("Letter", "たし算とひき算 60問", 2, True),
                 ("Letter", "10-3+2 の 30問", 2, False)]
        cases = []
        for key, words, sheets, keys in table:
            name = "webkit-%s-%s-%d%s" % (key, words.replace(" ", ""), sheets,
                                          "-keys" if keys else "")
            with self.subTest(name):
                page = self.page
                page.fresh_press(key, keys, sheets)
                printout = self.read(page.press_and_print(words), key, name)
                Run.pages[(key, keys)] = (sheets, len(printout.pages))
                self.assertEqual(len(printout.pages), sheets * (2 if keys else 1),
                                 "%s: a page a sheet%s" % (name, " and a page a key" * keys))
                cases.append((name, key, [(index_of(words), sheets, keys)], printout))
        self.check_sheets(cases)
        for name, key, presses, _ in cases:
            move = Run.checker.moves.get(name)
            if move is not None:
                slot = (key, presses[0][2])
                Run.moved[slot] = max(Run.moved.get(slot, 0), move)

    def test_a_paper_changed_in_the_print_dialog_still_prints_a_page_a_sheet(self):
        # The print dialog's paper is the one printed on, whatever the page
        # chose: a sheet may be shrunk to fit it, but never runs on to a
        # second page. (page's paper, dialog's paper)
        table = [("A4", "Letter"), ("A4", "B5"), ("Letter", "A4"), ("B5", "Letter")]
        for chosen, dialog in table:
            name = "%s on %s" % (chosen, dialog)
            with self.subTest(name):
                page = self.page
                page.fresh_press(chosen, True, 2)
                page.browser.paper = dialog
                printout = self.read(page.press_and_print("混合 80問"), dialog, name)
                self.assertEqual(len(printout.pages), 4, "%s: a page a sheet and a key" % name)
                width, height = PAPER_SIZES_MM[dialog]
                area = Run.papers[dialog]["area"]
                resolution = Run.papers[dialog]["resolution"]
                for number, drawings in enumerate(printout.pages, 1):
                    self.assertTrue(drawings, "%s: page %d is not blank" % (name, number))
                    # Back to millimetres of the paper: every picture on it.
                    outside = [d for d in drawings
                               if min(area["left"] + d[1], area["top"] + d[2]) < 0
                               or (area["left"] + d[1] + d[3]) * 25.4 / resolution > width + 0.5
                               or (area["top"] + d[2] + d[4]) * 25.4 / resolution > height + 0.5]
                    self.assertEqual(outside, [], "%s: page %d holds its pictures" % (
                        name, number))

    def test_a_press_then_another_prints_each_on_its_own_pages(self):
        # Presses accumulate as on the desktop; the second print-out holds
        # only the second press's sheets, from a page of its own each.
        page = self.page
        page.load()
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, False)
        presses, cases = [], []
        for step, words in enumerate(("ひき算とひき算 30問", "混合 45問"), 1):
            page.set_count("2")
            printout = self.read(page.press_and_print(words), "A4", words)
            self.assertEqual(len(printout.pages), 2)
            presses.append((index_of(words), 2, False))
            cases.append(("webkit-step-%d" % step, "A4", list(presses), printout))
        self.check_sheets(cases)


    def test_a_view_too_large_to_keep_built_prints_every_sheet(self):
        # Past 200 pages the page keeps only what each page draws and builds
        # the sheets as it prints: WebKit must print them with their pictures.
        page = self.page
        page.load()
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, True)
        page.set_count("101")
        words = "混合 20問"
        printout = self.read(page.press_and_print(words, 120.0), "A4", words)
        self.assertEqual(len(printout.pages), 202)
        self.check_sheets([("webkit-lazy-101-keys", "A4", [(index_of(words), 101, True)],
                            printout)])
        page.browser.spin(lambda: page.js(
            "return document.getElementById('print-view').childElementCount === 0"), 10.0,
            "the sheets to be dropped again after printing")


class W2Window(WebKitCase):
    def test_the_window_fits_each_screen_with_nothing_cut_off(self):
        page = self.page
        page.load()
        names = [b[3] for b in Run.buttons] + [COUNT, ANSWER_KEYS, PREVIEW]
        for width, height, what in ((1024, 768, "an iPad in landscape"),
                                    (1366, 768, "a laptop")):
            with self.subTest(what):
                page.browser.resize(width, height)
                page.browser.spin(lambda: page.js(
                    "return innerWidth === %d && innerHeight === %d" % (width, height)), 5.0,
                    "the view %dx%d" % (width, height))
                page.browser.idle(0.2)
                outside = []
                for name in names:
                    r = page.find(name)
                    left, top = r["x"] - r["w"] / 2, r["y"] - r["h"] / 2
                    if (left < 0 or top < 0 or left + r["w"] > width or top + r["h"] > height
                            or r["w"] < 4 or r["h"] < 4):
                        outside.append(name)
                self.assertEqual(outside, [], "controls cut off at %dx%d" % (width, height))
                scroll = page.js("const s = document.scrollingElement;"
                                 "return [s.scrollWidth, s.scrollHeight]")
                self.assertLessEqual(scroll[0], width, "no sideways scrolling")
                self.assertLessEqual(scroll[1], height, "no scrolling down")

    def test_the_count_box_keeps_its_rules(self):
        # typed, what the box shows, sheets printed (0: the press prints none)
        table = [("a decimal point", "1.5", "1.5", 0),
                 ("a negative count", "-2", "-2", 0),
                 ("letters are refused", "2ab", "2", 2),
                 ("an empty box", "", "", 0)]
        page = self.page
        page.load()
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, False)
        words = "たし算とたし算 20問"
        for name, typed, shown, sheets in table:
            with self.subTest(name):
                page.set_count(typed, shown)
                before, printed = page.presses(), len(page.browser.prints)
                page.click(words)
                page.browser.spin(lambda: page.presses() > before, 10.0, "the press to end")
                if sheets == 0:
                    page.browser.idle(0.2)
                    self.assertEqual(len(page.browser.prints), printed, "nothing printed")
                else:
                    printout = self.read(page.browser.wait_printed(printed + 1), "A4", name)
                    self.assertEqual(len(printout.pages), sheets)
                self.assertEqual(page.count_text(), shown, "a worksheet press keeps the box")
        # Up and Down step the count.
        page.set_count("1")
        page.browser.key(Gdk.KEY_Up)
        page.browser.key(Gdk.KEY_Up)
        page.browser.spin(lambda: page.count_text() == "3", 2.0, "Up twice to show 3")
        page.browser.key(Gdk.KEY_Down)
        page.browser.spin(lambda: page.count_text() == "2", 2.0, "Down to show 2")

    def test_the_buttons_and_the_count_box_are_set_for_touch(self):
        # What WebKit reads of the touch rules: no double-tap zoom on any
        # button, no text selection by a long press; the count box asks for
        # the numeric keyboard. WebKitGTK has no touch events to tap with and
        # no callouts (-webkit-touch-callout is Safari's on iPads alone).
        page = self.page
        page.load()
        styles = page.js("""
            return [...document.querySelectorAll('button')].map(b => {
              const s = getComputedStyle(b);
              return [b.id || b.textContent.trim(), s.touchAction,
                      s.webkitUserSelect || s.userSelect];
            });""")
        wrong = [s for s in styles if s[1] != "manipulation" or s[2] != "none"]
        self.assertEqual(wrong, [], "buttons: touch-action manipulation, user-select none")
        self.assertEqual(page.js("return document.getElementById('count').inputMode"), "numeric")


class W3Offline(WebKitCase):
    def test_after_the_first_visit_the_page_reloads_without_the_network(self):
        page = self.page
        page.load()
        if not page.js("return 'serviceWorker' in navigator"):
            self.skipTest("this WebKitGTK has no service workers")
        # Installed and active first (its cache filled), then in control: it
        # claims the page that registered it, or the next load of the page.
        # No reload while it installs, which a loaded machine makes slow.
        page.js("navigator.serviceWorker.ready.then(() => { window.swActive = true; });"
                " return true")
        page.browser.spin(lambda: page.js("return window.swActive === true"), 40.0,
                          "the service worker to install and activate")
        controlled = lambda: page.js("return !!navigator.serviceWorker.controller")
        if not controlled():
            page.reload()
        page.browser.spin(controlled, 15.0, "the service worker to control the page")
        os.kill(Run.args.server_pid, signal.SIGUSR1)
        try:
            end = time.monotonic() + 5
            while server_answers():
                self.assertLess(time.monotonic(), end, "the server left the network")
                time.sleep(0.05)
            page.reload()
            page.set_checked(PREVIEW, False)
            page.set_checked(ANSWER_KEYS, True)
            page.set_count("1")
            printout = self.read(page.press_and_print("混合 60問"), "A4", "offline")
            self.assertEqual(len(printout.pages), 2)
            self.check_sheets([("webkit-offline", "A4", [(index_of("混合 60問"), 1, True)],
                                printout)])
        finally:
            os.kill(Run.args.server_pid, signal.SIGUSR2)
            end = time.monotonic() + 5
            while not server_answers() and time.monotonic() < end:
                time.sleep(0.05)


PRACTICE_LINK = "#practice/混合-20"
PRACTICE_STORE = "horomi-practice"


class W5Practice(WebKitCase):
    """The practice view opened by its link, answers written with the X
    server's mouse (pointer moves with the button held, which WebKit turns
    into the page's pointer events) and typed with its keys."""

    def open(self):
        page = self.page
        page.browser.load(Run.args.url + "?seed=%d%s" % (Run.seed, PRACTICE_LINK))
        self.wait_practice("open")
        return self.answers()

    def wait_practice(self, what):
        self.page.browser.spin(
            lambda: self.page.js("return document.body.dataset.practice") == what, 15.0,
            "the practice view %s" % what)

    def kept(self):
        return json.loads(self.page.js(
            "return localStorage.getItem(%s)" % json.dumps(PRACTICE_STORE)) or "null")

    def answers(self):
        """Each problem's answer, read off the kept sheet's slots."""
        kept = self.kept()
        out = []
        for a, o1, b, o2, c, _ in kept["sheets"][kept["sheet"]]["slots"]:
            if a or o1 or b:
                out.append(a + (b if o1 == 11 else -b) + (c if o2 == 11 else -c))
        return out

    def area(self, n):
        return self.page.find("%d問目のこたえ" % n)

    def reads(self):
        return int(self.page.js("return document.body.dataset.reads || 0"))

    def reading(self, n):
        return self.page.js(
            "return document.querySelectorAll('.practice-area')[%d]"
            ".querySelector('.practice-reading').textContent" % (n - 1))

    def typed(self, n):
        return self.page.js(
            "return document.querySelectorAll('.practice-area')[%d]"
            ".querySelector('.practice-typed').textContent" % (n - 1))

    def write(self, n, number):
        """Draws number in area n with the mouse; what is read of it."""
        box = self.area(n)
        before = self.reads()
        for stroke in fit(number_drawn(number), box["x"] - box["w"] / 2,
                          box["y"] - box["h"] / 2, box["w"], box["h"]):
            self.page.browser.stroke(stroke)
        self.page.browser.spin(lambda: self.reads() > before, 8.0, "a reading of area %d" % n)
        read_ms = float(self.page.js("return document.body.dataset.readMs"))
        print("webkit: area %d: pause end to number shown %.1f ms" % (n, read_ms))
        return self.reading(n)

    def strokes(self, n):
        kept = self.kept()
        answers = kept["answers"][kept["sheet"]]
        return None if answers is None else answers[n - 1]["strokes"]

    def test_mouse_strokes_and_typed_digits_are_read_and_marked(self):
        answers = self.open()
        self.assertEqual(len(answers), 20)
        self.page.js("window.pointerKinds = new Set(); addEventListener('pointerdown',"
                     " e => window.pointerKinds.add(e.pointerType), true); return 1")
        wrong = 1 if answers[1] != 1 else 7
        self.assertEqual(self.write(1, answers[0]), str(answers[0]), "the right answer drawn")
        self.assertEqual(self.write(2, wrong), str(wrong), "a wrong answer drawn")
        self.assertEqual(self.page.js("return [...window.pointerKinds]"), ["mouse"],
                         "the ink came as the mouse's pointer events")
        self.page.js("document.querySelectorAll('.practice-area')[2].focus(); return 1")
        self.page.browser.spin(lambda: self.page.js(
            "return document.activeElement.getAttribute('aria-label')") == "3問目のこたえ",
            2.0, "area 3 to take the focus")
        self.page.browser.type_text(str(answers[2]))
        self.page.browser.spin(lambda: self.typed(3) == str(answers[2]), 3.0,
                               lambda: "area 3 to show %r (it shows %r)" % (
                                   str(answers[2]), self.typed(3)))
        self.page.click("まるつけ")
        self.page.browser.spin(lambda: self.page.js(
            "return document.querySelector('.practice-question').open"), 3.0,
            "the question about the answers left empty")
        self.page.click("このまま まるつけ")
        self.wait_practice("marked")
        self.assertEqual(self.page.js(
            "return document.querySelector('.practice-score').textContent"), "20もん中 2もん せいかい")
        marks = self.page.js(
            "return [...document.querySelectorAll('.practice-area')].map("
            "a => a.querySelector('.mark')?.getAttribute('aria-label') ?? null)")
        self.assertEqual(marks, ["せいかい", "まちがい", "せいかい"] + ["まちがい"] * 17,
                         "drawn right, drawn wrong, typed right, then 17 left empty")
        self.assertIsNone(self.kept(), "a marked sheet is not kept")

    def question(self):
        return self.page.js("const q = document.querySelector('.practice-question');"
                            "return q.open ? q.querySelector('p').textContent : null")

    def asked(self, text):
        self.page.browser.spin(lambda: self.question() is not None, 3.0, "the question %r" % text)
        self.assertEqual(self.question(), text)

    def test_closing_and_marking_with_answers_left_ask_first_and_the_name_takes_ink(self):
        answers = self.open()
        name = self.page.find("なまえ")
        self.page.browser.stroke([(name["x"] - name["w"] / 4, name["y"]), (name["x"], name["y"] + 5)])
        self.page.browser.spin(lambda: (self.kept() or {}).get("names"), 3.0, "the name kept")
        self.assertEqual(self.write(1, answers[0]), str(answers[0]))
        self.page.click("おわる")
        self.asked("まるつけ しないで おわりますか？")
        self.page.click("やめる")
        self.page.browser.spin(lambda: self.question() is None, 3.0, "the question answered")
        self.assertEqual(self.page.js("return document.body.dataset.practice"), "open")
        self.page.click("まるつけ")
        self.asked("まだ かいていない もんだいが あります")
        self.page.click("もどる")
        focused = ("const a = document.activeElement;"
                   "return a.classList.contains('practice-area') && !a.hidden ? a.getAttribute('aria-label') : ''")
        self.page.browser.spin(lambda: self.page.js(focused) not in ("", "1問目のこたえ"),
                               3.0, "an area left empty to take the focus")
        self.assertEqual(self.page.js("return document.body.dataset.practice"), "open", "not marked")
        self.assertEqual(len(self.kept()["names"][0]), 1, "the name is kept, not read")

    def test_a_reload_halfway_keeps_the_sheet_and_its_ink(self):
        answers = self.open()
        self.assertEqual(self.write(1, answers[0]), str(answers[0]))
        ink = self.strokes(1)
        self.assertTrue(ink, "the ink is kept")
        self.page.browser.reload()
        self.wait_practice("open")
        self.assertEqual(self.answers(), answers, "the same sheet")
        self.assertEqual(self.strokes(1), ink, "the same ink")
        self.page.browser.spin(lambda: self.reading(1) == str(answers[0]), 5.0,
                               "the reading shown again")


class PracticeSession(unittest.TestCase):
    """The practice view's cases shared with Chromium (practice_points.py),
    all in one WebKit view; strokes with the X server's mouse, as WebKitGTK
    has no pen or touch screen to simulate here."""

    @classmethod
    def setUpClass(cls):
        cls.webkit = WebKit(Run.args.work)
        cls.practice = Practice(WebKitEngine(cls.webkit), Run.args.url, Run.seed)

    @classmethod
    def tearDownClass(cls):
        cls.webkit.close()


W7PracticePoints = type("W7PracticePoints", (PracticeSession,), case_methods())


MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
WEBKIT_WEBDRIVER = "/usr/bin/WebKitWebDriver"


class W6ClassResults(WebKitCase):
    def state(self):
        return self.page.js("return %s" % STATE)

    def test_a_photo_and_a_link_each_land_in_their_row(self):
        pupils = make_codes(2)["pupils"]
        self.page.load("?load=1")
        self.page.click(VIEW)
        self.page.browser.spin(lambda: self.state()[0] == "ready", 20.0, "the class's results view")
        self.page.js("return %s" % photo_call(pupils[0]))
        self.page.browser.spin(lambda: self.state()[1] != "", 10.0, "the photo to be read")
        _, outcome, rows = self.state()
        self.assertEqual(outcome, "added")
        self.assertEqual(rows.get(str(pupils[0]["seat"])), expected_cell(pupils[0]))
        self.page.load("?load=2" + pupils[1]["link"])
        self.page.browser.spin(lambda: self.state()[1] != "", 20.0, "the link to be read")
        _, outcome, rows = self.state()
        self.assertEqual(outcome, "added")
        for pupil in pupils:
            self.assertEqual(rows.get(str(pupil["seat"])), expected_cell(pupil), "kept, and added to")


class W4WebDriver(unittest.TestCase):
    """WebKit's own reading of the page through WebKitWebDriver (its
    MiniBrowser, private, every host but 127.0.0.1 sent to a dead proxy
    port): the accessible names it computes, and its clicks, taps and keys.
    It has no print command; the tests' print hook notes window.print()."""

    @classmethod
    def setUpClass(cls):
        from selenium import webdriver
        options = webdriver.WebKitGTKOptions()
        options.binary_location = MINIBROWSER
        for argument in ("--automation", "--private", "--proxy=http://127.0.0.1:9",
                         "--ignore-host=127.0.0.1"):
            options.add_argument(argument)
        cls.driver = webdriver.WebKitGTK(executable_path=WEBKIT_WEBDRIVER, options=options)
        cls.driver.set_page_load_timeout(20)
        cls.driver.set_script_timeout(20)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def load(self):
        self.driver.get(Run.args.url + "?seed=%d" % Run.seed)
        self.js("localStorage.clear()")
        self.driver.refresh()
        wait_until("the page to be ready in MiniBrowser", lambda: self.js(READY_PROBE), 15.0)
        self.js(PRINT_HOOK)

    def control(self, name):
        found = self.js("return (%s)(arguments[0])" % NAMED, name)
        self.assertTrue(found, "no control named %r" % name)
        return found[0]

    def presses(self):
        return int(self.js("return document.body.dataset.presses || 0"))

    def test_webkit_names_every_control_as_the_desktop_speaks_it(self):
        self.load()
        names = [b[3] for b in Run.buttons] + [COUNT, ANSWER_KEYS, PREVIEW]
        heard = [self.control(name).accessible_name for name in names]
        self.assertEqual(heard, names)

    def test_a_click_and_a_tap_press_once_and_the_box_reads_full_width_digits(self):
        from selenium.webdriver.common.actions import interaction
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        from selenium.webdriver.common.keys import Keys
        self.load()
        box = self.control(COUNT)
        for typed, shown in (("１２", "12"), ("－２", "-2"), ("2ab", "2"), ("1", "1")):
            # Selected by the page, not by Ctrl+A: WebKitWebDriver keeps a
            # chord's Control down for the keys after it.
            self.js("arguments[0].select()", box)
            box.send_keys(Keys.BACKSPACE, typed)
            wait_until("the box to show %r for %r" % (shown, typed),
                       lambda: box.get_property("value") == shown, 2.0)
        button = self.control("混合 20問")

        def tap():
            finger = ActionBuilder(self.driver,
                                   mouse=PointerInput(interaction.POINTER_TOUCH, "finger"))
            finger.pointer_action.move_to(button).pointer_down().pointer_up()
            finger.perform()
        for how, act in (("a click", button.click), ("a tap", tap)):
            with self.subTest(how):
                presses = self.presses()
                printed = self.js("return window.__horomiPrintCalls.length")
                act()
                wait_until("the press after %s" % how, lambda: self.presses() > presses, 10.0)
                time.sleep(0.5)  # time for a second press, were there one
                self.assertEqual(self.presses(), presses + 1, "one press")
                self.assertEqual(self.js("return window.__horomiPrintCalls.length"),
                                 printed + 1, "one print")


def server_answers():
    try:
        fetch(Run.args.url, timeout=1.0)
        return True
    except OSError:
        return False


def measure(runs):
    """The time from a click on 混合 80問 for 100 sheets with keys to the
    page's print call, as WebKit raises it, then to the finished PDF."""
    for run in range(1, runs + 1):
        page = Page()
        try:
            page.load()
            page.set_checked(PREVIEW, False)
            page.set_checked(ANSWER_KEYS, True)
            page.set_count("100")
            where = page.find("混合 80問")
            clicked = time.monotonic()
            page.browser.click_at(where["x"], where["y"])
            data = page.browser.wait_printed(1, 120.0)
            job = page.browser.prints[0]
            finished = time.monotonic()
            printout = PrintOut(data, Run.pictures, Run.papers["A4"])
            marks = page.js("const m = performance.getEntriesByType('mark');"
                            "const start = m.find(e => e.name === 'press');"
                            "return m.filter(e => e.startTime >= start.startTime)"
                            ".map(e => e.name + ' ' + (e.startTime - start.startTime).toFixed(0))")
            print("webkit: run %d: the page's marks, ms after its press: %s" % (
                run, ", ".join(marks)))
            print("webkit: run %d: 100 sheets of 混合 80問 with keys: the print call %.2f s"
                  " after the click, %d pages printed %.2f s after it" % (
                      run, job["called"] - clicked, len(printout.pages), finished - clicked))
        finally:
            page.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--server-pid", type=int, required=True)
    parser.add_argument("-k", dest="pattern", default="")
    parser.add_argument("--measure", type=int, default=0, metavar="RUNS",
                        help="only time a press of 100 mixed-80 sheets with keys to its print")
    Run.args = parser.parse_args()
    Run.seed = int(os.environ.get("HOROMI_TEST_SEED") or (time.time_ns() % 10**12))
    print("webkit: seed %d (HOROMI_TEST_SEED=%d replays it)" % (Run.seed, Run.seed))
    Run.checker = SheetCheck(Run.args.checker)
    Run.buttons = Run.checker.buttons()
    Run.pictures = Pictures(Run.args.url)
    page = Page()
    try:
        page.load()
        Run.papers = {p["key"]: p for p in json.loads(page.js(
            "return document.getElementById('site-data').textContent"))["papers"]}
    finally:
        page.close()
    if Run.args.measure:
        measure(Run.args.measure)
        return 0
    loader = unittest.TestLoader()
    if Run.args.pattern:
        loader.testNamePatterns = ["*%s*" % Run.args.pattern]
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(c)
                               for c in (W1Printing, W2Window, W3Offline, W4WebDriver,
                                         W5Practice, W6ClassResults, W7PracticePoints))
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    for (key, keys), (sheets, pages) in sorted(Run.pages.items()):
        print("webkit: %s%s: %d sheets printed %d pages, edges within %s px of the desktop's"
              " layout (%d dpi)" % (key, " with keys" if keys else "", sheets, pages,
                                    Run.moved.get((key, keys), "?"),
                                    Run.papers[key]["resolution"]))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
