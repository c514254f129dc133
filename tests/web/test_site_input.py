#!/usr/bin/env python3
"""The viewer's pointer and the page around the canvas, as the program is told of them: a point
of the canvas shown at another size than its picture (bars beside or above and below, as full
screen shows it) reaches the program in the picture's pixels, by the desktop window's rule; a
button let go outside the canvas, or held while the page loses the focus or is hidden, is not
left down; and the form fits a small window without scrollbars."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import site_pages  # noqa: E402
from browser import Browser, StaticSite  # noqa: E402

# The picture the tests play at, and the window they play in.
PICTURE = (640, 360)
VIEWPORT = (1400, 900)
LEFT_BUTTON = 0x0001  # the key-state word's left-button flag


def set_viewport(page, width, height):
    page.send("Emulation.setDeviceMetricsOverride",
              {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def mouse(page, kind, x, y, buttons):
    params = {"type": kind, "x": x, "y": y, "buttons": buttons}
    if kind != "mouseMoved":
        params.update({"button": "left", "clickCount": 1})
    page.send("Input.dispatchMouseEvent", params)


class Input(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = StaticSite(site_pages.SITE).__enter__()
        cls.browser = Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.site.__exit__(None, None, None)

    def open_form(self, viewport=VIEWPORT):
        page = self.browser.new_page()
        set_viewport(page, *viewport)
        page.navigate(self.site.url + "index.html")
        site_pages.wait_for_form(page)
        return page

    def play(self, full_screen=False):
        page = self.open_form()
        page.evaluate("document.querySelector('#resolution').value = '%dx%d'" % PICTURE)
        if full_screen:
            page.click_element("#fullscreen")
        page.click_element(site_pages.START_BUTTON)
        page.wait_for("kvtStatus().phase === 'playing' && kvtStatus().frames > 0",
                      site_pages.PAGE_LIMIT_S)
        return page

    def show_canvas_at(self, page, width, height):
        """Gives the canvas a box of that many CSS pixels; its top left corner in the page."""
        return page.evaluate(f"""(() => {{
            const canvas = document.querySelector('#canvas');
            canvas.style.width = '{width}px';
            canvas.style.height = '{height}px';
            const r = canvas.getBoundingClientRect();
            return [r.left, r.top, r.width, r.height];
        }})()""")

    def pointer_after(self, page, kind, x, y, buttons):
        mouse(page, kind, x, y, buttons)
        # The program takes its events at its next pass; the page draws one every few frames.
        frames = site_pages.status(page)["frames"]
        page.wait_for(f"kvtStatus().frames > {frames} + 1", site_pages.PAGE_LIMIT_S)
        return site_pages.status(page)["pointer"]

    def test_a_point_of_the_box_reaches_the_program_in_the_pictures_pixels(self):
        page = self.play()
        # (box width, box height, point in the box, pixel of the picture): the picture fitted
        # into the box keeping its aspect, centred between bars.
        cases = [
            (640, 360, (100, 50), (100, 50)),     # shown at its own size
            (1280, 360, (420, 50), (100, 50)),    # bars beside, 320 pixels each
            (640, 720, (100, 230), (100, 50)),    # bars above and below, 180 pixels each
            (1280, 720, (201, 101), (100, 50)),   # twice the size
            (1280, 360, (100, 50), (-220, 50)),   # on a bar: outside the picture
        ]
        for width, height, (x, y), wanted in cases:
            with self.subTest(box=(width, height), point=(x, y)):
                left, top, shown_width, shown_height = self.show_canvas_at(page, width, height)
                self.assertEqual((shown_width, shown_height), (width, height))
                pointer = self.pointer_after(page, "mouseMoved", left + x, top + y, 0)
                self.assertEqual((pointer["x"], pointer["y"]), wanted)
        self.assertEqual(page.exceptions, [])

    def test_in_full_screen_the_bars_are_left_out(self):
        page = self.play(full_screen=True)
        self.assertEqual(page.evaluate("document.fullscreenElement && "
                                       "document.fullscreenElement.id"), "canvas")
        # 640x360 in 1400x900: scaled by 2.1875 to 1400x787.5, bars of about 56 pixels above and
        # below; points chosen away from where the rounding of the bars could move them.
        cases = [
            ((700, 450), (320, 180)),   # the middle of the screen is the middle of the picture
            ((100, 100), (45, 20)),     # (100.5 / 2.1875, (100 - 56.25 + 0.5) / 2.1875)
            ((1399, 843), (639, 359)),  # the last pixel of the picture
        ]
        for (x, y), wanted in cases:
            with self.subTest(point=(x, y)):
                pointer = self.pointer_after(page, "mouseMoved", x, y, 0)
                self.assertEqual((pointer["x"], pointer["y"]), wanted)
        on_bar = self.pointer_after(page, "mouseMoved", 700, 20, 0)
        self.assertLess(on_bar["y"], 0)
        self.assertEqual(page.exceptions, [])

    def test_a_button_let_go_outside_the_canvas_is_released(self):
        page = self.play()
        left, top, width, height = self.show_canvas_at(page, *PICTURE)
        pressed = self.pointer_after(page, "mousePressed", left + 10, top + 10, 1)
        self.assertEqual(pressed["buttons"], LEFT_BUTTON)
        below = top + height + 100
        self.assertLess(below, VIEWPORT[1])
        mouse(page, "mouseMoved", left + 10, below, 1)
        released = self.pointer_after(page, "mouseReleased", left + 10, below, 0)
        self.assertEqual(released["buttons"], 0)
        # Released where it last was over the canvas.
        self.assertEqual((released["x"], released["y"]), (10, 10))

    def test_losing_the_focus_or_being_hidden_releases_the_button_and_playing_goes_on(self):
        page = self.play()
        left, top, _, _ = self.show_canvas_at(page, *PICTURE)
        for name, script in (
                ("focus", "window.dispatchEvent(new FocusEvent('blur'))"),
                ("visibility", "Object.defineProperty(document, 'hidden', "
                               "{configurable: true, get: () => true}); "
                               "document.dispatchEvent(new Event('visibilitychange'))")):
            with self.subTest(lost=name):
                pressed = self.pointer_after(page, "mousePressed", left + 10, top + 10, 1)
                self.assertEqual(pressed["buttons"], LEFT_BUTTON)
                page.evaluate(script)
                frames = site_pages.status(page)["frames"]
                page.wait_for(f"kvtStatus().frames > {frames} + 1", site_pages.PAGE_LIMIT_S)
                self.assertEqual(site_pages.status(page)["pointer"]["buttons"], 0)
                # The release that follows elsewhere is not a second release.
                mouse(page, "mouseReleased", left + 10, top + 10, 0)
                page.evaluate("delete document.hidden; "
                              "document.dispatchEvent(new Event('visibilitychange'))")
                music = site_pages.status(page)["musicSeconds"]
                page.wait_for(f"kvtStatus().musicSeconds > {music} + 0.3", site_pages.PAGE_LIMIT_S)
                self.assertEqual(site_pages.status(page)["phase"], "playing")
        self.assertEqual(page.exceptions, [])

    def test_the_form_fits_a_small_window_without_scrollbars(self):
        page = self.open_form(viewport=(900, 700))
        overflow = page.evaluate("""(() => {
            const root = document.documentElement;
            return [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight];
        })()""")
        self.assertEqual(overflow, [0, 0])
        self.assertTrue(page.evaluate("!!document.querySelector('#start').getBoundingClientRect()"
                                      ".width"))


if __name__ == "__main__":
    site_pages.require_site()
    unittest.main(verbosity=2)
