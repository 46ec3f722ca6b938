"""The practice view's picture: the built site served on 127.0.0.1, a sheet
of 混合 20問 opened in headless Chromium at a tablet's size, some answers
written with the pen and read, the last of them wrong.
    practice.py SITE OUT.png"""

import io
import os
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "web", "tests"))
import practice_test as p  # noqa: E402
from digit_strokes import number_drawn  # noqa: E402
from horomi_browser import Chromium, Page, wait_until  # noqa: E402
from PIL import Image  # noqa: E402

BUTTON = "混合 20問"
WRITTEN = 8  # answers written, the last of them wrong


class Args:
    url = ""


def main(site, out):
    work = tempfile.mkdtemp(prefix="horomi-screenshots-")
    port_file = os.path.join(work, "port")
    server = subprocess.Popen([sys.executable, os.path.join(here, "..", "..", "web", "tests",
                                                            "static_server.py"),
                               site, port_file, os.path.join(work, "server.log")])
    browser = None
    try:
        wait_until("the static server", lambda: os.path.exists(port_file)
                   and open(port_file).read().strip(), 10)
        p.Run.args = Args()
        p.Run.args.url = "http://127.0.0.1:%s/" % open(port_file).read().strip()
        p.Run.seed = 20101106
        browser = p.Run.browser = Chromium(work)
        browser.cdp("Emulation.setDeviceMetricsOverride",
                    {"width": 1024, "height": 768, "deviceScaleFactor": 1, "mobile": False})
        p.Run.page = Page(browser, p.Run.args.url)
        page = p.fresh_page()
        page.set_checked(p.SOLVE, True)
        page.control(BUTTON).click()
        wait_until("the practice view",
                   lambda: p.js("return document.body.dataset.practice") == "open", 10)
        page.forget_controls()
        answers = p.answers_of(p.kept_sheet())
        for n in range(1, WRITTEN + 1):
            right = answers[n - 1]
            before = p.reads()
            p.write(n, number_drawn(right if n < WRITTEN else (right + 1) % 20), "pen")
            p.wait_read(n, before)
        p.show_area(1)
        time.sleep(0.5)  # the last ink and reading drawn
        picture = Image.open(io.BytesIO(browser.driver.get_screenshot_as_png())).convert("RGB")
        picture = picture.quantize(colors=64, method=Image.Quantize.MEDIANCUT)
        picture.save(out, optimize=True)
        return 0
    finally:
        if browser is not None:
            browser.quit()
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
