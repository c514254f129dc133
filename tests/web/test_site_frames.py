#!/usr/bin/env python3
"""The site's frames against the native program's: at six moments (the opening with its
particles, and five scenes after it) the page's frame at 640 x 360 may differ from
`kvt --screenshot --at T --size 640x360` by at most 3/255 on average, and by more than 16/255 on
at most 2 % of its pixels: the two rasterisers (SwiftShader in the browser, llvmpipe natively)
round differently, the pictures must not. The densest frame of the wire boxes (100 s) is held to
3 % instead: its thousands of one-pixel lines are where the two rasterisers differ most, since
each covers a line's pixels by its own rule (2.0 % of its pixels there, 1.3 % at 105 s, at most
0.7 % at any other moment measured). The figures measured are printed; the pictures of a moment
that fails are kept in KVT_WEB_ARTIFACTS."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import site_pages  # noqa: E402
from browser import Browser, StaticSite  # noqa: E402
from images import Difference, difference_picture, write_png  # noqa: E402

SIZE = "640x360"
# The opening's particles, the flowers, the wire boxes and two later scenes, each with the share
# of its pixels that may be more than 16/255 apart.
MOMENTS = [(1.5, 0.02), (40.0, 0.02), (100.0, 0.03), (105.0, 0.02), (150.0, 0.02), (210.0, 0.02)]


class FramesAgainstNative(unittest.TestCase):
    def test_moments(self):
        with StaticSite(site_pages.SITE) as site, Browser() as browser:
            page = browser.new_page()
            page.navigate(f"{site.url}index.html?t={MOMENTS[0][0]:g}&size={SIZE}")
            site_pages.wait_for_frame(page)
            for index, (seconds, far_share_limit) in enumerate(MOMENTS):
                with self.subTest(seconds=seconds):
                    web = (site_pages.page_frame(page) if index == 0
                           else site_pages.page_frame_at(page, seconds))
                    native = site_pages.native_frame(seconds, SIZE)
                    difference = Difference(web, native)
                    print(f"{seconds:6.1f} s: {difference}", flush=True)
                    if not difference.within(far_share_limit=far_share_limit):
                        self.keep(seconds, web, native)
                    self.assertLessEqual(difference.mean, 3 / 255, str(difference))
                    self.assertLessEqual(difference.far_share, far_share_limit, str(difference))
            self.assertEqual(page.exceptions, [])

    @staticmethod
    def keep(seconds, web, native):
        os.makedirs(site_pages.ARTIFACTS, exist_ok=True)
        stem = os.path.join(site_pages.ARTIFACTS, f"{seconds:g}s")
        write_png(stem + "-web.png", web)
        if (web.width, web.height) == (native.width, native.height):
            write_png(stem + "-difference.png", difference_picture(web, native))
        print(f"kept {stem}-web.png, -difference.png and the native frame beside them")


if __name__ == "__main__":
    site_pages.require_site()
    unittest.main(verbosity=2)
