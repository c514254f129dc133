#!/usr/bin/env python3
"""The driver itself, on a page of its own: a click given through the protocol is real input,
the canvas reads back top row first with the colours drawn, the audio clock runs after the click,
WebGL 2 switched off is seen as such, and the frame comparison counts what it says it counts."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from browser import Browser, StaticSite  # noqa: E402
from images import Difference, Image  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
RED, BLUE, GREEN = (255, 0, 0), (0, 0, 255), (0, 255, 0)


def expected_probe_picture():
    rgb = bytearray()
    for y in range(32):
        for x in range(64):
            if 8 <= x < 16 and 4 <= y < 12:
                rgb += bytes(GREEN)
            else:
                rgb += bytes(RED if x < 32 else BLUE)
    return Image(64, 32, rgb)


class ProbePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = StaticSite(FIXTURES).__enter__()
        cls.browser = Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.site.__exit__(None, None, None)

    def open_probe(self):
        page = self.browser.new_page()
        page.navigate(self.site.url + "probe.html")
        return page

    def test_click_is_trusted_and_draws_the_known_picture(self):
        page = self.open_probe()
        self.assertFalse(page.evaluate("probe.drawn"))
        page.click_element("#start")
        page.wait_for("probe.drawn")
        self.assertEqual(page.evaluate("probe.clicks"), 1)
        self.assertTrue(page.evaluate("probe.trusted"))
        picture = Image.from_rgba(64, 32, page.read_bytes("probePixels()"))
        self.assertEqual(picture.pixel(0, 0), RED)
        self.assertEqual(picture.pixel(8, 4), GREEN)
        self.assertEqual(picture.pixel(15, 11), GREEN)
        self.assertEqual(picture.pixel(8, 27), RED)
        self.assertEqual(picture.pixel(63, 31), BLUE)
        difference = Difference(picture, expected_probe_picture())
        self.assertEqual((difference.mean, difference.far_share), (0.0, 0.0))

    def test_audio_clock_runs_after_the_click(self):
        page = self.open_probe()
        page.click_element("#start")
        page.wait_for("probe.audio && probe.audio.state === 'running'")
        first = page.evaluate("probe.audio.currentTime")
        page.wait_for(f"probe.audio.currentTime > {first} + 0.1")

    def test_a_missed_click_does_nothing(self):
        page = self.open_probe()
        page.click(600, 600)
        page.pump(0.3)
        self.assertEqual(page.evaluate("probe.clicks"), 0)
        self.assertFalse(page.evaluate("probe.drawn"))


class WithoutWebGL(unittest.TestCase):
    def test_page_sees_no_webgl2(self):
        with StaticSite(FIXTURES) as site, Browser(["--disable-webgl"]) as browser:
            page = browser.new_page()
            page.navigate(site.url + "probe.html")
            self.assertIn("needs WebGL 2", page.evaluate(
                "document.getElementById('message').hidden ? '' : "
                "document.getElementById('message').textContent"))


class FrameDifference(unittest.TestCase):
    def test_cases(self):
        base = bytes(range(256)) * 3  # 16 x 16 pixels
        # (case, step added to (or, near 255, taken from) the first n bytes, n, mean in 1/255,
        # share of far pixels)
        cases = [
            ("same", 0, 0, 0.0, 0.0),
            ("every channel +3", 3, len(base), 3.0, 0.0),
            ("one channel of one pixel +17", 17, 1, 17 / 768, 1 / 256),
            ("one channel of one pixel +16", 16, 1, 16 / 768, 0.0),
            ("one pixel's three channels +17", 17, 3, 17 * 3 / 768, 1 / 256),
        ]
        for name, step, count, mean, far in cases:
            with self.subTest(name):
                other = bytearray(base)
                for i in range(count):
                    other[i] = other[i] + step if other[i] + step < 256 else other[i] - step
                difference = Difference(Image(16, 16, base), Image(16, 16, other))
                self.assertAlmostEqual(difference.mean * 255, mean, places=9)
                self.assertAlmostEqual(difference.far_share, far, places=9)

    def test_limits(self):
        a = Image(10, 10, bytes(300))
        far = bytearray(300)
        far[0:6] = b"\x20\x20\x20\x20\x20\x20"  # two pixels of 100 far apart: 2 %
        self.assertTrue(Difference(a, Image(10, 10, far)).within())
        far[6] = 0x20  # a third: 3 %
        self.assertFalse(Difference(a, Image(10, 10, far)).within())
        self.assertFalse(Difference(a, Image(10, 10, bytes([4]) * 300)).within())


if __name__ == "__main__":
    unittest.main(verbosity=2)
