"""The practice view's pictures in one engine, at a tablet's sizes and a
phone's width: a sheet half written with its readings, its question of
ぜんぶけす, the sheet marked with wrong answers, and a はなまる.
    practice_states.py chromium|webkit SITE OUTDIR
writes OUTDIR/ENGINE-WIDTHxHEIGHT-STATE.png. WebKit needs a display
(xvfb-run). The pictures are kept small: a palette of their own colours.
"""

import io
import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "web", "tests"))
import practice_points as p  # noqa: E402
from digit_strokes import scribble  # noqa: E402
from horomi_browser import wait_until  # noqa: E402
from PIL import Image  # noqa: E402

SIZES = ((1024, 768), (768, 1024), (500, 900))
SEED = 20101106
WRITTEN = 6  # answers written on the first part at most: right, then one wrong, then a scribble


def save(engine, path):
    picture = Image.open(io.BytesIO(engine.screenshot())).convert("RGB")
    picture = picture.quantize(colors=48, method=Image.Quantize.MEDIANCUT)
    picture.save(path, optimize=True)
    print("%s: %d bytes" % (path, os.path.getsize(path)))


def take(practice, name, out):
    engine = practice.engine
    for width, height in SIZES:
        engine.size((width, height))
        stem = os.path.join(out, "%s-%dx%d-" % (name, width, height))
        answers = practice.load("#practice/混合-20")
        shown = practice.shown_areas()[:WRITTEN]
        for i, n in enumerate(shown, 1):
            if i == len(shown):
                practice.write(n, scribble())
            else:
                practice.write(n, answers[n - 1] + (1 if i == len(shown) - 1 else 0))
        practice.js("document.activeElement.blur(); return 1")
        engine.settle()
        save(engine, stem + "written.png")
        practice.click(p.ERASE_ALL)
        practice.asked(p.ERASE_ALL)
        engine.settle()
        save(engine, stem + "erase-all.png")
        practice.answer(p.CANCEL)
        practice.mark()
        engine.settle()
        save(engine, stem + "marked.png")
        practice.leave()
        engine.size((width, height))
        practice.type_all(practice.load("#practice/混合-20"))
        practice.mark()
        # Drawn to its end: the picture of the flower as it stays.
        practice.wait(lambda: practice.js("return document.getAnimations()"
                                          ".every(a => a.playState === 'finished')"),
                      "the はなまる drawn", 10.0)
        save(engine, stem + "hanamaru.png")
        practice.leave()


def main(name, site, out):
    os.makedirs(out, exist_ok=True)
    work = tempfile.mkdtemp(prefix="horomi-screenshots-")
    port_file = os.path.join(work, "port")
    server = subprocess.Popen([sys.executable, os.path.join(here, "..", "..", "web", "tests", "static_server.py"),
                               site, port_file, os.path.join(work, "server.log")])
    close = None
    try:
        wait_until("the static server", lambda: os.path.exists(port_file) and open(port_file).read().strip(), 10)
        url = "http://127.0.0.1:%s/" % open(port_file).read().strip()
        if name == "chromium":
            from horomi_browser import Chromium
            browser = Chromium(work)
            close = browser.quit
            engine = p.ChromiumEngine(browser)
        else:
            from webkit_browser import WebKit
            webkit = WebKit(work)
            close = webkit.close
            engine = p.WebKitEngine(webkit)
        take(p.Practice(engine, url, SEED), name, out)
        return 0
    finally:
        if close is not None:
            close()
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
