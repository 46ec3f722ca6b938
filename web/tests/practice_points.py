"""The practice view's promises to a pupil, one table of cases run in every
engine the tests drive: headless Chromium (practice_test.py) and WebKitGTK
(webkit_check.py), each through a thin engine of its own.

An engine gives the few things a case needs of a browser: a fresh load of
the page, a script's value, the window's size and motion setting, real
clicks, strokes and keys, and a screenshot. Everything else (finding a
control by its accessible name, writing a number in an area, answering a
question) is the same code in both, in Practice below.

What each engine writes with differs: Chromium draws with a pen (pointer
events of the pen kind, through the DevTools protocol); WebKitGTK under a
private X server has no pen or touch screen to simulate, so it draws with
the X server's own mouse, which WebKit turns into the same pointer events
of the mouse kind.
"""

import json
import time

from digit_strokes import fit, number_drawn, scribble
from horomi_browser import NAMED, READY_PROBE, wait_until

SOLVE = "画面でとく"
MARK = "まるつけ"
ERASE = "けす"
ERASE_ALL = "ぜんぶけす"
AGAIN = "もういちど"
PRINT_MISSED = "まちがえた もんだいを いんさつ"
CLOSE = "おわる"
NEXT = "つぎへ"
PREVIOUS = "まえへ"
NEXT_SHEET = "つぎのシート"
CANCEL = "やめる"
MARK_ANYWAY = "このまま まるつけ"
GO_BACK = "もどる"
NAME = "なまえ"
STORE_KEY = "horomi-practice"

# The kanji of the first grade's list; anything else a pupil reads in the
# view must be kana, digits or signs.
FIRST_GRADE_KANJI = ("一右雨円王音下火花貝学気九休玉金空月犬見五口校左三山子四糸字耳七車手十出女小上森人水正生"
                     "青夕石赤千川先早草足村大男竹中虫町天田土二日入年白八百文木本名目立力林六")

# Every caption of the view as shown: the texts broken inside a word
# (marked '/' where the line breaks), buttons too narrow for their text,
# captions past the window's edge, and answer areas covered by a bar or
# outside the room for the sheet.
LINE_BREAKS = """
const view = document.querySelector('.practice');
const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
const broken = [], narrow = [], outside = [], covered = [];
const walker = document.createTreeWalker(view, NodeFilter.SHOW_TEXT);
for (let node; (node = walker.nextNode());) {
  const text = node.textContent;
  if (!text.trim() || !shown(node.parentElement)) continue;
  let lastTop = null;
  for (let i = 0; i < text.length; ++i) {
    const range = document.createRange();
    range.setStart(node, i);
    range.setEnd(node, i + 1);
    const rect = [...range.getClientRects()].find((r) => r.width > 0);
    if (!rect) continue;
    if (lastTop !== null && rect.top > lastTop + rect.height / 2 && text[i - 1] !== ' ' && text[i] !== ' ') {
      broken.push(text.slice(0, i) + '/' + text.slice(i));
    }
    lastTop = rect.top;
    if (rect.left < 0 || rect.right > innerWidth + 0.5 || rect.bottom > innerHeight + 0.5) {
      outside.push(text);
      break;
    }
  }
}
for (const b of view.querySelectorAll('button')) {
  if (shown(b) && b.scrollWidth > b.clientWidth + 1) narrow.push(b.textContent);
}
const room = view.querySelector('.practice-stage').getBoundingClientRect();
const bars = [...view.querySelectorAll('.practice-bar')].map((b) => b.getBoundingClientRect());
for (const a of view.querySelectorAll('.practice-area:not([hidden])')) {
  const r = a.getBoundingClientRect();
  const inRoom = r.top >= room.top - 0.5 && r.bottom <= room.bottom + 0.5 && r.left >= room.left - 0.5 &&
      r.right <= room.right + 0.5;
  const underBar = bars.some((b) => r.bottom > b.top && r.top < b.bottom);
  if (!inRoom || underBar) covered.push(a.getAttribute('aria-label'));
}
return { broken, narrow, outside: [...new Set(outside)], covered };
"""

# The kanji a pupil reads in the view (its shown texts, not the names a
# screen reader speaks) that are not on the first grade's list. The seat is
# called 出席番号, as a class calls it, and is left out.
UNLEARNT = """
const learnt = %s;
const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
const found = new Set();
const walker = document.createTreeWalker(document.querySelector('.practice'), NodeFilter.SHOW_TEXT);
for (let node; (node = walker.nextNode());) {
  if (!shown(node.parentElement) || node.parentElement.closest('.practice-page')) continue;  // the printed sheet
  for (const c of node.textContent.replaceAll('出席番号', '')) {
    if (/\\p{Script=Han}/u.test(c) && !learnt.includes(c)) found.add(c);
  }
}
return [...found];
""" % json.dumps(FIRST_GRADE_KANJI)

# Where each shown control of a name is, by the page's reading of its
# accessible name.
FIND = """
return (%s)(%%s).map(e => {
  const r = e.getBoundingClientRect();
  return {x: r.left + r.width / 2, y: r.top + r.height / 2, w: r.width, h: r.height, id: e.id};
});
""" % NAMED

AREA = "document.querySelectorAll('.practice-area')[%d]"


def area_name(n):
    return "%d問目のこたえ" % n


class NamedControls:
    """The page's controls by their accessible names, for a class whose
    js(body) runs a script in the page and click_at(x, y) clicks there."""

    def find(self, name):
        found = self.js(FIND % json.dumps(name))
        if not found:
            raise AssertionError("no control named %r on the page" % name)
        return found[0]

    def has(self, name):
        return bool(self.js(FIND % json.dumps(name)))

    def click(self, name):
        where = self.find(name)
        self.click_at(where["x"], where["y"])


class Practice(NamedControls):
    """The practice view in one engine's page, as a pupil uses it."""

    def __init__(self, engine, url, seed):
        self.engine = engine
        self.url = url
        self.seed = seed
        self.loads = 0

    # The page ---------------------------------------------------------------

    def js(self, body):
        return self.engine.js(body)

    def wait(self, predicate, what, timeout=10.0):
        return self.engine.wait(predicate, timeout, what)

    def load(self, link=""):
        """A new page with nothing stored; link (a practice link) opens its
        sheet. Each load has an address of its own."""
        self.loads += 1
        self.engine.fresh(self.url + "?seed=%d&load=%d%s" % (self.seed, self.loads, link))
        self.wait(lambda: self.js(READY_PROBE), "the page to be ready", 15.0)
        if link:
            self.wait_practice("open")
            return self.answers()
        return None

    def practice(self):
        return self.js("return document.body.dataset.practice || ''")

    def wait_practice(self, what, timeout=10.0):
        self.wait(lambda: self.practice() == what, "the practice view %r" % what, timeout)

    def click_at(self, x, y):
        self.engine.click_at(x, y)

    def click_text(self, selector, text):
        """A real click on the shown element of selector whose text is text."""
        where = self.js("const e = [...document.querySelectorAll(%s)].find(e => e.textContent === %s"
                        " && e.getClientRects().length > 0);"
                        "if (!e) return null; const r = e.getBoundingClientRect();"
                        "return [r.left + r.width / 2, r.top + r.height / 2];"
                        % (json.dumps(selector), json.dumps(text)))
        if where is None:
            raise AssertionError("no %s %r shown" % (selector, text))
        self.engine.click_at(*where)

    def focused(self):
        """The accessible name (or text, or class) of the focused element,
        and whether it is inside the view."""
        return self.js("const a = document.activeElement;"
                       "return [a.closest('#practice') !== null && a !== document.body,"
                       " a.getAttribute('aria-label') || a.textContent || a.className || a.localName];")

    # What is kept -------------------------------------------------------------

    def kept(self):
        return json.loads(self.js("return localStorage.getItem(%s)" % json.dumps(STORE_KEY)) or "null")

    def kept_sheet(self):
        kept = self.kept()
        return kept["sheets"][kept["sheet"]]

    def answers(self):
        """Each problem's answer, read off the kept sheet's slots."""
        out = []
        for a, o1, b, o2, c, _ in self.kept_sheet()["slots"]:
            if a or o1 or b:
                out.append(a + (b if o1 == 11 else -b) + (c if o2 == 11 else -c))
        return out

    def strokes(self, n):
        kept = self.kept()
        answers = kept and kept["answers"][kept["sheet"]]
        return [] if not answers else answers[n - 1]["strokes"]

    # The sheet ------------------------------------------------------------------

    def shown_areas(self):
        return self.js("return [...document.querySelectorAll('.practice-area:not([hidden])')]"
                       ".map(a => Number(a.getAttribute('aria-label').match(/^[0-9]+/)[0]))")

    def can_turn(self, name):
        return self.js("const b = [...document.querySelectorAll('.practice button')]"
                       ".find(b => b.textContent === %s);"
                       "return !!b && !b.hidden && !b.disabled" % json.dumps(name))

    def show_area(self, n):
        """Turns to the part of the sheet that shows area n: on with つぎへ,
        then back with まえへ."""
        for step in (NEXT, PREVIOUS):
            for _ in range(40):
                if n in self.shown_areas():
                    return
                if not self.can_turn(step):
                    break
                self.click(step)
        raise AssertionError("no part shows %s" % area_name(n))

    def each_part(self):
        """The areas each part shows, from the first part on, turning to it."""
        while self.can_turn(PREVIOUS):
            self.click(PREVIOUS)
        while True:
            yield self.shown_areas()
            if not self.can_turn(NEXT):
                return
            self.click(NEXT)

    def area_box(self, n):
        self.show_area(n)
        return self.js("const r = %s.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]"
                       % (AREA % (n - 1)))

    def reads(self):
        return int(self.js("return document.body.dataset.reads || 0"))

    def reading(self, n):
        return self.js("return %s.querySelector('.practice-reading').textContent" % (AREA % (n - 1)))

    def typed(self, n):
        return self.js("return %s.querySelector('.practice-typed').textContent" % (AREA % (n - 1)))

    def draw(self, strokes, box):
        for stroke in fit(strokes, *box):
            self.engine.stroke(stroke)

    def write(self, n, number):
        """Writes number (or strokes in a unit box) in area n with the
        engine's pen; what is read of it."""
        before = self.reads()
        self.draw(number_drawn(number) if isinstance(number, int) else number, self.area_box(n))
        self.wait(lambda: self.reads() > before, "a reading of %s" % area_name(n), 8.0)
        return self.reading(n)

    def type_answer(self, n, text):
        """Types text into area n, focused from the keyboard's side."""
        self.show_area(n)
        self.js("%s.focus(); return 1" % (AREA % (n - 1)))
        self.engine.type_text(text)
        self.wait(lambda: self.typed(n) == text, lambda: "%s to show %r (it shows %r, the focus on %r)" % (
            area_name(n), text, self.typed(n), self.focused()), 3.0)

    def type_all(self, answers, wrong=()):
        """Types every answer, part by part; those numbered in wrong one more."""
        for shown in self.each_part():
            for n in shown:
                self.type_answer(n, str(answers[n - 1] + (1 if n in wrong else 0)))

    def marks(self):
        return self.js("return [...document.querySelectorAll('.practice-area')].map("
                       "a => a.querySelector('.mark')?.getAttribute('aria-label') ?? null)")

    def text(self, selector):
        return self.js("return document.querySelector(%s)?.textContent ?? null" % json.dumps(selector))

    def unlearnt(self):
        return self.js(UNLEARNT)

    # Questions and marking --------------------------------------------------------

    def question(self):
        return self.js("const q = document.querySelector('.practice-question');"
                       "return q.open ? q.querySelector('p').textContent : null")

    def asked(self, what):
        self.wait(lambda: self.question() is not None, "the question %r" % what, 3.0)
        return self.question()

    def answer(self, name):
        self.click_text(".practice-question[open] button", name)
        self.wait(lambda: self.question() is None, "the question answered", 3.0)

    def mark(self):
        """まるつけ, marking anyway if it asks; the score and the time."""
        self.click(MARK)
        self.wait(lambda: self.question() is not None or self.practice() == "marked",
                  "the marks or a question", 10.0)
        if self.question() is not None:
            self.answer(MARK_ANYWAY)
        self.wait_practice("marked")
        return self.text(".practice-score"), self.text(".practice-time")

    def close(self):
        """おわる, and おわる again if it asks."""
        self.click(CLOSE)
        self.wait(lambda: self.question() is not None or self.practice() == "", "the view to close", 3.0)
        if self.question() is not None:
            self.answer(CLOSE)
        self.wait_practice("")

    def leave(self):
        """The window's size and motion as they were; the next case loads
        the page afresh, with nothing stored."""
        self.engine.size(None)
        self.engine.motion(reduce=False)


# ---- the cases ----
# Each takes a unittest.TestCase (for its checks) and a Practice.

def nothing_lost_by_closing(t, p):
    p.load()
    if not p.js("return (%s)(%s)[0].checked" % (NAMED, json.dumps(SOLVE))):
        p.click(SOLVE)
    p.click("混合 20問")
    p.wait_practice("open")
    answers = p.answers()
    p.type_answer(1, str(answers[0]))
    p.click(CLOSE)
    t.assertEqual(p.asked("おわる"), "まるつけ しないで おわりますか？")
    t.assertEqual(p.focused()[1], CANCEL, "the answer that changes nothing is focused")
    p.answer(CANCEL)
    t.assertEqual(p.practice(), "open")
    p.close()
    p.click("混合 20問")
    p.wait_practice("open")
    t.assertEqual(p.answers(), answers, "the same button: the same sheet")
    t.assertEqual(p.typed(1), str(answers[0]))


def nothing_lost_by_marking_too_soon(t, p):
    p.engine.size((1024, 768))
    answers = p.load("#practice/混合-80")
    parts = p.text(".practice-parts")
    t.assertGreaterEqual(len(parts), 2)
    t.assertEqual(parts, "●" + "○" * (len(parts) - 1))
    first_part = p.shown_areas()
    for n in first_part:
        p.type_answer(n, str(answers[n - 1]))
    p.click(MARK)
    t.assertEqual(p.asked("the empty answers"), "まだ かいていない もんだいが あります")
    t.assertEqual(p.unlearnt(), [], "the question in a first-grader's words")
    t.assertEqual(p.focused()[1], GO_BACK)
    p.answer(GO_BACK)
    empty = p.shown_areas()[0]
    t.assertNotIn(empty, first_part, "the first empty answer is on the next part")
    t.assertEqual(p.focused(), [True, area_name(empty)])
    t.assertEqual(p.text(".practice-parts"), "○●" + "○" * (len(parts) - 2))
    t.assertEqual(p.practice(), "open", "not marked")
    t.assertEqual(p.mark()[0], "80もん中 %dもん せいかい" % len(first_part))


def nothing_lost_by_again(t, p):
    answers = p.load("#practice/混合-20/2")
    t.assertEqual(p.text(".practice-sheet-of"), "1 / 2 まいめ")
    p.type_all(answers, wrong={1})
    score, spent = p.mark()
    t.assertEqual(score, "20もん中 19もん せいかい")
    t.assertRegex(spent, r"^かかった じかん ([0-9]+[ふぷ]ん)?[0-9]+びょう$")
    for name in (AGAIN, PRINT_MISSED, NEXT_SHEET):
        t.assertTrue(p.has(name), name)
    t.assertEqual(p.unlearnt(), [], "the marked sheet in a first-grader's words")
    second = p.kept_sheet()
    p.click(AGAIN)
    p.wait(lambda: p.practice() == "open", "the missed problem")
    t.assertEqual(p.answers(), answers[:1])
    t.assertEqual(p.text(".practice-sheet-of"), "2 / 3 まいめ")
    p.type_answer(1, str(answers[0]))
    t.assertEqual(p.mark()[0], "1もん中 1もん せいかい")
    p.click(NEXT_SHEET)
    p.wait(lambda: p.practice() == "open", "the second sheet")
    t.assertEqual(p.kept_sheet(), second, "the run's next sheet still follows")
    t.assertEqual(p.text(".practice-sheet-of"), "3 / 3 まいめ")


REFLOW_SIZES = ((500, 900), (900, 500), (768, 1024), (1024, 768), (1366, 768))


def no_caption_breaks(t, p):
    clean = {"broken": [], "narrow": [], "outside": [], "covered": []}
    for width, height in REFLOW_SIZES:
        with t.subTest("%dx%d" % (width, height)):
            p.engine.size((width, height))
            p.load("#practice/混合-80/2")  # parts, and a sheet after this one
            t.assertEqual(p.unlearnt(), [])
            p.engine.settle()
            t.assertEqual(p.js(LINE_BREAKS), clean, "writing")
            p.click(MARK)
            p.asked("the empty answers")
            t.assertEqual(p.js(LINE_BREAKS), clean, "asked about the answers left empty")
            p.answer(MARK_ANYWAY)
            p.wait_practice("marked")
            p.engine.settle()
            t.assertEqual(p.js(LINE_BREAKS), clean, "marked")


BADGE = ("const s = getComputedStyle(%s.querySelector('.practice-reading'));"
         "return [parseFloat(s.fontSize), s.backgroundColor];")


def reading_plain_to_see(t, p):
    answers = p.load("#practice/混合-20")
    wrong = (answers[0] + 1) % 10
    t.assertEqual(p.write(1, wrong), str(wrong))
    t.assertEqual(p.write(2, scribble()), "？", "a scribble is no number")
    number, unreadable = p.js(BADGE % (AREA % 0)), p.js(BADGE % (AREA % 1))
    t.assertGreaterEqual(number[0], 16, "read at arm's length")
    t.assertNotEqual(number[1], "rgba(0, 0, 0, 0)", "on a background of its own")
    t.assertNotEqual(unreadable[1], number[1], "a ？ stands out")
    before = p.reads()
    first, *rest = fit(number_drawn(answers[0]), *p.area_box(1))
    p.engine.stroke(first)
    t.assertEqual(p.reading(1), "", "writing again: the old reading goes at the first stroke")
    for stroke in rest:
        p.engine.stroke(stroke)
    p.wait(lambda: p.reads() > before, "the new reading")
    t.assertNotEqual(p.reading(1), "")
    p.mark()
    t.assertEqual(p.marks()[1], "まちがい")
    t.assertEqual(p.reading(2), "？", "what a wrong mark was read as stays to see")


def hanamaru(t, p, size, link, reduce):
    p.engine.size(size)
    p.engine.motion(reduce)
    answers = p.load(link)
    p.type_all(answers)
    t.assertEqual(p.mark()[0], "%dもん中 %dもん せいかい" % (len(answers), len(answers)))
    t.assertTrue(p.has("はなまる"))
    t.assertEqual(p.text(".practice-flower"), "たいへん よくできました")
    t.assertGreaterEqual(p.js("return document.querySelector('.practice-flower')"
                              ".getBoundingClientRect().width"), 150, "larger than the marks around it")
    running = p.js("return document.getAnimations().length")
    if reduce:
        t.assertEqual(running, 0, "still under prefers-reduced-motion")
    else:
        t.assertGreater(running, 0, "drawn as it is watched")
    while p.can_turn(NEXT):
        p.click(NEXT)
        t.assertTrue(p.js("return document.querySelector('.practice-flower').getClientRects().length > 0"),
                     "on the next part too")


def erase_all_asks(t, p):
    answers = p.load("#practice/混合-20")
    p.write(1, answers[0])
    top = "return document.querySelector('.practice-frame').getBoundingClientRect().top"
    before = p.js(top)
    p.click(ERASE_ALL)
    t.assertEqual(p.asked(ERASE_ALL), "かいたこたえを ぜんぶけしますか？")
    t.assertEqual(p.focused()[1], CANCEL)
    t.assertEqual(p.js("return [...document.querySelectorAll('.practice-question button')]"
                       ".map(b => b.textContent)"), [ERASE_ALL, CANCEL])
    t.assertEqual(p.js(top), before, "the sheet stays put under the question")
    p.click_text(".practice-bar button", MARK)  # under the question: nothing
    p.engine.settle()
    t.assertEqual([p.question(), p.practice()], ["かいたこたえを ぜんぶけしますか？", "open"])
    p.answer(CANCEL)
    t.assertNotEqual(p.strokes(1), [], "kept when the question is left")
    p.click(ERASE_ALL)
    p.asked(ERASE_ALL)
    p.answer(ERASE_ALL)
    t.assertEqual(p.strokes(1), [])
    t.assertEqual(p.reading(1), "")


def keyboard(t, p):
    p.engine.size((1024, 768))
    answers = p.load("#practice/混合-80")
    count = len(p.text(".practice-parts"))
    p.js("%s.focus(); return 1" % (AREA % 0))
    p.engine.key("Enter")
    t.assertEqual(p.focused(), [True, area_name(2)], "Enter moves to the next answer")
    # Round and round from つぎへ, both ways: the view's controls only.
    shown = p.shown_areas()
    p.js("[...document.querySelectorAll('.practice button')].find(b => b.textContent === %s).focus();"
         " return 1" % json.dumps(NEXT))
    went = []
    for key, times in (("Tab", len(shown) + 12), ("Shift+Tab", 12)):
        for _ in range(times):
            p.engine.key(key)
            inside, name = p.focused()
            t.assertTrue(inside, "%s left the view for %r after %r" % (key, name, went[-3:]))
            went.append(name)
    t.assertIn(MARK, went)
    t.assertIn(area_name(shown[0]), went)
    # つぎへ pressed by Enter to the last part: then the focus goes to the
    # last part's first area, not to the window.
    p.js("[...document.querySelectorAll('.practice button')].find(b => b.textContent === %s).focus();"
         " return 1" % json.dumps(NEXT))
    for _ in range(count - 1):
        p.engine.key("Enter")
    t.assertEqual(p.focused(), [True, area_name(p.shown_areas()[0])])
    p.type_answer(1, str(answers[0]))
    p.mark()
    focus = p.js("const a = document.activeElement; return [a.className, a.closest('[role=status]') !== null]")
    t.assertEqual(focus, ["practice-score", True], "the score has the focus, and is spoken")


CHOSEN = ("return [...document.querySelectorAll('.practice-area.practice-chosen')]"
          ".map(a => a.getAttribute('aria-label'))")


def erase_the_chosen(t, p):
    answers = p.load("#practice/混合-20")
    for n in (1, 2):
        p.write(n, answers[n - 1])
    t.assertEqual(p.js(CHOSEN), [area_name(2)], "the area written last is shown as chosen")
    p.click(ERASE)
    t.assertEqual(p.strokes(2), [])
    t.assertNotEqual(p.strokes(1), [])
    t.assertEqual(p.reading(2), "")
    p.js("%s.focus(); return 1" % (AREA % 0))  # touched again
    t.assertEqual(p.js(CHOSEN), [area_name(1)])
    p.click(ERASE)
    t.assertEqual(p.strokes(1), [], "a second けす clears the area chosen now")


NAME_INK = ("const c = document.querySelector('.practice-name canvas');"
            "return c.getContext('2d').getImageData(0, 0, c.width, c.height).data"
            ".filter((v, i) => i % 4 === 3 && v).length")


def name_takes_ink(t, p):
    answers = p.load("#practice/混合-20")
    name = p.find(NAME)
    box = (name["x"] - name["w"] / 2, name["y"] - name["h"] / 2, name["w"], name["h"])
    before = p.reads()
    p.draw([[(0.1, 0.2), (0.3, 0.8)], [(0.4, 0.3), (0.6, 0.3), (0.5, 0.9)]], box)
    p.wait(lambda: len((p.kept() or {}).get("names", [[]])[0]) == 2, "the name kept")
    t.assertGreater(p.js(NAME_INK), 0)
    # Writing moves to an answer: a name read would be read now, before it.
    p.write(1, answers[0])
    t.assertEqual(p.reads(), before + 1, "a name is never read")
    p.engine.reload()
    p.wait_practice("open")
    p.wait(lambda: p.js(NAME_INK) > 0, "the name drawn again after a reload")
    t.assertEqual(p.mark()[0], "20もん中 1もん せいかい", "the name is not marked")


def areas_as_large_as_the_screen(t, p):
    # At each size the least an area may be, and that the sheet fits the screen.
    for (width, height), least in (((1024, 768), (64, 48)), ((768, 1024), (64, 48)), ((500, 900), (48, 40))):
        p.engine.size((width, height))
        for problems in (20, 30, 45, 60, 80):
            with t.subTest("%d problems at %dx%d" % (problems, width, height)):
                count = len(p.load("#practice/%s-%d" % ("混合" if problems != 30 else "ひき算とひき算", problems)))
                seen, smallest = set(), [float("inf")] * 2
                for _ in p.each_part():
                    for n, box in p.js("return [...document.querySelectorAll('.practice-area:not([hidden])')]"
                                       ".map((a, i) => { const r = a.getBoundingClientRect();"
                                       " return [a.getAttribute('aria-label'), [r.left, r.top, r.right, r.bottom]]; })"):
                        seen.add(n)
                        smallest = [min(smallest[0], box[2] - box[0]), min(smallest[1], box[3] - box[1])]
                        t.assertTrue(box[0] >= 0 and box[1] >= 0 and box[2] <= width and box[3] <= height,
                                     "%s cut off: %s" % (n, box))
                t.assertEqual(len(seen), count, "every area shown in some part")
                t.assertGreaterEqual(smallest[0], least[0])
                t.assertGreaterEqual(smallest[1], least[1])
                t.assertEqual(p.js("const s = document.scrollingElement; return [s.scrollWidth <= innerWidth,"
                                   " s.scrollHeight <= innerHeight]"), [True, True], "no scrolling")


def hanamaru_moving(t, p):
    hanamaru(t, p, (500, 900), "#practice/混合-45", reduce=False)


def hanamaru_still(t, p):
    hanamaru(t, p, (1024, 768), "#practice/混合-20", reduce=True)


# (the points of the view's promises a case shows, the case)
CASES = (
    ((1,), nothing_lost_by_closing),
    ((1, 2), nothing_lost_by_marking_too_soon),
    ((1, 2), nothing_lost_by_again),
    ((2, 3), no_caption_breaks),
    ((4,), reading_plain_to_see),
    ((5,), hanamaru_moving),
    ((5,), hanamaru_still),
    ((6,), erase_all_asks),
    ((7,), keyboard),
    ((8,), erase_the_chosen),
    ((9,), name_takes_ink),
    ((10,), areas_as_large_as_the_screen),
)
assert sorted({point for points, _ in CASES for point in points}) == list(range(1, 11))


def case_methods():
    """A test method per case, for a TestCase class whose `practice` is a
    Practice: the cases share its page, each leaving it as it found it."""
    def method(case):
        def run(self):
            started = time.monotonic()
            try:
                case(self, self.practice)
            finally:
                self.practice.leave()
                print("[%.1f s] " % (time.monotonic() - started), end="", flush=True)
        return run
    return {"test_" + case.__name__: method(case) for _, case in CASES}


# ---- the engines ----

class ChromiumEngine:
    """horomi_browser.Chromium's page: input through the DevTools protocol."""

    pointer = "pen"

    def __init__(self, browser):
        self.browser = browser
        self.url = None

    def js(self, body):
        return self.browser.js(body)

    def wait(self, predicate, timeout, what):
        return wait_until(what, predicate, timeout)

    def fresh(self, url):
        self.browser.driver.get("about:blank")
        origin = url.split("?")[0].rstrip("/")
        self.browser.cdp("Storage.clearDataForOrigin", {"origin": origin, "storageTypes": "local_storage"})
        self.browser.driver.get(url)

    def reload(self):
        self.browser.driver.refresh()

    def size(self, size):
        if size is None:
            self.browser.cdp("Emulation.clearDeviceMetricsOverride")
        else:
            self.browser.cdp("Emulation.setDeviceMetricsOverride", {
                "width": size[0], "height": size[1], "deviceScaleFactor": 1, "mobile": False})

    def motion(self, reduce):
        self.browser.cdp("Emulation.setEmulatedMedia", {
            "features": [{"name": "prefers-reduced-motion", "value": "reduce"}] if reduce else []})

    def settle(self):
        """Until the frames after a change are drawn (bars that grew lay the
        sheet out again in the next frame)."""
        self.browser.driver.execute_async_script(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(1)))")

    def _mouse(self, kind, x, y, pointer, pressed):
        self.browser.cdp("Input.dispatchMouseEvent", {
            "type": kind, "x": x, "y": y, "button": "left", "buttons": 1 if pressed else 0,
            "clickCount": 1, "pointerType": pointer, "force": 0.5 if pressed else 0})

    def click_at(self, x, y):
        self._mouse("mousePressed", x, y, "mouse", True)
        self._mouse("mouseReleased", x, y, "mouse", False)

    def stroke(self, points):
        (x0, y0), rest = points[0], points[1:]
        self._mouse("mousePressed", x0, y0, self.pointer, True)
        for x, y in rest:
            self._mouse("mouseMoved", x, y, self.pointer, True)
        self._mouse("mouseReleased", points[-1][0], points[-1][1], self.pointer, False)

    def key(self, name):
        from selenium.webdriver.common.keys import Keys
        keys = {"Enter": Keys.ENTER, "Tab": Keys.TAB, "Shift+Tab": Keys.SHIFT + Keys.TAB}
        self.type_text(keys[name])

    def type_text(self, text):
        """Keys through WebDriver's own input, to the focused element."""
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.browser.driver).send_keys(text).perform()

    def screenshot(self):
        return self.browser.driver.get_screenshot_as_png()


class WebKitEngine:
    """webkit_browser.WebKit's view: input through the X server."""

    pointer = "mouse"

    def __init__(self, webkit):
        self.webkit = webkit
        self.shown = (webkit.view.get_allocated_width(), webkit.view.get_allocated_height())

    def js(self, body):
        return self.webkit.js(body)

    def wait(self, predicate, timeout, what):
        return self.webkit.spin(predicate, timeout, what)

    def fresh(self, url):
        from webkit_browser import WebKit2
        self.webkit.load("about:blank")
        cleared = []
        data = self.webkit.context.get_website_data_manager()
        data.clear(WebKit2.WebsiteDataTypes.LOCAL_STORAGE, 0, None,
                   lambda manager, result: cleared.append(manager.clear_finish(result)))
        self.webkit.spin(lambda: cleared, 5.0, "the stored data cleared")
        self.webkit.load(url)

    def reload(self):
        self.webkit.reload()

    def size(self, size):
        width, height = size or self.shown
        self.webkit.resize(width, height)
        self.webkit.spin(lambda: self.js("return [innerWidth, innerHeight]") == [width, height], 5.0,
                         lambda: "the view %dx%d (it is %s)" % (width, height,
                                                               self.js("return [innerWidth, innerHeight]")))

    def motion(self, reduce):
        from webkit_browser import Gtk
        # WebKitGTK answers prefers-reduced-motion from GTK's own setting.
        Gtk.Settings.get_default().set_property("gtk-enable-animations", not reduce)
        query = "return matchMedia('(prefers-reduced-motion: reduce)').matches"
        self.webkit.spin(lambda: self.js(query) == reduce, 3.0, "prefers-reduced-motion %s" % reduce)

    def settle(self):
        self.js("window.__settled = false; requestAnimationFrame(() => requestAnimationFrame("
                "() => { window.__settled = true; })); return 1")
        self.webkit.spin(lambda: self.js("return window.__settled"), 3.0, "two frames drawn")

    # The X server's input reaches the page a while after it is sent: each
    # press returns once the page has seen it end, so that what a case looks
    # at next is the page after it.
    SEEN = ("if (!window.__seen) { window.__seen = {pointerup: 0, keyup: 0};"
            " for (const kind in window.__seen) addEventListener(kind, () => ++window.__seen[kind], true); }"
            "return window.__seen.%s;")

    def _seen(self, kind, act, count=1):
        before = self.js(self.SEEN % kind)
        act()
        self.webkit.spin(lambda: self.js(self.SEEN % kind) >= before + count, 3.0, "the page to see a %s" % kind)

    def click_at(self, x, y):
        self._seen("pointerup", lambda: self.webkit.click_at(x, y))

    def stroke(self, points):
        self._seen("pointerup", lambda: self.webkit.stroke(points))

    def key(self, name):
        from webkit_browser import Gdk
        keys = {"Enter": (Gdk.KEY_Return, 0), "Tab": (Gdk.KEY_Tab, 0),
                "Shift+Tab": (Gdk.KEY_ISO_Left_Tab, Gdk.ModifierType.SHIFT_MASK)}
        self._seen("keyup", lambda: self.webkit.key(*keys[name]))

    def type_text(self, text):
        self._seen("keyup", lambda: self.webkit.type_text(text), len(text))

    def screenshot(self):
        return self.webkit.snapshot()
