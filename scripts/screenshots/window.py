"""The window's picture: runs the program on this X server, waits until its
window has drawn, and writes the part of the screen it covers as a PNG.
    window.py PROGRAM OUT.png   (under xvfb-run)"""

import subprocess
import sys
import time

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402
from PIL import Image  # noqa: E402


def screen():
    root = Gdk.get_default_root_window()
    pixbuf = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
    return Image.frombytes("RGB", (pixbuf.get_width(), pixbuf.get_height()),
                           pixbuf.get_pixels(), "raw", "RGB", pixbuf.get_rowstride())


def main(program, out):
    running = subprocess.Popen([program])
    try:
        shown, end = None, time.monotonic() + 30
        # The window has drawn when two looks a second apart see the same.
        while time.monotonic() < end:
            time.sleep(1)
            picture = screen()
            box = picture.getbbox()
            if box and shown is not None and picture.tobytes() == shown.tobytes():
                picture.crop(box).save(out, optimize=True)
                return 0
            shown = picture
        print("window.py: the window did not settle in 30 s", file=sys.stderr)
        return 1
    finally:
        running.terminate()
        running.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
