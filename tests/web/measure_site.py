#!/usr/bin/env python3
"""Figures of the web build for the record, on this machine's headless Chromium (SwiftShader, a
software rasteriser: a real GPU runs far faster): the site's size (asserted: at most 40 MB, which
a viewer downloads), the time from the Start click to the first frame, and the benchmark mode's
report. Timings are printed, never asserted."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import site_pages  # noqa: E402
from browser import Browser, StaticSite  # noqa: E402

SITE_LIMIT_BYTES = 40 * 1000 * 1000
BENCHMARK = "size=1280x720&windows=5,20,40,100,150&seconds=1"


class Measurements(unittest.TestCase):
    def test_site_size(self):
        sizes = sorted(((os.path.getsize(os.path.join(folder, name)),
                         os.path.relpath(os.path.join(folder, name), site_pages.SITE))
                        for folder, _, files in os.walk(site_pages.SITE) for name in files),
                       reverse=True)
        total = sum(size for size, _ in sizes)
        print(f"site: {total / 1e6:.1f} MB in {len(sizes)} files; largest: "
              + ", ".join(f"{name} {size / 1e6:.1f} MB" for size, name in sizes[:4]), flush=True)
        self.assertLessEqual(total, SITE_LIMIT_BYTES)

    def test_click_to_first_frame(self):
        with StaticSite(site_pages.SITE) as site, Browser() as browser:
            page = browser.new_page()
            page.navigate(site.url + "index.html")
            site_pages.wait_for_form(page)
            clicked = time.monotonic()
            page.click_element(site_pages.START_BUTTON)
            page.wait_for("kvtStatus().frames > 0", site_pages.PAGE_LIMIT_S, step=0.01)
            seen = time.monotonic() - clicked
            measured = site_pages.status(page)["clickToFirstFrameMs"]
            print(f"click to first frame: {measured:.0f} ms by the page's clock, "
                  f"{seen * 1000:.0f} ms seen from the driver (target 5000 ms)", flush=True)

    def test_benchmark(self):
        with StaticSite(site_pages.SITE) as site, Browser() as browser:
            page = browser.new_page()
            page.navigate(f"{site.url}index.html?benchmark&{BENCHMARK}")
            page.wait_for("window.kvtBenchmarkDone", site_pages.PAGE_LIMIT_S * 2, step=0.5)
            report = page.evaluate("window.kvtBenchmarkReport")
            print(f"benchmark ({BENCHMARK}):\n{report}", flush=True)
            self.assertNotEqual(site_pages.status(page)["phase"], "failed", report)
            self.assertIn("mean of all", report or "")


if __name__ == "__main__":
    site_pages.require_site()
    unittest.main(verbosity=2)
