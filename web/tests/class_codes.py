"""The pupils' result codes for the class's results tests, and what each
engine's check does with them in the teacher's view (クラスのけっか).

The codes are the built core's own (result_codes.mjs). A photo goes in as a
PNG of a code's modules drawn as a tablet shows them, through the view's
photo input; a link through the page's address.
"""

import base64
import io
import json
import os
import subprocess

from PIL import Image

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "../.."))
VIEW = "クラスのけっか"
PHOTO = "写真から読み取る"


def make_codes(pupils):
    """{pupils: [...], damaged} as result_codes.mjs prints them."""
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    out = subprocess.run(["node", "--no-experimental-fetch", os.path.join(ROOT, "web/tests/result_codes.mjs"),
                          os.path.join(ROOT, "build/web"), str(pupils)],
                         check=True, capture_output=True, text=True, env=env, timeout=60).stdout
    return json.loads(out)


def code_png(pupil, scale=8):
    """A pupil's QR code as a PNG, dark on white with its quiet zone."""
    size = pupil["qrSize"]
    image = Image.new("L", (size + 8, size + 8), 255)
    for at, dark in enumerate(pupil["modules"]):
        if dark == "1":
            image.putpixel((4 + at % size, 4 + at // size), 0)
    out = io.BytesIO()
    image.resize((image.width * scale, image.height * scale), Image.NEAREST).save(out, "PNG")
    return out.getvalue()


def expected_cell(pupil):
    """A pupil's cell as the table shows it: score, then the time."""
    return "%d/%d%d分%d秒" % (pupil["right"], pupil["total"], pupil["seconds"] // 60, pupil["seconds"] % 60)


# Gives the view's photo input a file, as a pick in the engine's file dialog
# would (the dialog itself is the browser's): (base64 PNG) => true.
SEND_PHOTO = """((png) => {
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const input = [...document.querySelectorAll('.class-file input')]
    .find((i) => i.getAttribute('aria-label') === %s);
  const files = new DataTransfer();
  files.items.add(new File([bytes], 'photo.png', { type: 'image/png' }));
  document.body.dataset.classOutcome = '';
  input.files = files.files;
  input.dispatchEvent(new Event('change', { bubbles: true }));
  return true;
})""" % json.dumps(PHOTO)

# The view's state: [ready, the outcome of the last code, {seat: cell text}].
STATE = """[document.body.dataset.classView || '', document.body.dataset.classOutcome || '',
  Object.fromEntries([...document.querySelectorAll('.class-table tbody tr')]
    .map((tr) => [tr.dataset.seat, [...tr.cells].slice(2).map((c) => c.textContent).join('')]))]"""


def photo_call(pupil):
    """SEND_PHOTO called with the pupil's code."""
    return "%s(%s)" % (SEND_PHOTO, json.dumps(base64.b64encode(code_png(pupil)).decode()))


CLEAR_KEPT = """new Promise((done) => { const r = indexedDB.deleteDatabase('horomi-class');
  r.onsuccess = r.onerror = r.onblocked = () => done(true); })"""
