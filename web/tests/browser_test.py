"""The browser edition's tests in Debian's headless Chromium.

Run by scripts/test-web.sh, which builds the site and the native helpers and
serves build/web/ on 127.0.0.1. One Chromium serves every case; each case
waits on the page for a bounded time only. Controls are found by their
accessible names and pressed with real clicks and keys. The sheets are read
back from Chromium's own print-out of the page (as its print dialog prints
it) and checked by the native checker with the desktop tests' sheet reading.

The page's test seed is HOROMI_TEST_SEED when set, else a new one each run;
a failure names it, so that the run can be replayed.
"""

import argparse
import os
import re
import signal
import sys
import time
import unittest
from urllib.parse import urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from horomi_browser import (Chromium, Page, Pictures, PrintOut, SheetCheck,  # noqa: E402
                            bounded, fetch, wait_until)

ANSWER_KEYS = "こたえも印刷"
PREVIEW = "印刷前に確認"
COUNT = "枚数"
NETWORK_SCHEMES = ("http", "https", "ws", "wss", "ftp")
PAPER_SIZES_MM = {"A4": (210, 297), "B5": (182, 257), "Letter": (215.9, 279.4)}


class Run:
    """What every case shares: the browser, the page, the desktop's tables."""
    args = None
    seed = None
    browser = None
    page = None
    pictures = None
    checker = None
    buttons = []  # (index, object name, kind, spoken name), keyboard order
    papers = {}  # key -> paper of the module's controls table
    origin = ""


def seed_query(seed):
    return "?seed=%d" % seed


def fresh_page(seed=None):
    """A new page with nothing stored, its session started afresh from the
    run's seed."""
    Run.browser.cdp("Storage.clearDataForOrigin",
                    {"origin": Run.origin.rstrip("/"), "storageTypes": "local_storage"})
    Run.page.load(seed_query(Run.seed if seed is None else seed))
    return Run.page


def spoken(name):
    for _, object_name, _, words in Run.buttons:
        if object_name == name:
            return words
    raise KeyError(name)


def index_of(words):
    for index, _, _, said in Run.buttons:
        if said == words:
            return index
    raise KeyError(words)


def paper_of(key):
    return Run.papers[key]


def placement_tolerance(paper):
    """How far a printed picture's edge may lie from the desktop's: Chromium
    paints a picture of a printed page on whole CSS pixels (1/96 inch), and
    reading it back rounds to the paper's pixels once more."""
    return -(-paper["resolution"] // 96) + 1


class BrowserCase(unittest.TestCase):
    maxDiff = None

    def assertPrintOutOnPaper(self, printout, key, what):
        width, height = PAPER_SIZES_MM[key]
        for number, (w, h) in enumerate(printout.sizes_mm, 1):
            self.assertAlmostEqual(w, width, delta=0.5, msg="%s: page %d width" % (what, number))
            self.assertAlmostEqual(h, height, delta=0.5, msg="%s: page %d height" % (what, number))
        self.assertEqual(printout.strangers, [], "%s: only sheets are printed" % what)

    def check_sheets(self, cases):
        """cases: (name, paper key, presses, printout); each checked by the
        native checker against the desktop's run of the same presses."""
        texts = [SheetCheck.case_text(name, paper_of(key), presses, printout, Run.seed,
                                      placement_tolerance(paper_of(key)))
                 for name, key, presses, printout in cases]
        results = Run.checker.check(texts, Run.args.work)
        for name, _, _, _ in cases:
            with self.subTest(name):
                self.assertIn(name, results, "the checker did not answer")
                self.assertEqual(results[name], [], "seed %d" % Run.seed)

    def press_and_print(self, page, words, paper="A4"):
        page.press(words)
        printout = PrintOut(page.print_pdf(), Run.pictures, paper_of(paper))
        self.assertPrintOutOnPaper(printout, paper, words)
        return printout

    def press_without_sheets(self, page, words):
        """Presses and waits until the page has ended the press (it counts
        them in body.dataset.presses); nothing may have been printed."""
        presses = lambda: int(Run.browser.js(  # noqa: E731
            "return document.body.dataset.presses || 0"))
        before, printed = presses(), page.print_calls()
        page.control(words).click()
        wait_until("the press of %s to end" % words, lambda: presses() > before, 5.0)
        self.assertEqual(page.print_calls(), printed, "the press printed sheets")


def choose_paper(page, key):
    """Chooses the paper through the page's printer settings."""
    page.control(spoken("BitBtn8")).click()
    caption = paper_of(key)["caption"]
    wait_until("the paper %s to be offered" % caption, lambda: page.has_control(caption), 3.0)
    page.control(caption).click()
    if page.has_control("OK"):
        page.control("OK").click()
    page.forget_controls()


class T1Presses(BrowserCase):
    def test_every_button_prints_its_sheets_as_the_desktop_does(self):
        # One page pressed through every button, one or two sheets, with or
        # without keys: each print-out is checked against the desktop's
        # run of every press so far (the list accumulates across presses).
        cases, history = [], []
        rows = [b for b in Run.buttons if b[2] != "printerSettings"]
        self.assertEqual(len(rows), 45)
        page = fresh_page()
        page.set_checked(PREVIEW, False)
        for i, (index, name, _, words) in enumerate(rows):
            sheets, keys = 1 + i % 2, i % 3 != 1
            page.set_checked(ANSWER_KEYS, keys)
            page.set_count(str(sheets))
            printout = self.press_and_print(page, words)
            history.append((index, sheets, keys))
            case = "%s-%d-sheets%s" % (name, sheets, "-keys" if keys else "")
            cases.append((case, "A4", list(history), printout))
        self.check_sheets(cases)
        T1Presses.printed = [c for c in cases if c[2][-1][1] == 2 and c[2][-1][2]][0]

    printed = None  # a press of two sheets with keys, as printed

    def test_the_sheet_reading_fails_a_print_out_that_is_wrong(self):
        # The print-out of a press above, changed as a faulty page would
        # print it: each change must fail the check.
        if T1Presses.printed is None:
            self.skipTest("needs the print-outs of every button")
        name, key, presses, printout = T1Presses.printed
        tolerance = placement_tolerance(paper_of(key))
        sheet, answer = printout.pages[0], printout.pages[1]
        digit = next(i for i, d in enumerate(sheet) if d[0] <= 9)
        extra = next(i for i, d in enumerate(answer) if d not in sheet)

        def changed(page, i, picture=None, dx=0):
            p, left, top, width, height = page[i]
            return page[:i] + [((p + 1) % 10 if picture is None else picture, left + dx, top,
                                width, height)] + page[i + 1:]
        faults = [
            ("a digit of a sheet", [changed(sheet, digit)] + printout.pages[1:]),
            ("an answer of a key", [sheet, changed(answer, extra)] + printout.pages[2:]),
            ("a picture out of place", [changed(sheet, digit, sheet[digit][0], 3 * tolerance)]
             + printout.pages[1:]),
            ("a key lost", [sheet] + printout.pages[2:]),
            ("a sheet and its key swapped", [answer, sheet] + printout.pages[2:]),
        ]
        texts = []
        for fault, pages in faults:
            wrong = PrintOut.__new__(PrintOut)
            wrong.pages = pages
            texts.append(SheetCheck.case_text(fault.replace(" ", "-"), paper_of(key), presses,
                                              wrong, None, tolerance))
        results = Run.checker.check(texts, Run.args.work)
        for fault, _ in faults:
            with self.subTest(fault):
                self.assertTrue(results.get(fault.replace(" ", "-")), "the check passed it")

    def test_each_paper_prints_at_the_desktops_layout_for_it(self):
        # Every paper with and without keys: a page a sheet, and a page a key.
        table = [("A4", "混合 80問", 1, True),
                 ("A4", "9-3+2 の 30問", 2, False),
                 ("B5", "たし算とひき算 80問", 2, True),
                 ("B5", "混合 20問", 3, False),
                 ("Letter", "ひき算とたし算 45問", 1, False),
                 ("Letter", "10-2-2 の 20問", 2, True)]
        cases = []
        for key, words, sheets, keys in table:
            page = fresh_page()
            choose_paper(page, key)
            page.set_checked(PREVIEW, False)
            page.set_checked(ANSWER_KEYS, keys)
            page.set_count(str(sheets))
            printout = self.press_and_print(page, words, key)
            self.assertEqual(len(printout.pages), sheets * (2 if keys else 1), words)
            cases.append(("paper-%s-%d%s" % (key, sheets, "-keys" if keys else ""), key,
                          [(index_of(words), sheets, keys)], printout))
        choose_paper(Run.page, "A4")
        self.check_sheets(cases)
        for name, key, _, printout in cases:
            print("  (%s: %d page(s), edges within %s px of the desktop's layout)" % (
                name, len(printout.pages), Run.checker.moves.get(name, "?")))

    def test_presses_accumulate_and_reset_as_on_the_desktop(self):
        # 366 problems a press: the fifth does not fit and starts afresh;
        # a mixed press leaves its own sheet as the list.
        presses = ["ひき算とたし算 20問"] * 5 + ["混合 30問", "たし算とたし算 20問"]
        page = fresh_page()
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, False)
        history, cases = [], []
        for step, words in enumerate(presses, 1):
            page.set_count("1")
            printout = self.press_and_print(page, words)
            history.append((index_of(words), 1, False))
            cases.append(("press-%d-%s" % (step, words.replace(" ", "-")), "A4", list(history),
                          printout))
        self.check_sheets(cases)

    def test_a_view_too_large_to_keep_built_prints_every_sheet(self):
        # Past 200 pages the page keeps only what each page draws and builds
        # the sheets as it prints: the print-out must still hold them all.
        page = fresh_page()
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, True)
        page.set_count("101")
        words = "混合 20問"
        printout = self.press_and_print(page, words)
        self.assertEqual(len(printout.pages), 202)
        self.assertEqual(Run.browser.js("return document.getElementById('print-view')"
                                        ".childElementCount"), 0,
                         "the sheets are dropped again after printing")
        self.check_sheets([("lazy-101-sheets-keys", "A4", [(index_of(words), 101, True)],
                            printout)])

    def test_a_browser_that_cannot_adopt_style_sheets_prints_the_same(self):
        # Older Safari on iPads: the sheets' rules and the paper's go into the
        # page's own style sheet, the paper's replaced when it changes.
        hook = Run.browser.cdp("Page.addScriptToEvaluateOnNewDocument",
                               {"source": "delete Document.prototype.adoptedStyleSheets;"})
        try:
            page = fresh_page()
            self.assertFalse(Run.browser.js("return 'adoptedStyleSheets' in document"))
            page.set_checked(PREVIEW, False)
            page.set_checked(ANSWER_KEYS, True)
            history, cases = [], []
            for key, words in (("A4", "たし算とひき算 80問"), ("B5", "ひき算とひき算 45問")):
                choose_paper(page, key)
                page.set_count("1")
                printout = self.press_and_print(page, words, key)
                history.append((index_of(words), 1, True))
                cases.append(("unadopted-" + key, key, list(history), printout))
        finally:
            Run.browser.cdp("Page.removeScriptToEvaluateOnNewDocument",
                            {"identifier": hook["identifier"]})
            choose_paper(fresh_page(), "A4")
        self.check_sheets(cases)

    def test_enter_and_space_press_the_focused_button(self):
        page = fresh_page()
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, False)
        page.set_count("1")
        button = page.control("混合 20問")
        for key, name in (("\ue007", "Enter"), (" ", "Space")):
            with self.subTest(name):
                before = page.print_calls()
                Run.browser.js("arguments[0].focus()", button)
                page.driver.switch_to.active_element.send_keys(key)
                wait_until("window.print() after %s" % name, lambda: page.print_calls() > before,
                           10.0)


class T2CountBox(BrowserCase):
    def test_the_box_reads_what_is_typed_by_the_desktops_rules(self):
        # typed, what the box then shows, sheets read from it
        table = [
            ("full-width digit", "３", "3", 3),
            ("full-width digits", "１２", "12", 12),
            ("an empty box", "", "", 0),
            ("a decimal point", "1.5", "1.5", 0),
            ("a negative count", "-2", "-2", 0),
            ("a full-width minus", "－２", "-2", 0),
            ("letters are refused", "2ab", "2", 2),
        ]
        words = "たし算とたし算 20問"
        page = fresh_page()
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, False)
        cases, history = [], []
        for name, typed, shown, sheets in table:
            with self.subTest(name):
                page.set_count(typed)
                self.assertEqual(page.count_text(), shown)
                # A press that prints nothing still adds its problems.
                history.append((index_of(words), sheets, False))
                if sheets == 0:
                    self.press_without_sheets(page, words)
                    self.assertEqual(page.count_text(), shown, "a worksheet press keeps the box")
                    continue
                printout = self.press_and_print(page, words)
                self.assertEqual(page.count_text(), shown)
                cases.append(("count-" + name.replace(" ", "-"), "A4", list(history), printout))
        self.check_sheets(cases)

    def test_up_and_down_step_the_count(self):
        table = [("up from 1", "1", ["\ue013"] * 2, "3"),
                 ("down past 0", "1", ["\ue015"] * 3, "-2"),
                 ("up from an empty box", "", ["\ue013"], "1"),
                 ("up from a full-width digit", "９", ["\ue013"], "10")]
        page = fresh_page()
        for name, start, keys, after in table:
            with self.subTest(name):
                page.set_count(start)
                box = page.control(COUNT)
                for key in keys:
                    box.send_keys(key)
                wait_until("the box to show %r" % after, lambda: page.count_text() == after, 2.0)

    def test_a_mixed_press_sets_the_box_back_to_one(self):
        page = fresh_page()
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, False)
        page.set_count("2")
        printout = self.press_and_print(page, "混合 45問")
        self.assertEqual(len(printout.pages), 2)
        wait_until("the box to show 1", lambda: page.count_text() == "1", 2.0)


class T3LongPresses(BrowserCase):
    def test_a_long_press_shows_progress_and_cancels_leaving_no_sheets(self):
        # Each in a Chromium of its own: a tab that stops answering is ended
        # with it, and the other cases keep theirs.
        for how in ("Escape", "キャンセル"):
            with self.subTest(how):
                browser = Chromium(os.path.join(Run.args.work, "downloads"))
                try:
                    self.cancel_a_long_press(browser, how)
                finally:
                    browser.kill()

    def cancel_a_long_press(self, browser, how):
        page = Page(browser, Run.args.url)
        page.load(seed_query(Run.seed))
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, True)
        page.set_count("25000")  # 50000 pages with the keys, the most a press makes
        before = page.print_calls()
        # From the press on, every look at the page must be answered within
        # 5 s: the press runs in a worker and the tab keeps answering.
        look = lambda what, call: bounded(what, call, 5.0)  # noqa: E731
        look("the click", page.control("混合 80問").click)
        # What the open dialogs say, read without making the page lay out.
        shown = lambda: re.search(r"\d+ / 50000 枚", look(  # noqa: E731
            "the progress", lambda: browser.js(
                "return [...document.querySelectorAll('dialog[open]')]"
                ".map(d => d.textContent).join(' ')")))
        progress = wait_until("the progress k / 50000 枚", shown, 10.0)
        if how == "Escape":
            look("Escape", lambda: page.driver.switch_to.active_element.send_keys("\ue00c"))
        else:
            look("キャンセル", lambda: page.control("キャンセル").click())
        wait_until("the progress to close after %s" % progress.group(0),
                   lambda: not shown(), 10.0)
        look("the page", lambda: page.wait_ready(10.0))
        self.assertEqual(page.print_calls(), before, "a cancelled press prints nothing")
        printout = PrintOut(page.print_pdf(), Run.pictures, paper_of("A4"))
        self.assertEqual([d for p in printout.pages for d in p], [],
                         "a cancelled press leaves no sheets to print")

    def test_a_press_over_the_page_limit_is_refused_at_once(self):
        page = fresh_page()
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, True)
        page.set_count("25001")  # 50002 pages with the keys
        before = page.print_calls()
        started = time.monotonic()
        page.control("混合 20問").click()
        wait_until("the refusal", lambda: "50000" in Run.browser.js(
            "return document.body.innerText"), 3.0)
        refused_after = time.monotonic() - started
        text = Run.browser.js("return document.body.innerText")
        self.assertIsNone(re.search(r"\d+ / \d+ 枚", text), "no progress for a refused press")
        self.assertIn("枚までです", text)
        self.assertEqual(page.print_calls(), before, "a refused press prints nothing")
        page.control("OK").click()
        page.wait_ready(3.0)
        print("  (refused after %.2f s)" % refused_after)


class T4Preview(BrowserCase):
    def test_the_preview_shows_each_page_prints_them_and_saves_the_desktops_pdf(self):
        words = "ひき算とひき算 30問"
        page = fresh_page()
        page.set_checked(PREVIEW, True)
        page.set_checked(ANSWER_KEYS, True)
        page.set_count("2")
        page.control(words).click()
        body = lambda: Run.browser.js("return document.body.innerText")  # noqa: E731
        wait_until("1 / 4 in the preview", lambda: re.search(r"\b1 / 4\b", body()), 10.0)
        for name in ("印刷", "PDFに保存"):
            self.assertTrue(page.has_control(name), name)
        page.driver.switch_to.active_element.send_keys("\ue014")  # Right: the next page
        wait_until("2 / 4 after Right", lambda: re.search(r"\b2 / 4\b", body()), 3.0)

        # PDFに保存: the desktop writer's bytes for the same seed and presses.
        for old in os.listdir(Run.browser.downloads):
            os.remove(os.path.join(Run.browser.downloads, old))
        page.control("PDFに保存").click()
        saved = wait_until("the PDF download", lambda: finished_download(Run.browser.downloads),
                           15.0)
        with open(saved, "rb") as f:
            got = f.read()
        want = desktop_pdf([(index_of(words), "2", True)], "A4")
        self.assertEqual(len(got), len(want), "the saved PDF's size")
        self.assertTrue(got == want, "the saved PDF equals the desktop's, byte for byte")

        # 印刷: the print view holds exactly those pages.
        before = page.print_calls()
        page.control("印刷").click()
        wait_until("window.print() from the preview", lambda: page.print_calls() > before, 10.0)
        printout = PrintOut(page.print_pdf(), Run.pictures, paper_of("A4"))
        self.assertPrintOutOnPaper(printout, "A4", "preview")
        self.check_sheets([("preview-print", "A4", [(index_of(words), 2, True)], printout)])


def finished_download(folder):
    names = [n for n in os.listdir(folder) if not n.endswith((".crdownload", ".tmp"))]
    return os.path.join(folder, names[0]) if len(names) == 1 else None


def desktop_pdf(presses, paper):
    """The desktop's PDF export of the presses (button index, count text,
    keys) for the run's seed, from horomi-desktop-pdf."""
    import subprocess
    out = os.path.join(Run.args.work, "desktop.pdf")
    command = [Run.args.desktop_pdf, "--seed", str(Run.seed), "--paper", paper, "--out", out]
    for index, text, keys in presses:
        command += ["--press", str(index), text, "1" if keys else "0"]
    subprocess.run(command, check=True, timeout=60)
    with open(out, "rb") as f:
        return f.read()


class T5Keyboard(BrowserCase):
    def test_tab_walks_the_controls_in_the_desktops_order(self):
        page = fresh_page()
        want = [b[3] for b in Run.buttons] + [COUNT, ANSWER_KEYS, PREVIEW]
        Run.browser.js("arguments[0].focus()", page.control(want[0]))
        heard = [page.focused_name()]
        for _ in range(len(want) - 1):
            page.driver.switch_to.active_element.send_keys("\ue004")
            heard.append(page.focused_name())
        self.assertEqual(heard, want)

    def test_space_ticks_a_box(self):
        page = fresh_page()
        page.set_checked(ANSWER_KEYS, False)
        Run.browser.js("arguments[0].focus()", page.control(ANSWER_KEYS))
        page.driver.switch_to.active_element.send_keys(" ")
        wait_until("こたえも印刷 ticked by Space", lambda: page.checked(ANSWER_KEYS), 2.0)
        page.set_checked(ANSWER_KEYS, False)


class T6Layout(BrowserCase):
    def test_the_window_fits_each_screen_with_nothing_cut_off(self):
        page = fresh_page()
        names = [b[3] for b in Run.buttons] + [COUNT, ANSWER_KEYS, PREVIEW]
        elements = [page.control(n) for n in names]
        for width, height, what in ((1024, 768, "an iPad in landscape"),
                                    (1280, 800, "a Chromebook"),
                                    (1366, 768, "a laptop")):
            with self.subTest(what):
                Run.browser.cdp("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
                try:
                    wait_until("the viewport %dx%d" % (width, height), lambda: Run.browser.js(
                        "return innerWidth === arguments[0] && innerHeight === arguments[1]",
                        width, height), 3.0)
                    time.sleep(0.1)  # a layout after the resize
                    rects = Run.browser.js("""
                        return arguments[0].map(e => {
                          const r = e.getBoundingClientRect();
                          return [r.left, r.top, r.right, r.bottom];
                        });""", elements)
                    outside = [(n, [round(v) for v in r]) for n, r in zip(names, rects)
                               if r[0] < 0 or r[1] < 0 or r[2] > width or r[3] > height
                               or r[2] - r[0] < 4 or r[3] - r[1] < 4]
                    self.assertEqual(outside, [], "controls cut off at %dx%d" % (width, height))
                    scroll = Run.browser.js(
                        "const s = document.scrollingElement;"
                        "return [s.scrollWidth, s.scrollHeight]")
                    self.assertLessEqual(scroll[0], width, "no sideways scrolling")
                    self.assertLessEqual(scroll[1], height, "no scrolling down")
                finally:
                    Run.browser.cdp("Emulation.clearDeviceMetricsOverride")


class T7Storage(BrowserCase):
    def test_the_paper_and_the_two_boxes_are_remembered_and_nothing_else(self):
        page = fresh_page()
        choose_paper(page, "B5")
        page.set_checked(ANSWER_KEYS, True)
        page.set_checked(PREVIEW, True)
        page.set_count("7")
        page.reload()
        self.assertTrue(page.checked(ANSWER_KEYS))
        self.assertTrue(page.checked(PREVIEW))
        self.assertEqual(page.count_text(), "1", "the count always starts at 1")
        self.assertEqual(printed_paper(page), "B5")
        stored = Run.browser.js(
            "const o = {}; for (let i = 0; i < localStorage.length; i++) {"
            " const k = localStorage.key(i); o[k] = localStorage.getItem(k); } return o;")
        self.assertLessEqual(len(stored), 3, stored)
        self.assertLess(sum(len(k) + len(v) for k, v in stored.items()), 300, stored)

    def test_a_broken_stored_value_gives_the_defaults(self):
        # What is stored, then the paper and the two boxes the page starts
        # with: what cannot be read is the default, what can is kept.
        table = [
            ("not JSON", '}{"', "A4", False, False),
            ("null", "null", "A4", False, False),
            ("a bare word", "A5", "A4", False, False),
            ("an unknown paper", '{"paper":"A3","answerKeys":true,"preview":true}', "A4", True,
             True),
            ("a box that is no yes or no", '{"paper":"Letter","answerKeys":"yes","preview":1}',
             "Letter", False, False),
        ]
        page = fresh_page()
        choose_paper(page, "B5")  # something stored to break
        for name, stored, paper, keys, preview in table:
            with self.subTest(name):
                Run.browser.js(
                    "for (let i = 0; i < localStorage.length; i++)"
                    " localStorage.setItem(localStorage.key(i), arguments[0]);", stored)
                page.reload()
                self.assertEqual(page.checked(ANSWER_KEYS), keys)
                self.assertEqual(page.checked(PREVIEW), preview)
                self.assertEqual(printed_paper(page), paper)
        Run.browser.js("localStorage.clear()")


def printed_paper(page):
    """The paper the page prints on, read off its print-out."""
    page.set_checked(PREVIEW, False)
    page.set_checked(ANSWER_KEYS, False)
    page.set_count("1")
    page.press("混合 20問")
    printout = PrintOut(page.print_pdf(), Run.pictures, paper_of("A4"))
    width, height = printout.sizes_mm[0]
    for key, (w, h) in PAPER_SIZES_MM.items():
        if abs(w - width) < 0.5 and abs(h - height) < 0.5:
            return key
    return "%.1f x %.1f mm" % (width, height)


class T8Privacy(BrowserCase):
    def test_every_request_stays_on_the_pages_origin(self):
        fresh_page()
        requests = Run.browser.collect_requests()
        self.assertTrue(requests, "the network log holds the page's requests")
        # The browser's own pages (chrome://) make no request on the network.
        elsewhere = sorted({u for u in requests if urlsplit(u).scheme in NETWORK_SCHEMES
                            and not u.startswith(Run.origin)})
        self.assertEqual(elsewhere, [])
        with open(Run.args.server_log, encoding="utf-8") as log:
            lines = [line.split() for line in log if not line.startswith("--")]
        hosts = {w for line in lines for w in line if w.startswith(("host=", "origin="))}
        allowed = {"host=" + Run.origin[len("http://"):-1], "origin=-", "origin=" + Run.origin[:-1]}
        self.assertEqual(hosts - allowed, set())


class T9Offline(BrowserCase):
    def test_after_the_first_visit_the_page_works_without_the_network(self):
        page = fresh_page()
        wait_until("the service worker to control the page", lambda: Run.browser.js(
            "return !!navigator.serviceWorker.controller"), 10.0)
        os.kill(Run.args.server_pid, signal.SIGUSR1)
        try:
            wait_until("the server to leave the network", lambda: not server_answers(), 5.0)
            page.reload()
            page.set_checked(PREVIEW, False)
            page.set_checked(ANSWER_KEYS, True)
            page.set_count("1")
            printout = self.press_and_print(page, "混合 60問")
            self.check_sheets([("offline", "A4", [(index_of("混合 60問"), 1, True)], printout)])
            # The page under its file's own name, which the first visit never asked for.
            page.load("index.html")
        finally:
            os.kill(Run.args.server_pid, signal.SIGUSR2)
            wait_until("the server to come back", server_answers, 5.0)


class T10Touch(BrowserCase):
    """A tablet's finger, through the DevTools protocol's touch input with
    touch emulation on, on an iPad's screen."""

    def setUp(self):
        # An iPad in landscape.
        Run.browser.cdp("Emulation.setDeviceMetricsOverride", {
            "width": 1024, "height": 768, "deviceScaleFactor": 2, "mobile": True})
        self.addCleanup(Run.browser.cdp, "Emulation.clearDeviceMetricsOverride")
        Run.browser.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True,
                                                               "maxTouchPoints": 5})
        self.addCleanup(Run.browser.cdp, "Emulation.setTouchEmulationEnabled",
                        {"enabled": False})

    def touch(self, element):
        x, y = Run.browser.js("const r = arguments[0].getBoundingClientRect();"
                              "return [r.left + r.width / 2, r.top + r.height / 2]", element)
        Run.browser.cdp("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [
            {"x": x, "y": y, "id": 1, "radiusX": 4, "radiusY": 4, "force": 1}]})
        Run.browser.cdp("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def presses(self):
        return int(Run.browser.js("return document.body.dataset.presses || 0"))

    def test_a_tap_presses_once_and_a_double_tap_does_not_zoom(self):
        page = fresh_page()
        page.set_checked(PREVIEW, False)
        page.set_checked(ANSWER_KEYS, False)
        page.set_count("1")
        button = page.control("混合 20問")
        for taps in (1, 2):
            with self.subTest("%d tap(s)" % taps):
                presses, printed = self.presses(), page.print_calls()
                for _ in range(taps):
                    self.touch(button)
                wait_until("the tap's press to end", lambda: self.presses() > presses, 10.0)
                page.wait_ready(10.0)
                time.sleep(0.5)  # time for a stray click after the touch
                pressed = self.presses() - presses
                # A second tap while the first press is under way is not taken.
                self.assertIn(pressed, (1, taps), "one press a tap")
                self.assertEqual(page.print_calls(), printed + pressed, "one print a press")
                self.assertEqual(Run.browser.js("return visualViewport.scale"), 1,
                                 "the page is not zoomed")

    def test_the_buttons_and_the_count_box_are_set_for_touch(self):
        # What the engine reads of the touch rules: a tap never waits for a
        # second to zoom, a long press selects nothing (and in Safari opens no
        # callout); the count box asks for the numeric keyboard. Headless
        # Chromium neither zooms on a double tap nor selects on a long press
        # at all, so the rules are read here, not seen at work.
        page = fresh_page()
        styles = Run.browser.js("""
            return [...document.querySelectorAll('button')].map(b => {
              const s = getComputedStyle(b);
              return [b.id || b.textContent.trim(), s.touchAction, s.userSelect];
            });""")
        self.assertEqual([s for s in styles if s[1:] != ["manipulation", "none"]], [])
        self.assertEqual(page.control(COUNT).get_property("inputMode"), "numeric")


def server_answers():
    try:
        fetch(Run.origin, timeout=1.0)
        return True
    except OSError:
        return False


def read_papers():
    """The papers as the page has them from the core's table (its site data)."""
    import json
    text = Run.browser.js("return document.getElementById('site-data').textContent")
    return {p["key"]: p for p in json.loads(text)["papers"]}


class TimedResult(unittest.TextTestResult):
    """Shows how long each case took."""

    def startTest(self, test):
        self.started = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        self.stream.write("    (%.1f s)\n" % (time.monotonic() - self.started))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--desktop-pdf", required=True)
    parser.add_argument("--server-pid", type=int, required=True)
    parser.add_argument("--server-log", required=True)
    parser.add_argument("-k", dest="pattern", default="")
    Run.args = parser.parse_args()
    Run.origin = Run.args.url
    Run.seed = int(os.environ.get("HOROMI_TEST_SEED") or (time.time_ns() % 10**12))
    print("browser tests, seed %d (HOROMI_TEST_SEED=%d replays it)" % (Run.seed, Run.seed))

    downloads = os.path.join(Run.args.work, "downloads")
    os.makedirs(downloads, exist_ok=True)
    Run.checker = SheetCheck(Run.args.checker)
    Run.buttons = Run.checker.buttons()
    Run.pictures = Pictures(Run.args.url)
    Run.browser = Chromium(downloads)
    try:
        Run.page = Page(Run.browser, Run.args.url)
        fresh_page()
        Run.papers = read_papers()
        loader = unittest.TestLoader()
        if Run.args.pattern:
            loader.testNamePatterns = ["*%s*" % Run.args.pattern]
        suite = unittest.TestSuite(loader.loadTestsFromTestCase(c) for c in (
            T1Presses, T2CountBox, T3LongPresses, T4Preview, T5Keyboard, T6Layout, T7Storage,
            T8Privacy, T9Offline, T10Touch))
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout,
                                         resultclass=TimedResult).run(suite)
    finally:
        Run.browser.quit()
    print("printed pictures' edges lay within %d px of the desktop's layout (at 1200 dpi;"
          " one CSS pixel is 12.5)" % Run.checker.moved)
    if not result.wasSuccessful():
        print("seed %d: HOROMI_TEST_SEED=%d scripts/test-web.sh replays it" % (Run.seed, Run.seed))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
