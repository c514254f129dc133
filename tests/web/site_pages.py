"""What the site's tests share: where the site and the native program are, the page's frame and
status as the page exposes them (README, "In a web browser"), and the native frame to compare.

KVT_WEB_SITE names the site folder (scripts/build-web.sh makes build-web/site), KVT_NATIVE the
native kvt, KVT_WEB_ARTIFACTS the folder that keeps the pictures of a failed comparison.
"""

import base64
import os
import subprocess
import sys
import tempfile

from images import decode_png, read_png

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SITE = os.environ.get("KVT_WEB_SITE") or os.path.join(ROOT, "build-web", "site")
NATIVE = os.environ.get("KVT_NATIVE") or os.path.join(ROOT, "build", "bin", "kvt")
ARTIFACTS = os.environ.get("KVT_WEB_ARTIFACTS") or os.path.join(tempfile.gettempdir(),
                                                                 "kvt-web-artifacts")
# Loading the wasm and the media and drawing a first frame on the software rasteriser; only a
# page that is stuck waits this long.
PAGE_LIMIT_S = 300


def require_site():
    """Ends the test run, failing, when there is no site to test."""
    if not os.path.isfile(os.path.join(SITE, "index.html")):
        sys.exit(f"no site at {SITE}: build it with scripts/build-web.sh")


def status(page):
    return page.evaluate("window.kvtStatus ? window.kvtStatus() : null")


def wait_for_form(page):
    """Waits until the form's Start button can be clicked (the program and its media loaded)."""
    page.wait_for("window.kvtStatus && kvtStatus().phase === 'form' && "
                  f"!document.querySelector('{START_BUTTON}').disabled", PAGE_LIMIT_S)


def wait_for_frame(page):
    """Waits for the ?t= mode's frame; raises with the page's reason when it failed."""
    page.wait_for("window.kvtFrameDone || window.kvtFrameError", limit=PAGE_LIMIT_S)
    error = page.evaluate("window.kvtFrameError || ''")
    if error:
        raise AssertionError(f"the page could not render its frame: {error}")


def page_frame(page):
    """The frame the ?t= mode rendered, as an Image."""
    return decode_png(base64.b64decode(page.evaluate("window.kvtFramePixels()")), "page frame")


def page_frame_at(page, seconds):
    """Another moment rendered on the same page."""
    encoded = page.evaluate(f"window.kvtRenderFrameAt({seconds})", await_promise=True)
    return decode_png(base64.b64decode(encoded), f"page frame at {seconds} s")


def native_frame(seconds, size):
    """kvt --screenshot at seconds, on the native offscreen device."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    path = os.path.join(ARTIFACTS, f"native-{seconds:g}s-{size}.png")
    environment = dict(os.environ, EGL_PLATFORM="surfaceless", SDL_AUDIODRIVER="dummy")
    subprocess.run([NATIVE, "--screenshot", path, "--at", f"{seconds:g}", "--size", size],
                   check=True, env=environment, stdout=subprocess.DEVNULL)
    return read_png(path)


def site_bytes():
    total = 0
    for folder, _, files in os.walk(SITE):
        total += sum(os.path.getsize(os.path.join(folder, name)) for name in files)
    return total


# The page's form (README, "In a web browser").
START_BUTTON = "#start"
MUTE_BOX = "#mute"
LOOP_BOX = "#loop"
# A media file the scene can do without: served as missing, the program's own log line for it
# (the native program's, word for word) must reach the console and the page's log.
MISSING_MEDIA = {"url": "images/fibers2.tga",
                 "logged": "Couldn't load image file: images/fibers2.tga"}
