#!/usr/bin/env python3
"""The site as a viewer meets it: the form first and nothing playing, the Start button clicked
(a real input event), then the production plays: the picture's frames and the music's position
advance together, the music's position never runs backwards, and the sound is heard unless muted."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import site_pages  # noqa: E402
from browser import CHROMIUM_FLAGS, Browser, StaticSite  # noqa: E402


def audio(page):
    states = page.evaluate("window.Module && Module.kvtAudioState ? Module.kvtAudioState() : []")
    return states[0] if states else None


class Playback(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = StaticSite(site_pages.SITE).__enter__()
        cls.browser = Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.site.__exit__(None, None, None)

    def open_form(self, mute=False, loop=False):
        page = self.browser.new_page()
        page.navigate(self.site.url + "index.html")
        site_pages.wait_for_form(page)
        for name, wanted in ((site_pages.MUTE_BOX, mute), (site_pages.LOOP_BOX, loop)):
            if page.evaluate(f"document.querySelector('{name}').checked") != wanted:
                page.click_element(name)
        return page

    def start(self, page):
        self.assertEqual(site_pages.status(page)["frames"], 0)
        page.click_element(site_pages.START_BUTTON)
        page.wait_for("kvtStatus().phase === 'playing' && kvtStatus().frames > 0",
                      site_pages.PAGE_LIMIT_S)

    def watch(self, page, seconds):
        """(frames, music seconds, audio state) every 100 ms for seconds of playing."""
        readings = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            state = site_pages.status(page)
            readings.append((state["frames"], state["musicSeconds"], audio(page)))
            page.pump(0.1)
        return readings

    def test_click_starts_and_music_advances_with_the_picture(self):
        page = self.open_form()
        self.start(page)
        readings = self.watch(page, 4.0)
        frames = [r[0] for r in readings]
        music = [r[1] for r in readings]
        self.assertEqual(music, sorted(music), "the music's position ran backwards")
        self.assertEqual(frames, sorted(frames))
        self.assertGreater(frames[-1], frames[0])
        # The position is the heard sound's, so it keeps real time within what a loaded machine
        # adds on each side of the watch.
        self.assertGreater(music[-1] - music[0], 2.0)
        self.assertLess(music[-1] - music[0], 6.0)
        heard = [r[2] for r in readings if r[2]]
        self.assertTrue(heard and heard[-1]["state"] == "running", heard[-1:] or "no Web Audio")
        self.assertEqual(heard[-1]["gain"], 1.0)
        self.assertGreater(max(r["level"] for r in heard), 0.001, "nothing was heard")
        print(f"click to first frame: {site_pages.status(page)['clickToFirstFrameMs']:.0f} ms "
              f"(the page's measure); {frames[-1] - frames[0]} frames over "
              f"{music[-1] - music[0]:.2f} s of music", flush=True)
        self.assertEqual(page.exceptions, [])

    def test_mute_plays_on_at_volume_zero(self):
        page = self.open_form(mute=True)
        self.start(page)
        readings = self.watch(page, 2.0)
        heard = [r[2] for r in readings if r[2]]
        self.assertTrue(heard, "no Web Audio")
        self.assertEqual({r["gain"] for r in heard}, {0.0})
        self.assertEqual(max(r["level"] for r in heard), 0.0)
        self.assertGreater(readings[-1][1] - readings[0][1], 1.0)


class AutoplayRule(unittest.TestCase):
    def test_the_start_click_lets_the_sound_play(self):
        # A desktop browser's own rule: no sound before the viewer has interacted with the page.
        flags = [flag for flag in CHROMIUM_FLAGS if not flag.startswith("--autoplay-policy")]
        flags.append("--autoplay-policy=document-user-activation-required")
        with StaticSite(site_pages.SITE) as site, Browser(flags, replace_flags=True) as browser:
            page = browser.new_page()
            page.navigate(site.url + "index.html")
            site_pages.wait_for_form(page)
            self.assertFalse(page.evaluate("new AudioContext().state === 'running'"))
            page.click_element(site_pages.START_BUTTON)
            page.wait_for("kvtStatus().phase === 'playing' && Module.kvtAudioState().length && "
                          "Module.kvtAudioState()[0].state === 'running'", site_pages.PAGE_LIMIT_S)
            first = site_pages.status(page)["musicSeconds"]
            page.wait_for(f"kvtStatus().musicSeconds > {first} + 0.5", site_pages.PAGE_LIMIT_S)


if __name__ == "__main__":
    site_pages.require_site()
    unittest.main(verbosity=2)
