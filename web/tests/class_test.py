"""The class's results view (クラスのけっか) in Debian's headless Chromium.

Run by scripts/test-web.sh beside the page's other browser tests. The codes
are the built core's own (result_codes.mjs). A first Chromium shows each
pupil's code on a page and its screenshots become a video that Chromium's
fake camera plays, each code for a second; the camera's Chromium reads the
class through it. Photos go in through the view's file input, links
through the address; damaged, foreign and repeated codes leave the table as
it was. A sheet solved and marked in the practice view comes over both
ways a pupil gives it: its QR code shown on screen (read by Debian's zbar
too), and its link copied. Prints the figures: the time from a code coming into view to its
row lit, codes read a minute, the reader's size.
"""

import argparse
import base64
import io
import json
import os
import subprocess
import sys
import time
import unittest

from PIL import Image, ImageFilter
from selenium.webdriver.support.select import Select

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import practice_test as practice  # noqa: E402  (the practice view's helpers)
from class_codes import ROOT, expected_cell, make_codes  # noqa: E402
from horomi_browser import Chromium, Page, Pictures, PrintOut, SheetCheck, wait_until  # noqa: E402

VIEW = "クラスのけっか"
SEAT = "出席番号"
SHOW_TEACHER = "せんせいにみせる"
SEND_TEACHER = "せんせいにおくる"
CAMERA = "カメラで読み取る"
PHOTO = "写真から読み取る"
TYPED = "コードを入力"
READ = "読み取る"
PRINT_MOST_MISSED = "よくまちがえた問題を印刷"
PRINT_PUPIL_MISSED = "まちがえた問題を印刷"
PUPILS = 25
FPS = 10


# The pupil's tablet as the screenshots show it: the code large on white,
# with its text under it.
CODE_PAGE = """<!doctype html><html><body style="margin:0;background:#fff;font:28px sans-serif;
text-align:center"><canvas id="c"></canvas><p id="t"></p><script>
const [size, modules, text] = %s;
const scale = Math.floor(420 / (size + 8)), c = document.getElementById('c');
c.width = c.height = (size + 8) * scale;
const g = c.getContext('2d');
g.fillStyle = '#fff'; g.fillRect(0, 0, c.width, c.height); g.fillStyle = '#000';
for (let y = 0; y < size; y++) for (let x = 0; x < size; x++)
  if (modules[y * size + x] === '1') g.fillRect((x + 4) * scale, (y + 4) * scale, scale, scale);
document.getElementById('t').textContent = text;
</script></body></html>"""


class Run:
    args = None
    checker = None
    pictures = None
    codes = None
    screenshots = []
    browser = None
    page = None
    latencies = []
    per_minute = 0.0


def js(script, *args):
    return Run.browser.js(script, *args)


def screenshot_codes(work):
    """A PNG of each pupil's code as a browser shows it."""
    browser = Chromium(os.path.join(work, "class-shots"))
    shots = []
    try:
        browser.driver.set_window_size(800, 640)
        for pupil in Run.codes["pupils"] + [{"qrSize": 0, "modules": "", "grouped": ""}]:
            data = json.dumps([pupil["qrSize"], pupil["modules"], pupil["grouped"]])
            browser.driver.get("data:text/html;base64," + base64.b64encode(
                (CODE_PAGE % data).encode()).decode())
            shots.append(Image.open(io.BytesIO(browser.driver.get_screenshot_as_png())).convert("RGB"))
    finally:
        browser.quit()
    return shots


def qr_picture(text):
    """A QR code of any text, as a photo of it would show (Debian's qrencode)."""
    png = subprocess.run(["qrencode", "-o", "-", "-s", "8", "-m", "4", text], check=True,
                         capture_output=True, timeout=10).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA").convert("RGB")


def write_y4m(path, frames_of):
    """A 640 x 480 video of each picture for a second, fitted in and blurred a
    little, as a webcam sees a tablet held up to it."""
    with open(path, "wb") as f:
        f.write(b"YUV4MPEG2 W640 H480 F%d:1 Ip A1:1 C420jpeg\n" % FPS)
        for picture in frames_of:
            frame = Image.new("RGB", (640, 480), (200, 200, 200))
            fitted = picture.copy()
            fitted.thumbnail((600, 460))
            frame.paste(fitted, ((640 - fitted.width) // 2, (480 - fitted.height) // 2))
            y, u, v = frame.filter(ImageFilter.GaussianBlur(0.8)).convert("YCbCr").split()
            planes = y.tobytes() + u.resize((320, 240)).tobytes() + v.resize((320, 240)).tobytes()
            for _ in range(FPS):
                f.write(b"FRAME\n" + planes)


def open_view(hash_part=""):
    Run.page.load("?load=%d%s" % (time.monotonic_ns(), hash_part))
    Run.page.forget_controls()
    if not hash_part:
        Run.page.control(VIEW).click()
    wait_until("the class's results view", lambda: js("return document.body.dataset.classView") == "ready", 20)


def clear_kept():
    js("return new Promise((done) => { const r = indexedDB.deleteDatabase('horomi-class');"
       " r.onsuccess = r.onerror = r.onblocked = () => done(true); })")


def table():
    """{seat: [row texts]} of the table as shown."""
    return {int(r[0]): r[1:] for r in js(
        "return [...document.querySelectorAll('.class-table tbody tr')].map((tr) => "
        "[tr.dataset.seat, ...[...tr.cells].slice(1).map((c) => c.querySelector('input') ? "
        "c.querySelector('input').value : c.textContent)])")}


def status():
    return js("return document.querySelector('.class-status').textContent")


def reads():
    return int(js("return document.body.dataset.classReads || '0'"))


def send_photo(picture):
    path = os.path.join(Run.args.work, "photo-%d.png" % time.monotonic_ns())
    picture.save(path)
    before = js("return document.querySelector('.class-status').textContent + '|' + "
                "(document.body.dataset.classOutcome || '')")
    field = js("return [...document.querySelectorAll('.class-file input')]"
               ".find((i) => i.getAttribute('aria-label') === arguments[0])", PHOTO)
    js("document.body.dataset.classOutcome = ''")
    field.send_keys(path)
    wait_until("the photo to be read", lambda: js("return document.body.dataset.classOutcome") != "", 10)
    return before


class C1Camera(unittest.TestCase):
    def test_every_pupil_of_the_video_lands_in_their_row(self):
        open_view()
        clear_kept()
        open_view()
        started = js("return performance.now()")
        Run.page.control(CAMERA).click()
        wait_until("the camera", lambda: js("return document.body.dataset.camera") == "on", 10)
        wait_until("every pupil's code", lambda: reads() >= PUPILS, PUPILS * 2.5 + 10)
        shown = table()
        for pupil in Run.codes["pupils"]:
            self.assertIn(pupil["seat"], shown)
            self.assertEqual(shown[pupil["seat"]][1], expected_cell(pupil), "row %d" % pupil["seat"])
        lit = js("return window.__classLit")
        # Code k comes into view k seconds after the camera was asked for
        # (the fake camera starts its file then): the time to its row lit.
        first = {}
        for seat, at in lit:
            first.setdefault(seat, at)
        Run.latencies = sorted(first[p["seat"]] - started - 1000 * i
                               for i, p in enumerate(Run.codes["pupils"]) if p["seat"] in first)
        span = max(first.values()) - started
        Run.per_minute = len(first) / span * 60000
        self.assertEqual(len(first), PUPILS, "each pupil once")
        self.assertLessEqual(Run.latencies[len(Run.latencies) // 2], 1000)


class C2PhotoAndLink(unittest.TestCase):
    def test_a_photo_a_damaged_a_foreign_and_a_repeated_code(self):
        open_view()
        clear_kept()
        open_view()
        first = Run.codes["pupils"][2]
        send_photo(Run.screenshots[2])
        self.assertEqual(js("return document.body.dataset.classOutcome"), "added")
        self.assertEqual(table()[first["seat"]][1], expected_cell(first))
        kept = table()
        for picture, outcome, words in (
                (Run.screenshots[2], "again", "もう読み取っています"),
                (qr_picture(Run.codes["damaged"]), "damaged", "読み取れません"),
                (qr_picture("HTTP://EXAMPLE.INVALID/<b>X</b>"), "foreign", "ではありません"),
                (Run.screenshots[-1], "none", "見つかりません")):
            send_photo(picture)
            self.assertEqual(js("return document.body.dataset.classOutcome"), outcome)
            self.assertIn(words, status())
            self.assertEqual(table(), kept, outcome)
        self.assertEqual(js("return document.querySelectorAll('.class-view b').length"), 0)

    def test_links_a_new_one_a_repeated_and_a_damaged(self):
        open_view()
        clear_kept()
        pupil = Run.codes["pupils"][4]
        for link, outcome in ((pupil["link"], "added"), (pupil["link"], "again"),
                              ("#result/" + Run.codes["damaged"], "damaged")):
            open_view(link)
            wait_until("the link read", lambda: js("return document.body.dataset.classOutcome") == outcome, 10)
            self.assertEqual(table()[pupil["seat"]][1], expected_cell(pupil))
            self.assertEqual(js("return location.hash"), "")

    def test_typed_names_kept_broken_kept_data_and_the_csv(self):
        open_view()
        clear_kept()
        open_view()
        pupil = Run.codes["pupils"][0]
        Run.page.control(TYPED).send_keys(pupil["grouped"].lower())
        Run.page.control(READ).click()
        wait_until("the typed code", lambda: reads() == 1, 5)
        name = js("return document.querySelector('.class-table tbody tr[data-seat=\"1\"] input')")
        name.send_keys("=1+2 やまだ", "\t")
        wait_until("the name kept", lambda: "やまだ" in js(
            "return new Promise((done) => { const r = indexedDB.open('horomi-class'); r.onsuccess = () => {"
            " const g = r.result.transaction('kept').objectStore('kept').get('class');"
            " g.onsuccess = () => { done(JSON.stringify(g.result)); r.result.close(); }; }; })"), 5)
        open_view()
        self.assertEqual(table()[1], ["=1+2 やまだ", expected_cell(pupil)])
        csv = js("return new Promise((done) => { const u = URL.createObjectURL; URL.createObjectURL = (b) => {"
                 " b.arrayBuffer().then((a) => done(Array.from(new Uint8Array(a)))); return u.call(URL, b); };"
                 " [...document.querySelectorAll('.class-bar button')].find((b) => b.textContent === '書き出す')"
                 ".click(); })")
        text = bytes(csv)
        self.assertTrue(text, "a CSV written")
        self.assertTrue(text.startswith(b"\xef\xbb\xbf"))
        self.assertIn("'=1+2 やまだ".encode(), text)
        js("return new Promise((done) => { const r = indexedDB.open('horomi-class'); r.onsuccess = () => {"
           " const t = r.result.transaction('kept', 'readwrite'); t.objectStore('kept').put("
           "{file: 'horomi-class 1\\ncode\\tNOT A CODE\\n', rows: 3}, 'class');"
           " t.oncomplete = () => { r.result.close(); done(true); }; }; })")
        open_view()
        self.assertIn("新しく始めます", status())
        self.assertEqual(table(), {})

    def test_the_table_prints_on_one_a4_landscape_page(self):
        open_view()
        Run.page.control(TYPED).send_keys(Run.codes["pupils"][7]["code"])
        Run.page.control(READ).click()
        wait_until("the typed code", lambda: reads() >= 1, 5)
        js("document.querySelector('.class-rows input').value = '45';"
           "document.querySelector('.class-rows input').dispatchEvent(new Event('change'))")
        js("[...document.querySelectorAll('.class-bar button')].find((b) => b.textContent === '印刷').click()")
        import fitz
        pdf = fitz.open(stream=Run.page.print_pdf(), filetype="pdf")
        self.assertEqual(pdf.page_count, 1)
        width, height = pdf[0].rect.width, pdf[0].rect.height
        self.assertAlmostEqual(width / 72 * 25.4, 297, delta=1)
        self.assertAlmostEqual(height / 72 * 25.4, 210, delta=1)
        self.assertIn("45", pdf[0].get_text())


def problem_text(slot):
    sign = lambda op: " \u2212 " if op == 12 else " + "  # noqa: E731
    return "%d%s%d%s%d =" % (slot[0], sign(slot[1]), slot[2], sign(slot[3]), slot[4])


def solve_on_tablet(open_sheet, seat, missed):
    """A sheet opened by open_sheet, solved in the practice view with the
    problems numbered in `missed` answered wrong (the last left empty), the
    seat picked and the sheet marked. Its problems' texts, each missed or not."""
    open_sheet()
    wait_until("the practice view", lambda: js("return document.body.dataset.practice") == "open", 10)
    Run.page.forget_controls()
    sheet = practice.kept_sheet()
    problems = [s for s in sheet["slots"] if any(s)]
    for n, right in enumerate(practice.answers_of(sheet), 1):
        if n != missed[-1]:
            practice.type_answer(n, str((right + 1) % 100 if n in missed else right))
    Select(Run.page.control(SEAT)).select_by_visible_text(str(seat))
    practice.mark_sheet()
    return [(problem_text(p), n in missed) for n, p in enumerate(problems, 1)]


def tallies():
    return js("return [...document.querySelectorAll('.class-tallies tbody tr')].map((tr) => "
              "[...tr.cells].map((c) => c.textContent))")


def expected_tallies(*sheets):
    """What the problems' table says of the sheets' problems: each problem,
    how many pupils had it, how many of them missed it."""
    had, missed = {}, {}
    for problems in sheets:
        for text in {t for t, _ in problems}:
            had[text] = had.get(text, 0) + 1
            missed[text] = missed.get(text, 0) + any(m for t, m in problems if t == text)
    return sorted([t, str(had[t]), str(missed[t])] for t in had)


class C3FromThePupilsTablet(unittest.TestCase):
    def test_a_sheet_marked_on_the_tablet_shown_then_another_sent_by_its_link(self):
        practice.Run.browser, practice.Run.page = Run.browser, Run.page
        Run.browser.cdp("Storage.clearDataForOrigin",
                        {"origin": Run.args.url.rstrip("/"), "storageTypes": "local_storage"})
        # A sheet that a link made: two answers wrong, one left empty.
        by_link = solve_on_tablet(lambda: Run.page.load("?load=%d#practice/混合-20" % time.monotonic_ns()),
                                  12, (3, 8, 20))
        self.assertEqual(len(by_link), 20)
        Run.page.control(SHOW_TEACHER).click()
        wait_until("the code shown", lambda: js("return document.body.dataset.resultCode || ''"), 5)
        code = js("return document.body.dataset.resultCode")
        self.assertEqual(js("return document.querySelector('.show-teacher-text').textContent").replace(" ", ""),
                         code)
        side = js("return document.querySelector('.show-teacher-code canvas').getBoundingClientRect().width")
        self.assertGreater(side, 300, "the code is shown large")
        shot = Image.open(io.BytesIO(Run.browser.driver.get_screenshot_as_png())).convert("RGB")
        path = os.path.join(Run.args.work, "tablet-code.png")
        shot.save(path)
        zbar = subprocess.run(["zbarimg", "--quiet", "--raw", path], capture_output=True, text=True, timeout=20)
        self.assertEqual(zbar.stdout.strip(), code, "Debian's zbar reads the code on screen")
        Run.page.control("とじる").click()
        practice.close_view()

        # The seat is this tablet's from now on.
        Run.page.load("?load=%d" % time.monotonic_ns())
        self.assertEqual(js("return document.getElementById('show-teacher-seat').value"), "12")

        # The teacher photographs the tablet.
        open_view()
        clear_kept()
        open_view()
        send_photo(shot)
        self.assertEqual(js("return document.body.dataset.classOutcome"), "added")
        row = table()[12]
        self.assertEqual(len(row), 2)
        self.assertTrue(row[1].startswith("17/20"), row)
        self.assertIn("混合 20問", js("return document.querySelectorAll('.class-table thead th')[2].textContent"))
        self.assertEqual(sorted(tallies()), expected_tallies(by_link))

        # The next pupil, at this tablet: their seat, a sheet by a press with
        # 画面でとく ticked, sent as a link. Headless Chromium has no
        # sharing, so the link is copied.
        Run.browser.cdp("Browser.grantPermissions", {"origin": Run.args.url.rstrip("/"), "permissions": [
            "clipboardReadWrite", "clipboardSanitizedWrite"]})

        def press():
            Run.page.load("?load=%d" % time.monotonic_ns())
            Run.page.set_checked(practice.SOLVE, True)
            js("document.querySelector('button.command[data-kind=\"worksheet\"]').click()")
        by_press = solve_on_tablet(press, 13, (1, 2))
        Run.page.control(SEND_TEACHER).click()
        wait_until("the link copied", lambda: js(
            "return document.querySelector('.show-teacher-said').textContent") == "リンクをコピーしました", 5)
        link = js("return navigator.clipboard.readText()")
        self.assertTrue(link.startswith(Run.args.url + "#result/"), link)
        Run.browser.driver.get("about:blank")
        Run.browser.driver.get(link)
        Run.page.wait_ready()
        wait_until("the link read", lambda: js("return document.body.dataset.classOutcome") == "added", 20)
        rows = table()
        self.assertEqual(len(rows[12]), 3, "a column of its own: another button's sheet")
        self.assertEqual(sorted(rows[12][1:])[1][:5], "17/20")
        self.assertEqual(sorted(rows[13][1:])[0], "", rows[13])
        self.assertTrue(sorted(rows[13][1:])[1].startswith("%d/%d" % (len(by_press) - 2, len(by_press))), rows[13])
        self.assertEqual(sorted(tallies()), expected_tallies(by_link, by_press))
        Run.browser.cdp("Browser.resetPermissions", {})


def code_slot(i):
    """The i-th problem of the pupils' sheet (result_codes.mjs): its six numbers."""
    return (1 + i % 9, 11, 1 + (i * 7) % 9, 11, 1 + i % 4, 13)


class C4PrintMissed(unittest.TestCase):
    def read_seats(self, seats):
        before = reads()
        for seat in seats:
            Run.page.control(TYPED).send_keys(Run.codes["pupils"][seat - 1]["code"])
            Run.page.control(READ).click()
        wait_until("the typed codes", lambda: reads() >= before + len(seats), 10)

    def printed(self, click):
        """The print-out of what click prints, as the press prints it."""
        before = Run.page.print_calls()
        click()
        wait_until("window.print()", lambda: Run.page.print_calls() > before, 15)
        site = json.loads(js("return document.getElementById('site-data').textContent"))
        paper = next(p for p in site["papers"] if p["key"] == site["defaultPaper"])
        return paper, PrintOut(Run.page.print_pdf(), Run.pictures, paper)

    def check_sheet(self, paper, printout, slots):
        """Whether the print-out is the desktop's sheet of these problems on
        the 10 x 2 grid and its key; the same print-out read as a sheet of
        the problems in another order is refused."""
        self.assertEqual(len(printout.pages), 2, "a sheet and its key")
        self.assertEqual(printout.strangers, [])
        text = SheetCheck.case_text("sheet", paper, [], printout, None, -(-paper["resolution"] // 96) + 1)
        right = text.replace("\npage\n", "\nsheet 10 2\n%s\npage\n" % "\n".join(
            "s %d %d %d %d %d %d" % s for s in slots), 1)
        wrong = right.replace("case sheet", "case reordered").replace(
            "s %d %d %d %d %d %d\n" % slots[0], "", 1).replace(
            "\npage\n", "\ns %d %d %d %d %d %d\npage\n" % slots[0], 1)
        results = Run.checker.check([right, wrong], Run.args.work)
        self.assertEqual(results.get("sheet"), [])
        self.assertNotEqual(results.get("reordered"), [])

    def test_the_most_missed_and_one_pupils_missed_print_with_their_key(self):
        # No practice sheet of an earlier test comes back over the window:
        # the page keeps its sheet as it goes, so it goes first.
        Run.browser.driver.get("about:blank")
        Run.browser.cdp("Storage.clearDataForOrigin",
                        {"origin": Run.args.url.rstrip("/"), "storageTypes": "local_storage"})
        open_view()
        clear_kept()
        open_view()
        # Seat 6 got every problem right (result_codes.mjs: seat k misses
        # its first k % 6): nothing to print, and the view stays as it was.
        self.read_seats([6])
        prints = Run.page.print_calls()
        Run.page.control(PRINT_MOST_MISSED).click()
        wait_until("the message", lambda: "印刷するシートがありません" in status(), 5)
        js("document.querySelector('.class-status').textContent = ''")
        Run.page.control("6 " + PRINT_PUPIL_MISSED).click()
        wait_until("the message", lambda: "印刷するシートがありません" in status(), 5)
        self.assertEqual(Run.page.print_calls(), prints)

        # Seats 1..5 missed problem 1 five times, problem 2 four times, ...
        self.read_seats([1, 2, 3, 4, 5])
        paper, printout = self.printed(lambda: Run.page.control(PRINT_MOST_MISSED).click())
        self.check_sheet(paper, printout, [code_slot(i) for i in range(5)])
        paper, printout = self.printed(lambda: Run.page.control("3 " + PRINT_PUPIL_MISSED).click())
        self.check_sheet(paper, printout, [code_slot(i) for i in range(3)])
        # The view is still the teacher's, and still reads codes.
        Run.page.forget_controls()
        self.read_seats([7])
        self.assertIn(7, table())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--url", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--checker", required=True)
    parser.add_argument("-k", dest="pattern", default="")
    Run.args = parser.parse_args()
    Run.args.work = os.path.abspath(Run.args.work)
    Run.checker = SheetCheck(Run.args.checker)
    Run.pictures = Pictures(Run.args.url)
    Run.codes = make_codes(PUPILS)
    Run.screenshots = screenshot_codes(Run.args.work)
    video = os.path.join(Run.args.work, "class-codes.y4m")
    write_y4m(video, Run.screenshots[:PUPILS])
    downloads = os.path.join(Run.args.work, "class-downloads")
    os.makedirs(downloads, exist_ok=True)
    Run.browser = Chromium(downloads, flags=[
        "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
        "--use-file-for-fake-video-capture=" + video, "--autoplay-policy=no-user-gesture-required"])
    Run.browser.cdp("Page.addScriptToEvaluateOnNewDocument", {"source": LIT_HOOK})
    try:
        Run.page = Page(Run.browser, Run.args.url)
        loader = unittest.TestLoader()
        if Run.args.pattern:
            loader.testNamePatterns = ["*%s*" % Run.args.pattern]
        suite = unittest.TestSuite(loader.loadTestsFromTestCase(c) for c in (C1Camera, C2PhotoAndLink, C3FromThePupilsTablet,
                                                                       C4PrintMissed))
        result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
        requests = Run.browser.collect_requests()
        outside = [r for r in requests if r.startswith(("http:", "https:", "ws:", "wss:"))
                   and not r.startswith(Run.args.url)]
        if outside:
            print("requests off the page's origin: %s" % outside[:5])
            return 1
    finally:
        Run.browser.quit()
    reader = os.path.getsize(os.path.join(ROOT, "build/web/horomi-class.wasm"))
    print("class view: the teacher's module %d bytes" % reader)
    if Run.latencies:
        print("class view: code in view to row lit: median %.0f ms, slowest %.0f ms over %d codes; "
              "%.0f codes read a minute" % (Run.latencies[len(Run.latencies) // 2], Run.latencies[-1],
                                            len(Run.latencies), Run.per_minute))
    return 0 if result.wasSuccessful() else 1


# Notes, as the page lights each row, its seat and when.
LIT_HOOK = """
(() => {
  const lit = [], seen = new Set();
  Object.defineProperty(window, '__classLit', {value: lit});
  setInterval(() => {
    for (const tr of document.querySelectorAll('.class-table tr.lit')) {
      const key = tr.dataset.seat + '@' + tr.dataset.litAt;
      if (!seen.has(key)) { seen.add(key); lit.push([Number(tr.dataset.seat), Number(tr.dataset.litAt)]); }
    }
  }, 10);
})();
"""

if __name__ == "__main__":
    sys.exit(main())
