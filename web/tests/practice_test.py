"""The practice view's tests in Debian's headless Chromium.

Run by scripts/test-web.sh beside the page's other browser tests. Answers
are written as real pointer strokes through the DevTools protocol (a pen
and a mouse through Input.dispatchMouseEvent, a finger through
Input.dispatchTouchEvent): digits the tests draw, and digits traced from
the MNIST digits the recogniser's training held out. Controls
are found by their accessible names; a missed-problems print-out is read
back by the native sheet checker.
"""

import argparse
import json
import os
import sys
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from digit_strokes import fit, heldout_digits, number_drawn, scribble, traced  # noqa: E402
from horomi_browser import (Chromium, Page, Pictures, PrintOut, SheetCheck,  # noqa: E402
                            wait_until)
from practice_points import (AGAIN, CANCEL, CLOSE, ERASE, ERASE_ALL, GO_BACK,  # noqa: E402
                             LINE_BREAKS, MARK, MARK_ANYWAY, NEXT, NEXT_SHEET, PREVIOUS,
                             PRINT_MISSED, SOLVE, STORE_KEY, ChromiumEngine, Practice,
                             case_methods)

VIEW = "ホロミ - れんしゅう"


class Run:
    args = None
    seed = None
    browser = None
    page = None
    checker = None
    pictures = None
    buttons = []
    papers = {}
    loads = 0
    read_ms = []  # pause end to number shown, per reading


def area_name(n):
    return "%d問目のこたえ" % n


def spoken(name):
    return next(b[3] for b in Run.buttons if b[1] == name)


def index_of(name):
    return next(b[0] for b in Run.buttons if b[1] == name)


def fresh_page(hash_part="", wait=True):
    """A new page with nothing stored. Each load has an address of its own:
    one that differed from the last by its hash alone would not load again."""
    Run.browser.cdp("Storage.clearDataForOrigin",
                    {"origin": Run.args.url.rstrip("/"), "storageTypes": "local_storage"})
    Run.loads += 1
    query = "?seed=%d&load=%d%s" % (Run.seed, Run.loads, hash_part)
    if wait:
        Run.page.load(query)
    else:
        Run.browser.driver.get(Run.args.url + query)
    Run.page.forget_controls()
    return Run.page


def state():
    return js("return [document.body.dataset.state, document.body.dataset.practice || '']")


def js(script, *args):
    return Run.browser.js(script, *args)


# ---- input through the DevTools protocol ----

def _mouse(kind, x, y, pointer, pressed):
    Run.browser.cdp("Input.dispatchMouseEvent", {
        "type": kind, "x": x, "y": y, "button": "left", "buttons": 1 if pressed else 0,
        "clickCount": 1, "pointerType": pointer, "force": 0.5 if pressed else 0})


def _touch(kind, points):
    Run.browser.cdp("Input.dispatchTouchEvent", {
        "type": kind, "touchPoints": [{"x": x, "y": y, "id": i} for i, (x, y) in points]})


def draw(strokes, pointer="pen", held=()):
    """Draws strokes (lists of screen points) with a pen, a mouse or a
    finger; `held` are touches resting on the screen meanwhile, as a palm
    (id, (x, y)) each, put down first and lifted last."""
    if held:
        _touch("touchStart", list(held))
    for stroke in strokes:
        (x0, y0), rest = stroke[0], stroke[1:]
        if pointer == "touch":
            _touch("touchStart", list(held) + [(1, (x0, y0))])
            for x, y in rest:
                _touch("touchMove", list(held) + [(1, (x, y))])
            _touch("touchEnd", list(held))
        else:
            _mouse("mousePressed", x0, y0, pointer, True)
            for x, y in rest:
                _mouse("mouseMoved", x, y, pointer, True)
            _mouse("mouseReleased", stroke[-1][0], stroke[-1][1], pointer, False)
    if held:
        _touch("touchEnd", [])


def click_at(element):
    """A real mouse click at the middle of element, whatever covers it."""
    x, y = js("const r = arguments[0].getBoundingClientRect();"
              "return [r.left + r.width / 2, r.top + r.height / 2]", element)
    _mouse("mousePressed", x, y, "mouse", True)
    _mouse("mouseReleased", x, y, "mouse", False)


def area_box(n):
    """An area's rectangle on screen (turned to): left, top, width, height."""
    show_area(n)
    return js("const r = arguments[0].getBoundingClientRect();"
              "return [r.left, r.top, r.width, r.height];", Run.page.control(area_name(n)))


def write(n, strokes_unit, pointer="pen", held=()):
    left, top, width, height = area_box(n)
    draw(fit(strokes_unit, left, top, width, height), pointer, held)


def reads():
    return int(js("return document.body.dataset.reads || 0"))


def wait_read(n, before):
    """Until a reading of area n is shown (a reading after `before` others);
    its text, and the page's time from pause end to number shown."""
    wait_until("a reading of %s" % area_name(n), lambda: reads() > before, 5.0)
    Run.read_ms.append(float(js("return document.body.dataset.readMs")))
    return reading(n)


def reading(n):
    return js("return arguments[0].querySelector('.practice-reading').textContent",
              Run.page.control(area_name(n)))


def ink_strokes(n):
    kept = json.loads(js("return localStorage.getItem(arguments[0])", STORE_KEY) or "null")
    if kept is None:
        return None
    answers = kept["answers"][kept["sheet"]]
    return [] if answers is None else answers[n - 1]["strokes"]


def kept_sheet():
    kept = json.loads(js("return localStorage.getItem(arguments[0])", STORE_KEY))
    return kept["sheets"][kept["sheet"]]


def answers_of(sheet):
    """Each problem's answer, read off the kept slots (num op num op num =)."""
    out = []
    for a, o1, b, o2, c, _ in sheet["slots"]:
        if a or o1 or b:
            out.append(a + (b if o1 == 11 else -b) + (c if o2 == 11 else -c))
    return out


def open_practice(button="BitBtn4", count="1"):
    page = Run.page
    page.set_checked(SOLVE, True)
    if count != "1":
        page.set_count(count)
    before = page.print_calls()
    page.control(spoken(button)).click()
    wait_until("the practice view", lambda: js("return document.body.dataset.practice") == "open", 10)
    page.forget_controls()
    assert page.print_calls() == before, "a practice press printed"
    return answers_of(kept_sheet())


def show_area(n):
    """Turns to the part of the sheet that shows area n: on with つぎへ, then
    back with まえへ (a narrow screen shows a column's parts first)."""
    for step in (NEXT, PREVIOUS):
        for _ in range(40):
            shown = js("const a = [...document.querySelectorAll('.practice-area')][arguments[0] - 1];"
                       "return a && !a.hidden", n)
            if shown:
                Run.page.forget_controls()
                return
            button = turn_button(step)
            if button is None:
                break
            button.click()
    raise AssertionError("no part shows %s" % area_name(n))


def turn_button(name):
    """つぎへ or まえへ when it can be pressed, else None."""
    return js("const b = [...document.querySelectorAll('.practice button')]"
              ".find(b => b.textContent === arguments[0]);"
              "return b && !b.hidden && !b.disabled ? b : null", name)


def each_part():
    """The areas each part shows, from the first part on, turning to it."""
    while turn_button(PREVIOUS) is not None:
        turn_button(PREVIOUS).click()
    while True:
        yield shown_areas()
        button = turn_button(NEXT)
        if button is None:
            return
        button.click()


def type_answer(n, text):
    """Types digits into an area, focused from the keyboard's side."""
    show_area(n)
    element = Run.page.control(area_name(n))
    js("arguments[0].focus()", element)
    element.send_keys(text)


def marks():
    return js("return [...document.querySelectorAll('.practice-area')].map("
              "a => a.querySelector('.mark')?.getAttribute('aria-label') ?? null)")


def question():
    """The question shown over the view, or None."""
    return js("const q = document.querySelector('.practice-question');"
              "return q.open ? q.querySelector('p').textContent : null")


def answer(name):
    """Answers the question shown over the view with its button `name`."""
    button = js("return [...document.querySelectorAll('.practice-question[open] button')]"
                ".find(b => b.textContent === arguments[0]) ?? null", name)
    assert button is not None, "no answer %r to %r" % (name, question())
    button.click()


def close_view():
    """おわる, and おわる again if it asks."""
    Run.page.control(CLOSE).click()
    if question() is not None:
        answer(CLOSE)
    wait_until("the view to close", lambda: js("return document.body.dataset.practice") == "", 3)


def mark_sheet():
    Run.page.control(MARK).click()
    if question() is not None:
        answer(MARK_ANYWAY)
    wait_until("the marks", lambda: js("return document.body.dataset.practice") == "marked", 10)
    return js("return [document.querySelector('.practice-score').textContent,"
              " document.querySelector('.practice-time').textContent]")


class PracticeCase(unittest.TestCase):
    maxDiff = None

    def tearDown(self):
        # A question left open is answered the way that changes nothing.
        js("document.querySelector('.practice-question[open] button:last-child')?.click()")
        if js("return document.body.dataset.practice || ''") and Run.page.has_control(CLOSE):
            close_view()
        Run.page.forget_controls()


class P1Opening(PracticeCase):
    def test_a_press_with_the_box_ticked_opens_the_view_and_the_box_is_remembered(self):
        page = fresh_page()
        self.assertFalse(page.checked(SOLVE))
        answers = open_practice("BitBtn4")
        self.assertTrue(page.has_control(VIEW))
        self.assertEqual(len(answers), 20)
        self.assertEqual(js("return [...document.querySelectorAll('.practice-area')]"
                            ".map(a => a.getAttribute('aria-label'))"),
                         [area_name(n) for n in range(1, 21)])
        self.assertTrue(page.has_control(area_name(1)))
        page.control(CLOSE).click()
        self.assertIsNone(question(), "a blank sheet closes at once")
        wait_until("the view to close", lambda: js("return document.body.dataset.practice") == "", 3)
        self.assertIsNone(js("return localStorage.getItem(arguments[0])", STORE_KEY),
                          "おわる keeps nothing of a blank sheet")
        page.reload()
        self.assertTrue(page.checked(SOLVE), "the box is remembered")
        page.set_checked(SOLVE, False)
        page.press(spoken("BitBtn4"))  # unticked, a press prints again

    def test_links_open_their_sheet_and_a_link_of_no_button_opens_the_window(self):
        fresh_page("#practice/%s" % "混合-20")
        wait_until("the linked practice", lambda: js("return document.body.dataset.practice") == "open", 10)
        self.assertEqual(len(answers_of(kept_sheet())), 20)
        close_view()
        for link in ("#practice/nothing-20", "#practice/混合-20/0", "#practice/%E6"):
            with self.subTest(link):
                fresh_page(link)
                time.sleep(0.3)
                self.assertEqual(state(), ["ready", ""])
                self.assertEqual(js("return document.body.dataset.presses"), "0")


class P2Writing(PracticeCase):
    def test_digits_drawn_with_pen_mouse_and_finger_are_read_and_shown(self):
        fresh_page()
        answers = open_practice("BitBtn4")
        for n, pointer in ((1, "pen"), (2, "mouse"), (3, "touch")):
            with self.subTest(pointer):
                before = reads()
                write(n, number_drawn(answers[n - 1]), pointer)
                self.assertEqual(wait_read(n, before), str(answers[n - 1]))
        before = reads()
        write(4, scribble(), "pen")
        self.assertEqual(wait_read(4, before), "？", "a scribble is no number")

    def test_digits_traced_from_held_out_images_are_read(self):
        digits = heldout_digits(Run.args.heldout, 20, Run.seed)
        fresh_page()
        open_practice("BitBtn4")
        before = reads()
        # Writing moves from area to area, and each is read as the next begins.
        for n, (_, image) in enumerate(digits, 1):
            left, top, width, height = area_box(n)
            strokes = [stroke[::2] + stroke[-1:] for stroke in traced(image)]
            draw(fit(strokes, left + width / 4, top, width / 2, height), "pen")
        wait_until("every traced digit read", lambda: reads() >= before + len(digits), 10.0)
        right = 0
        for n, (label, _) in enumerate(digits, 1):
            show_area(n)
            right += reading(n) == str(label)
        # The recogniser's own figures are its benchmark's; a traced digit
        # loses the image's stroke width, so a few may be read otherwise:
        # about one in twenty, and some draws hold several such digits
        # (twelve seeds read 16 to 20 right). A page that loses or
        # misplaces ink reads far fewer.
        self.assertGreaterEqual(right, 15, "%d of 20 traced digits read right" % right)

    def test_a_palm_resting_while_the_pen_writes_writes_nothing(self):
        fresh_page()
        answers = open_practice("BitBtn4")
        left, top, width, height = area_box(3)
        palm = (7, (left + width / 2, top + height / 2))
        before = reads()
        write(1, number_drawn(answers[0]), "pen", held=[palm])
        self.assertEqual(wait_read(1, before), str(answers[0]))
        self.assertEqual(ink_strokes(3), [], "the palm wrote in the area under it")

    def test_erase_one_area_and_erase_all_after_asking(self):
        fresh_page()
        answers = open_practice("BitBtn4")
        for n in (1, 2):
            before = reads()
            write(n, number_drawn(answers[n - 1]))
            wait_read(n, before)
        chosen = ("return [...document.querySelectorAll('.practice-area.practice-chosen')]"
                  ".map(a => a.getAttribute('aria-label'))")
        self.assertEqual(js(chosen), [area_name(2)], "the area written last is shown as chosen")
        Run.page.control(ERASE).click()
        self.assertEqual(ink_strokes(2), [])
        self.assertNotEqual(ink_strokes(1), [])
        self.assertEqual(reading(2), "")
        js("arguments[0].focus()", Run.page.control(area_name(1)))  # touched again
        self.assertEqual(js(chosen), [area_name(1)])
        Run.page.control(ERASE).click()
        self.assertEqual(ink_strokes(1), [], "a second けす clears the area chosen now")
        for n in (1, 2):
            before = reads()
            write(n, number_drawn(answers[n - 1]))
            wait_read(n, before)
        top = js("return document.querySelector('.practice-frame').getBoundingClientRect().top")
        Run.page.control(ERASE_ALL).click()
        self.assertEqual(question(), "かいたこたえを ぜんぶけしますか？")
        self.assertEqual(Run.page.focused_name(), CANCEL)
        self.assertEqual(js("return document.querySelector('.practice-frame').getBoundingClientRect().top"),
                         top, "the sheet stays put under the question")
        click_at(js("return [...document.querySelectorAll('.practice-bar button')]"
                    ".find(b => b.textContent === arguments[0])", MARK))  # under the question: nothing
        time.sleep(0.2)
        self.assertEqual([question(), state()[1]], ["かいたこたえを ぜんぶけしますか？", "open"])
        self.assertEqual(js("return [...document.querySelectorAll('.practice-question button')]"
                            ".map(b => b.textContent)"), [ERASE_ALL, CANCEL])
        answer(CANCEL)
        self.assertNotEqual(ink_strokes(1), [], "kept when the question is left")
        Run.page.control(ERASE_ALL).click()
        answer(ERASE_ALL)
        self.assertEqual(ink_strokes(1), [])


class P3Marking(PracticeCase):
    def test_right_wrong_empty_and_unreadable_answers_are_marked(self):
        fresh_page()
        answers = open_practice("BitBtn4")
        before = reads()
        write(1, number_drawn(answers[0]))
        wait_read(1, before)
        before = reads()
        write(2, number_drawn((answers[1] + 1) % 10))
        wait_read(2, before)
        before = reads()
        write(3, scribble())
        wait_read(3, before)
        for n in range(5, 21):
            type_answer(n, str(answers[n - 1]))
        score, spent = mark_sheet()
        self.assertEqual(score, "20もん中 17もん せいかい")
        self.assertRegex(spent, r"^かかった じかん ([0-9]+[ふぷ]ん)?[0-9]+びょう$")
        got = marks()
        self.assertEqual(got[:4], ["せいかい", "まちがい", "まちがい", "まちがい"])
        self.assertEqual(set(got[4:]), {"せいかい"})
        # Marking lays the sheet out again (its bar grows): the pupil's ink
        # stays on every area written in.
        inked = js("return [...document.querySelectorAll('.practice-area canvas')].slice(0, 3).map((c) =>"
                   " c.getContext('2d').getImageData(0, 0, c.width, c.height).data"
                   ".some((v, i) => i % 4 === 3 && v > 0))")
        self.assertEqual(inked, [True, True, True], "the ink written before まるつけ")
        self.assertFalse(Run.page.has_control("はなまる"))
        self.assertIsNone(js("return localStorage.getItem(arguments[0])", STORE_KEY),
                          "a marked sheet is not kept")

        # もういちど: the three missed, on a sheet of their own.
        Run.page.control(AGAIN).click()
        wait_until("the missed problems", lambda: js("return document.body.dataset.practice") == "open", 5)
        again = answers_of(kept_sheet())
        self.assertEqual(again, answers[1:4])
        for n, answer in enumerate(again, 1):
            type_answer(n, str(answer))
        self.assertEqual(mark_sheet()[0], "3もん中 3もん せいかい")
        self.assertTrue(Run.page.has_control("はなまる"))

    def test_the_missed_problems_print_with_their_key_as_the_desktop_prints_them(self):
        fresh_page()
        answers = open_practice("BitBtn13")  # 45 problems
        for n in (1, 2):
            type_answer(n, str(answers[n - 1]))
        mark_sheet()
        page = Run.page
        before = page.print_calls()
        page.control(PRINT_MISSED).click()
        wait_until("window.print()", lambda: page.print_calls() > before, 10)
        paper = Run.papers["A4"]
        printout = PrintOut(page.print_pdf(), Run.pictures, paper)
        self.assertEqual(len(printout.pages), 2, "43 missed problems: a sheet and its key")
        text = SheetCheck.case_text("missed", paper, [(index_of("BitBtn13"), 1, False)], printout,
                                    Run.seed, -(-paper["resolution"] // 96) + 1)
        missed = "missed 1 %s" % " ".join(str(n) for n in range(3, 46))
        right = text.replace("\npage\n", "\n%s\npage\n" % missed, 1)
        # The same print-out read as the wrong problems' print is refused.
        wrong = text.replace("case missed", "case wrongly").replace(
            "\npage\n", "\n%s\npage\n" % missed.replace(" 45", " 1"), 1)
        results = Run.checker.check([right, wrong], Run.args.work)
        self.assertEqual(results.get("missed"), [])
        self.assertNotEqual(results.get("wrongly"), [])


class P4Keeping(PracticeCase):
    def test_a_reload_halfway_comes_back_to_the_same_sheet_ink_and_readings(self):
        fresh_page()
        answers = open_practice("BitBtn4", "2")
        before = reads()
        write(1, number_drawn(answers[0]), "touch")
        wait_read(1, before)
        type_answer(2, "7")
        strokes = ink_strokes(1)
        Run.page.reload()
        wait_until("the practice again", lambda: js("return document.body.dataset.practice") == "open", 10)
        Run.page.forget_controls()
        self.assertEqual(ink_strokes(1), strokes)
        self.assertEqual(reading(1), str(answers[0]))
        self.assertEqual(answers_of(kept_sheet()), answers)
        self.assertEqual(js("return document.querySelector('.practice-sheet-of').textContent"),
                         "1 / 2 まいめ")

    def test_the_name_takes_ink_kept_with_the_sheet_and_never_read(self):
        page = fresh_page()
        answers = open_practice("BitBtn4")
        name = page.control("なまえ")
        left, top, width, height = js("const r = arguments[0].getBoundingClientRect();"
                                      "return [r.left, r.top, r.width, r.height];", name)
        before = reads()
        draw(fit([[(0.1, 0.2), (0.3, 0.8)], [(0.4, 0.3), (0.6, 0.3), (0.5, 0.9)]], left, top, width, height))
        time.sleep(1.0)  # past the read pause
        self.assertEqual(reads(), before, "a name is never read")
        kept = json.loads(js("return localStorage.getItem(arguments[0])", STORE_KEY))
        self.assertEqual(len(kept["names"][kept["sheet"]]), 2)
        inked = ("const c = arguments[0].querySelector('canvas');"
                 "return c.getContext('2d').getImageData(0, 0, c.width, c.height).data.filter((v, i) => i % 4 == 3 && v).length")
        self.assertGreater(js(inked, name), 0)
        page.reload()
        wait_until("the sheet again", lambda: state()[1] == "open", 10)
        page.forget_controls()
        name = page.control("なまえ")
        self.assertGreater(js(inked, name), 0, "the name drawn again after a reload")
        type_answer(1, str(answers[0]))
        page.control(ERASE_ALL).click()
        answer(ERASE_ALL)
        self.assertEqual(typed(1), "")
        self.assertGreater(js(inked, name), 0, "ぜんぶけす asks about the answers, and leaves the name")
        draw(fit([[(0.7, 0.2), (0.8, 0.8)]], left, top, width, height))
        self.assertIn("practice-chosen", name.get_attribute("class"))
        page.control(ERASE).click()
        self.assertEqual(js(inked, name), 0, "けす clears the name when it was written last")
        self.assertEqual(json.loads(js("return localStorage.getItem(arguments[0])", STORE_KEY) or "{}").get("names"), None)
        score, _ = mark_sheet()
        self.assertEqual(score, "20もん中 0もん せいかい", "the name is not marked")

    def test_broken_stored_data_is_a_fresh_start_with_a_message(self):
        fresh_page()
        js("localStorage.setItem(arguments[0], arguments[1])", STORE_KEY, '{"v":1,"sheets":7}')
        Run.browser.driver.refresh()
        wait_until("the message", lambda: js("return document.body.dataset.state") == "message", 10)
        text = js("return document.getElementById('message-text').textContent")
        self.assertIn("とちゅうのシート", text)
        Run.page.forget_controls()
        Run.page.control("OK").click()
        wait_until("the message box closed", lambda: state()[0] != "message", 3)  # its close event is a task
        self.assertEqual(state(), ["ready", ""], "a fresh start, nothing else")
        self.assertIsNone(js("return localStorage.getItem(arguments[0])", STORE_KEY))


class P5Layout(PracticeCase):
    # The sizes a tablet, a laptop and a phone give, and the least an area
    # may be on each; areas grow past it while the screen has room, up to
    # the size the view aims at (paging.js's kAimArea).
    SIZES = (((1024, 768), (64, 48)), ((768, 1024), (64, 48)), ((1280, 800), (64, 48)), ((500, 900), (48, 40)))
    AIM = (80, 60)
    SHEETS = ("BitBtn4", "BitBtn13", "BitBtn17", "BitBtn22", "BitBtn29")

    def test_areas_as_large_as_the_screen_allows_with_nothing_cut_off(self):
        smallest = {}
        for (width, height), least in self.SIZES:
            Run.browser.cdp("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
            try:
                for button in self.SHEETS:
                    with self.subTest("%s at %dx%d" % (spoken(button), width, height)):
                        size, parts = self.check_layout(button, width, height)
                        smallest[button, width] = size
                        print("  %s at %dx%d: areas %.0fx%.0f px, %d parts" % (
                            spoken(button), width, height, size[0], size[1], parts))
                        self.assertGreaterEqual(size[0], least[0])
                        self.assertGreaterEqual(size[1], least[1])
            finally:
                Run.browser.cdp("Emulation.clearDeviceMetricsOverride")
        for button in self.SHEETS:
            with self.subTest("%s: the larger laptop screen" % spoken(button)):
                grown = [min(a, b) for a, b in zip(smallest[button, 1280], self.AIM)]
                before = [min(a, b) for a, b in zip(smallest[button, 1024], self.AIM)]
                self.assertGreaterEqual(grown[0], before[0] - 0.5)
                self.assertGreaterEqual(grown[1], before[1] - 0.5)
            with self.subTest("%s: upright, the tablet's width is used" % spoken(button)):
                self.assertGreaterEqual(smallest[button, 768][1], min(self.AIM[1], smallest[button, 1024][1]) - 0.5)

    def check_layout(self, button, width, height):
        fresh_page()
        count = len(open_practice(button))
        seen = set()
        smallest = [float("inf"), float("inf")]
        parts = 1
        while True:
            for name, box, touch in js("""
                return [...document.querySelectorAll('.practice-area:not([hidden])')].map(a => {
                  const r = a.getBoundingClientRect();
                  return [a.getAttribute('aria-label'), [r.left, r.top, r.right, r.bottom],
                          getComputedStyle(a).touchAction];
                });"""):
                seen.add(name)
                smallest = [min(smallest[0], box[2] - box[0]), min(smallest[1], box[3] - box[1])]
                self.assertTrue(box[0] >= 0 and box[1] >= 0 and box[2] <= width and box[3] <= height,
                                "%s cut off: %s" % (name, box))
                self.assertEqual(touch, "none", name)
            next_part = turn_button(NEXT)
            if next_part is None:
                break
            next_part.click()
            parts += 1
        self.assertEqual(len(seen), count, "every area shown in some part")
        actions = js("return [...document.querySelectorAll('.practice button')]"
                     ".map(b => getComputedStyle(b).touchAction)")
        self.assertEqual(set(actions), {"manipulation"})
        scroll = js("const s = document.scrollingElement; return [s.scrollWidth, s.scrollHeight]")
        self.assertLessEqual(scroll[0], width, "no sideways scrolling")
        self.assertLessEqual(scroll[1], height, "no scrolling down")
        close_view()
        return smallest, parts


def shown_areas():
    return js("return [...document.querySelectorAll('.practice-area:not([hidden])')]"
              ".map(a => Number(a.getAttribute('aria-label').match(/^[0-9]+/)[0]))")


def typed(n):
    return js("return arguments[0].querySelector('.practice-typed').textContent",
              Run.page.control(area_name(n)))


class P6NothingLost(PracticeCase):
    def test_closing_a_sheet_written_on_asks_and_its_button_brings_it_back(self):
        page = fresh_page()
        answers = open_practice("BitBtn4")
        type_answer(1, str(answers[0]))
        page.control(CLOSE).click()
        self.assertEqual(question(), "まるつけ しないで おわりますか？")
        answer(CANCEL)
        self.assertEqual(state()[1], "open")
        page.control(CLOSE).click()
        answer(CLOSE)
        wait_until("the view to close", lambda: state()[1] == "", 3)
        page.reload()
        time.sleep(0.3)
        self.assertEqual(state(), ["ready", ""], "a sheet left by おわる does not open by itself")
        self.assertEqual(open_practice("BitBtn4"), answers, "the same button: the same sheet")
        self.assertEqual(typed(1), str(answers[0]))

    def test_marking_with_answers_left_asks_and_goes_back_to_the_first_one(self):
        Run.browser.cdp("Emulation.setDeviceMetricsOverride", {
            "width": 1024, "height": 768, "deviceScaleFactor": 1, "mobile": False})
        try:
            fresh_page()
            answers = open_practice("BitBtn29")  # 80 problems: a part at a time
            parts = js("return document.querySelector('.practice-parts')")
            count = len(parts.text)
            self.assertGreaterEqual(count, 2)
            self.assertEqual([parts.text, parts.accessible_name], ["●" + "○" * (count - 1), "1 / %d ページ" % count])
            first_part = shown_areas()
            for n in first_part:
                type_answer(n, str(answers[n - 1]))
            Run.page.control(MARK).click()
            self.assertEqual(question(), "まだ かいていない もんだいが あります")
            self.assertEqual(Run.page.focused_name(), GO_BACK)
            answer(GO_BACK)
            empty = shown_areas()[0]  # the first of the next part, as the parts go
            self.assertNotIn(empty, first_part)
            self.assertEqual(Run.page.focused_name(), area_name(empty), "the first area left empty")
            self.assertEqual([parts.text, parts.accessible_name],
                             ["○●" + "○" * (count - 2), "2 / %d ページ" % count])
            self.assertEqual(state()[1], "open")
            score, _ = mark_sheet()
            self.assertEqual(score, "80もん中 %dもん せいかい" % len(first_part))
        finally:
            Run.browser.cdp("Emulation.clearDeviceMetricsOverride")

    def test_again_on_the_first_of_two_sheets_still_leads_to_the_second(self):
        fresh_page()
        answers = open_practice("BitBtn4", "2")
        type_answer(1, str((answers[0] + 1) % 100))
        Run.page.control(area_name(1)).send_keys(Keys.ENTER)
        self.assertEqual(Run.page.focused_name(), area_name(2), "Enter moves to the next answer")
        for n in range(2, 21):
            type_answer(n, str(answers[n - 1]))
        self.assertEqual(mark_sheet()[0], "20もん中 19もん せいかい")
        self.assertEqual(js("return document.activeElement.className"), "practice-score",
                         "the score has the focus, not a button a second Enter would press")
        second = kept_sheet()
        Run.page.control(AGAIN).click()
        wait_until("the missed problem", lambda: state()[1] == "open", 5)
        self.assertEqual(answers_of(kept_sheet()), answers[:1])
        self.assertEqual(js("return document.querySelector('.practice-sheet-of').textContent"), "2 / 3 まいめ")
        type_answer(1, str(answers[0]))
        self.assertEqual(mark_sheet()[0], "1もん中 1もん せいかい")
        Run.page.control(NEXT_SHEET).click()
        wait_until("the second sheet", lambda: state()[1] == "open", 5)
        self.assertEqual(kept_sheet(), second)
        self.assertEqual(js("return document.querySelector('.practice-sheet-of').textContent"), "3 / 3 まいめ")


FAIL_NEXT = """
// The worker's next call of a method fails there: it is sent with no
// arguments (comlink's call of that name), so the worker throws, says so and
// is started afresh.
const method = arguments[0], post = Worker.prototype.postMessage;
Worker.prototype.postMessage = function (message, ...rest) {
  if (message && message.type === 'APPLY' && message.path && message.path[0] === method) {
    Worker.prototype.postMessage = post;
    message = { ...message, argumentList: [] };
  }
  return post.call(this, message, ...rest);
};
"""


class P7Failures(PracticeCase):
    """Each call of the practice view made to fail in the worker: the
    message box says so, and the view goes on as before."""

    def fail_next(self, method):
        js(FAIL_NEXT, method)

    def said_and_dismissed(self, practice):
        wait_until("the message box", lambda: state()[0] == "message", 5)
        self.assertEqual(js("return document.getElementById('message-text').textContent"),
                         "予期しないエラーが起きました.")
        Run.page.forget_controls()
        Run.page.control("OK").click()
        wait_until("the message box closed", lambda: state()[0] != "message", 3)
        self.assertEqual(state()[1], practice, "the view as it was")
        Run.page.forget_controls()

    def test_a_failed_read_leaves_the_ink_to_be_read_at_marking(self):
        fresh_page()
        answers = open_practice("BitBtn4")
        self.fail_next("readInk")
        write(1, number_drawn(answers[0]))
        self.said_and_dismissed("open")
        self.assertEqual(reading(1), "")
        self.assertNotEqual(ink_strokes(1), [], "the ink stays")
        before = reads()
        write(2, number_drawn(answers[1]))
        self.assertEqual(wait_read(2, before), str(answers[1]), "the next read is read")
        for n in range(3, 21):
            type_answer(n, str(answers[n - 1]))
        self.assertEqual(mark_sheet()[0], "20もん中 20もん せいかい")

    def test_failed_marking_leaves_the_sheet_to_finish_and_mark_again(self):
        fresh_page()
        answers = open_practice("BitBtn4")
        for n in range(1, 21):
            type_answer(n, str(answers[n - 1]))
        self.fail_next("markPractice")
        Run.page.control(MARK).click()
        self.said_and_dismissed("open")
        self.assertTrue(Run.page.control(MARK).is_enabled())
        type_answer(1, Keys.DELETE + str((answers[0] + 1) % 100))  # still written on
        self.assertEqual(mark_sheet()[0], "20もん中 19もん せいかい")

    def test_a_failed_again_or_print_of_the_missed_problems_can_be_pressed_again(self):
        fresh_page()
        answers = open_practice("BitBtn4")
        for n in range(2, 21):
            type_answer(n, str(answers[n - 1]))
        mark_sheet()
        page = Run.page
        self.fail_next("printMissed")
        page.control(PRINT_MISSED).click()
        self.said_and_dismissed("marked")
        before = page.print_calls()
        page.control(PRINT_MISSED).click()
        wait_until("window.print()", lambda: page.print_calls() > before, 10)
        self.fail_next("practiceSheet")
        page.control(AGAIN).click()
        self.said_and_dismissed("marked")
        page.control(AGAIN).click()
        wait_until("the missed problem", lambda: state()[1] == "open", 5)
        self.assertEqual(answers_of(kept_sheet()), answers[:1])


class P8Reflow(PracticeCase):
    # Phones and tablets, upright and sideways, the narrowest window
    # Chromium gives and the widest laptop.
    SIZES = ((500, 900), (900, 500), (768, 1024), (1024, 768), (1280, 800), (1366, 1024), (1366, 768))

    def check(self, what):
        time.sleep(0.1)  # the frame after a bar changed, that lays the sheet out again
        found = js(LINE_BREAKS)
        self.assertEqual(found, {"broken": [], "narrow": [], "outside": [], "covered": []}, what)

    def test_no_caption_breaks_inside_a_word_from_500_to_1366_pixels(self):
        for width, height in self.SIZES:
            with self.subTest("%dx%d" % (width, height)):
                Run.browser.cdp("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
                try:
                    fresh_page()
                    open_practice("BitBtn29", "2")  # parts, and a sheet after this one
                    self.check("writing")
                    Run.page.control(MARK).click()
                    self.check("asked about the answers left empty")
                    answer(MARK_ANYWAY)
                    wait_until("the marks", lambda: state()[1] == "marked", 10)
                    self.check("marked, with every button after marking")
                    if os.environ.get("HOROMI_PRACTICE_SHOTS"):
                        Run.browser.driver.save_screenshot(os.path.join(
                            os.environ["HOROMI_PRACTICE_SHOTS"], "marked-%dx%d.png" % (width, height)))
                    self.assertTrue(Run.page.has_control(NEXT_SHEET) and Run.page.has_control(AGAIN))
                finally:
                    self.tearDown()
                    Run.browser.cdp("Emulation.clearDeviceMetricsOverride")


class P9Seen(PracticeCase):
    def test_the_reading_stands_out_and_a_wrong_mark_still_shows_it(self):
        fresh_page()
        answers = open_practice("BitBtn4")
        wrong = (answers[0] + 1) % 10
        before = reads()
        write(1, number_drawn(wrong))
        self.assertEqual(wait_read(1, before), str(wrong))
        before = reads()
        write(2, scribble())
        self.assertEqual(wait_read(2, before), "？")
        badge = ("const b = arguments[0].querySelector('.practice-reading'), s = getComputedStyle(b);"
                 "return [parseFloat(s.fontSize), s.backgroundColor];")
        number = js(badge, Run.page.control(area_name(1)))
        unreadable = js(badge, Run.page.control(area_name(2)))
        self.assertGreaterEqual(number[0], 16, "read at arm's length")
        self.assertNotEqual(number[1], "rgba(0, 0, 0, 0)", "on a background of its own")
        self.assertNotEqual(unreadable[1], number[1], "a ？ stands out")
        write(1, number_drawn(answers[0]))  # writing again: the old reading goes
        self.assertEqual(reading(1), "")
        wait_until("the new reading", lambda: reading(1) != "", 5)
        write(1, [[(0.5, 0.5)]])  # a dot more, and marked before it is read
        mark_sheet()
        self.assertEqual(marks()[1], "まちがい")
        self.assertEqual(reading(2), "？", "what a wrong mark was read as stays to see")

    def test_a_hanamaru_on_every_part_with_its_words_and_its_motion(self):
        for motion in ("no-preference", "reduce"):
            with self.subTest(motion):
                Run.browser.cdp("Emulation.setDeviceMetricsOverride", {
                    "width": 500, "height": 900, "deviceScaleFactor": 1, "mobile": False})
                Run.browser.cdp("Emulation.setEmulatedMedia", {
                    "features": [{"name": "prefers-reduced-motion", "value": motion}]})
                try:
                    fresh_page()
                    answers = open_practice("BitBtn13")  # 45 problems, parts at 500 px
                    for shown in each_part():
                        for n in shown:
                            type_answer(n, str(answers[n - 1]))
                    mark_sheet()
                    flower = js("return document.querySelector('.practice-flower')")
                    self.assertTrue(Run.page.has_control("はなまる"))
                    self.assertEqual(flower.get_property("textContent"), "たいへん よくできました")
                    size = js("return arguments[0].getBoundingClientRect().width", flower)
                    self.assertGreaterEqual(size, 150, "larger than the marks around it")
                    running = js("return document.getAnimations().length")
                    if motion == "reduce":
                        self.assertEqual(running, 0)
                    else:
                        self.assertGreater(running, 0)
                    if os.environ.get("HOROMI_PRACTICE_SHOTS"):
                        time.sleep(2.5)  # drawn
                        Run.browser.driver.save_screenshot(os.path.join(
                            os.environ["HOROMI_PRACTICE_SHOTS"], "hanamaru-500x900.png"))
                    parts = js("return document.querySelector('.practice-parts').textContent.length")
                    self.assertGreaterEqual(parts, 2)
                    Run.page.control(NEXT).click()
                    self.assertTrue(js("return arguments[0].getClientRects().length > 0", flower),
                                    "on the next part too")
                finally:
                    self.tearDown()
                    Run.browser.cdp("Emulation.setEmulatedMedia", {"features": []})
                    Run.browser.cdp("Emulation.clearDeviceMetricsOverride")


FOCUSED = """
const a = document.activeElement;
return [a.closest('#practice') !== null && a !== document.body,
        a.getAttribute('aria-label') || a.textContent || a.localName];
"""


class P10Keyboard(PracticeCase):
    def press(self, key, times=1):
        """Real key presses, through the browser's own input, each followed
        by where the focus went; every one must be inside the view."""
        went = []
        for _ in range(times):
            ActionChains(Run.browser.driver).send_keys(key).perform()
            inside, name = js(FOCUSED)
            self.assertTrue(inside, "%r left the view for %r after %r" % (key, name, went[-3:]))
            went.append(name)
        return went

    def test_tab_and_enter_never_reach_the_window_behind_the_view(self):
        Run.browser.cdp("Emulation.setDeviceMetricsOverride", {
            "width": 1024, "height": 768, "deviceScaleFactor": 1, "mobile": False})
        try:
            fresh_page()
            open_practice("BitBtn29")  # 80 problems: several parts
            count = js("return document.querySelector('.practice-parts').textContent.length")
            self.assertGreaterEqual(count, 3)
            # Round and round from つぎへ, both ways: the view's controls only.
            js("arguments[0].focus()", Run.page.control(NEXT))
            shown = len(shown_areas())
            went = self.press(Keys.TAB, shown + 12)
            self.assertIn(MARK, went)
            self.assertIn(area_name(shown_areas()[0]), went)
            self.press(Keys.SHIFT + Keys.TAB, 12)
            # つぎへ pressed by Enter to the last part: the focus stays on it,
            # then goes to the last part's first area, not to the window.
            js("arguments[0].focus()", Run.page.control(NEXT))
            went = self.press(Keys.ENTER, count - 1)
            self.assertEqual(went[:-1], [NEXT] * (count - 2))
            last_part = shown_areas()
            self.assertEqual(went[-1], area_name(last_part[0]))
            # Enter through the last part's areas: at its last it stays.
            went = self.press(Keys.ENTER, len(last_part) + 1)
            self.assertEqual(went[-2:], [area_name(last_part[-1])] * 2)
            self.assertEqual(state()[1], "open")
        finally:
            Run.browser.cdp("Emulation.clearDeviceMetricsOverride")


class PracticeSession(unittest.TestCase):
    """The practice view's cases shared with WebKit (practice_points.py),
    written with Chromium's pen."""

    @classmethod
    def setUpClass(cls):
        cls.practice = Practice(ChromiumEngine(Run.browser), Run.args.url, Run.seed)


P11BothEngines = type("P11BothEngines", (PracticeSession,), case_methods())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("--heldout", default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "../../handwriting/tests/data/heldout.u8.gz"),
        help="the recogniser's held-out digits")
    parser.add_argument("-k", dest="pattern", default="")
    Run.args = parser.parse_args()
    Run.seed = int(os.environ.get("HOROMI_TEST_SEED") or (time.time_ns() % 10**12))
    print("practice tests, seed %d (HOROMI_TEST_SEED=%d replays it)" % (Run.seed, Run.seed))
    downloads = os.path.join(Run.args.work, "practice-downloads")
    os.makedirs(downloads, exist_ok=True)
    Run.checker = SheetCheck(Run.args.checker)
    Run.buttons = Run.checker.buttons()
    Run.pictures = Pictures(Run.args.url)
    Run.browser = Chromium(downloads)
    Run.browser.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    try:
        Run.page = Page(Run.browser, Run.args.url)
        fresh_page()
        Run.papers = {p["key"]: p for p in json.loads(
            js("return document.getElementById('site-data').textContent"))["papers"]}
        loader = unittest.TestLoader()
        if Run.args.pattern:
            loader.testNamePatterns = ["*%s*" % Run.args.pattern]
        suite = unittest.TestSuite(loader.loadTestsFromTestCase(c) for c in (
            P1Opening, P2Writing, P3Marking, P4Keeping, P5Layout, P6NothingLost, P7Failures, P8Reflow, P9Seen,
            P10Keyboard, P11BothEngines))
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    finally:
        Run.browser.quit()
    if Run.read_ms:
        ordered = sorted(Run.read_ms)
        print("pause end to number shown: median %.1f ms, slowest %.1f ms over %d readings" % (
            ordered[len(ordered) // 2], ordered[-1], len(ordered)))
    if not result.wasSuccessful():
        print("seed %d: HOROMI_TEST_SEED=%d scripts/test-web.sh -k practice replays it" % (
            Run.seed, Run.seed))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
