#!/usr/bin/env python3
"""What the site does when something is missing: a browser without WebGL 2 gets a message that
says so, not a blank canvas; a media file the server does not have is named in the console and
the production plays on without it, as the native program plays on with a line in its log."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import site_pages  # noqa: E402
from browser import Browser, StaticSite  # noqa: E402


class Failures(unittest.TestCase):
    def test_without_webgl2_the_page_says_so(self):
        with StaticSite(site_pages.SITE) as site, Browser(["--disable-webgl"]) as browser:
            page = browser.new_page()
            page.navigate(site.url + "index.html")
            text = page.wait_for("document.body.innerText.includes('WebGL 2') && "
                                 "document.body.innerText", site_pages.PAGE_LIMIT_S)
            self.assertIn("WebGL 2", text)
            self.assertEqual(page.exceptions, [])

    def test_a_missing_media_file_is_logged_and_the_scene_plays_on(self):
        missing = site_pages.MISSING_MEDIA
        with StaticSite(site_pages.SITE, missing=[missing["url"]]) as site, \
                Browser() as browser:
            page = browser.new_page()
            page.navigate(site.url + "index.html")
            site_pages.wait_for_form(page)
            page.click_element(site_pages.START_BUTTON)
            page.wait_for("kvtStatus().phase === 'playing' && kvtStatus().frames > 0",
                          site_pages.PAGE_LIMIT_S)
            first = site_pages.status(page)
            page.wait_for(f"kvtStatus().frames > {first['frames'] + 5}", site_pages.PAGE_LIMIT_S)
            lines = [text for _, text in page.console]
            self.assertTrue(any(missing["logged"] in line for line in lines),
                            f"no console line names {missing['logged']}:\n" + "\n".join(lines))
            self.assertIn(missing["logged"], page.evaluate("kvtLogText()"))
            self.assertEqual(site_pages.status(page)["phase"], "playing")
            self.assertIn(("GET", "/" + missing["url"], "404"), site.requests)


if __name__ == "__main__":
    site_pages.require_site()
    unittest.main(verbosity=2)
