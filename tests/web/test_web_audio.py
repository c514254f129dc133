#!/usr/bin/env python3
"""Platform::WebAudioOutput in the browser, on the probe page (tests/web/fixtures): the clock
starts at the frame asked for, advances with the context's clock, never runs backwards or past the
end, holds once halted; what is played is the source's samples at the heard position, scaled by
the gain; a seek drops what was scheduled; the context waits for the viewer's click; a browser
without Web Audio gets the silent clock with a note.

The probe folder (audio-probe.html, .js, .wasm) is KVT_WEB_AUDIO_PROBE, or the first argument.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from browser import CHROMIUM_FLAGS, Browser, StaticSite  # noqa: E402

RATE = 44100
AUTOMATIC, DEVICE, SILENT, DETERMINISTIC = 0, 1, 2, 3
PROBE = os.environ.get("KVT_WEB_AUDIO_PROBE", "")


def call(page, function, *args):
    return page.evaluate(f"Module._{function}({', '.join(repr(a) for a in args)})")


def level(page):
    states = page.evaluate("Module.kvtAudioState()")
    return states[0]["level"] if states else None


def open_probe(browser, site, query=""):
    page = browser.new_page()
    page.navigate(site.url + "audio-probe.html" + query)
    page.wait_for("window.probeReady")
    return page


def watch(page, seconds):
    """The heard frame read every 20 ms for seconds, with the context time of each read."""
    readings = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        readings.append(tuple(page.evaluate(
            "[Module._probe_heard(), Module.kvtAudioState()[0].time]")))
        page.pump(0.02)
    return readings


class Clock(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = StaticSite(PROBE).__enter__()
        cls.browser = Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.site.__exit__(None, None, None)

    def setUp(self):
        self.page = open_probe(self.browser, self.site)
        self.assertEqual(call(self.page, "probe_open", AUTOMATIC), DEVICE,
                         self.page.evaluate("UTF8ToString(Module._probe_note())"))
        self.page.wait_for("Module.kvtAudioState()[0].state === 'running'")

    def tearDown(self):
        call(self.page, "probe_close")

    def test_heard_frame_starts_where_asked_and_follows_the_context_clock(self):
        start = 3 * RATE
        call(self.page, "probe_start", 0, start)
        readings = watch(self.page, 1.5)
        heard = [frame for frame, _ in readings]
        self.assertEqual(heard[0], start)
        self.assertEqual(heard, sorted(heard), "the heard frame ran backwards")
        self.assertTrue(all(start <= frame <= 8 * RATE for frame in heard))
        # Between two readings the frame moves as the context's clock does.
        (f0, t0), (f1, t1) = readings[len(readings) // 3], readings[-1]
        self.assertGreater(f1, f0)
        self.assertAlmostEqual((f1 - f0) / RATE, t1 - t0, delta=0.05)

    def test_halt_returns_the_heard_frame_and_the_clock_stands(self):
        call(self.page, "probe_start", 0, 0)
        self.page.wait_for(f"Module._probe_heard() > {RATE // 4}")
        halted = call(self.page, "probe_halt")
        self.assertGreaterEqual(halted, RATE // 4)
        self.page.pump(0.3)
        self.assertEqual(call(self.page, "probe_heard"), halted)
        self.assertEqual(self.page.evaluate("Module.kvtAudioState()[0].scheduled"), 0)
        self.page.wait_for("Module.kvtAudioState()[0].level === 0")

    def test_end_of_the_sound_holds_at_its_length(self):
        length = call(self.page, "probe_length")
        call(self.page, "probe_start", 0, length - RATE // 5)
        self.page.wait_for(f"Module._probe_heard() === {length}")
        heard = [frame for frame, _ in watch(self.page, 0.3)]
        self.assertEqual(set(heard), {length})

    def test_start_past_the_end_is_held_at_the_end(self):
        length = call(self.page, "probe_length")
        call(self.page, "probe_start", 0, length + RATE)
        self.assertEqual(call(self.page, "probe_heard"), length)
        call(self.page, "probe_start", 0, -RATE)
        self.assertEqual(call(self.page, "probe_heard"), 0)

    def test_gain_scales_what_is_played(self):
        # (gain, level of the steady 0.5 after it)
        for gain, expected in [(1.0, 0.5), (0.25, 0.125), (0.0, 0.0)]:
            with self.subTest(gain=gain):
                call(self.page, "probe_gain", gain)
                call(self.page, "probe_start", 0, 0)
                self.page.wait_for(f"Module._probe_heard() > {RATE // 4}")
                self.assertAlmostEqual(level(self.page), expected, delta=0.005)
                call(self.page, "probe_halt")

    def test_the_samples_played_are_those_at_the_heard_frame(self):
        length = call(self.page, "probe_length")
        call(self.page, "probe_start", 1, RATE)
        for target in (1.5, 3.0):
            self.page.wait_for(f"Module._probe_heard() > {target * RATE}")
            heard, loudness = self.page.evaluate(
                "[Module._probe_heard(), Module.kvtAudioState()[0].level]")
            # The ramp's value is frame / length; the analyser sees the last 2048 frames.
            playing = loudness * length
            self.assertAlmostEqual(playing / RATE, heard / RATE, delta=0.25)

    def test_a_seek_while_playing_drops_what_was_scheduled(self):
        length = call(self.page, "probe_length")
        call(self.page, "probe_start", 1, 6 * RATE)
        self.page.wait_for(f"Module._probe_heard() > {6.3 * RATE}")
        call(self.page, "probe_start", 1, RATE)
        self.assertEqual(call(self.page, "probe_heard"), RATE)
        self.page.wait_for(f"Module._probe_heard() > {1.3 * RATE}")
        heard, loudness = self.page.evaluate(
            "[Module._probe_heard(), Module.kvtAudioState()[0].level]")
        self.assertLess(heard, 3 * RATE)
        self.assertAlmostEqual(loudness * length / RATE, heard / RATE, delta=0.25)

    def test_a_schedule_that_runs_dry_holds_the_clock_where_the_sound_stopped(self):
        length = call(self.page, "probe_length")
        call(self.page, "probe_start", 1, RATE)
        # Nobody asks for the position (a page whose frames stopped), so nothing is topped up.
        self.page.pump(2.5)
        stopped = call(self.page, "probe_heard")
        ahead = (stopped - RATE) / RATE
        self.assertGreaterEqual(ahead, 0.9)
        self.assertLessEqual(ahead, 1.2)
        self.page.wait_for(f"Module._probe_heard() > {stopped + RATE // 2}")
        heard, loudness = self.page.evaluate(
            "[Module._probe_heard(), Module.kvtAudioState()[0].level]")
        self.assertAlmostEqual(loudness * length / RATE, heard / RATE, delta=0.25)

    def test_silent_and_deterministic_clocks_stay_what_they_are(self):
        for clock in (SILENT, DETERMINISTIC):
            with self.subTest(clock=clock):
                self.assertEqual(call(self.page, "probe_open", clock), clock)


class AutoplayRule(unittest.TestCase):
    def test_context_waits_for_the_click(self):
        flags = [flag for flag in CHROMIUM_FLAGS if not flag.startswith("--autoplay-policy")]
        # What a desktop browser does by default: no sound before the viewer has interacted.
        flags.append("--autoplay-policy=document-user-activation-required")
        with StaticSite(PROBE) as site, Browser(flags, replace_flags=True) as browser:
            page = open_probe(browser, site)
            self.assertEqual(call(page, "probe_open", AUTOMATIC), DEVICE)
            call(page, "probe_start", 0, RATE)
            page.pump(0.5)
            self.assertEqual(page.evaluate("Module.kvtAudioState()[0].state"), "suspended")
            self.assertEqual(call(page, "probe_heard"), RATE)
            page.click_element("#start")
            page.wait_for("Module.kvtAudioState()[0].state === 'running'")
            page.wait_for(f"Module._probe_heard() > {RATE + RATE // 5}")


class WithoutWebAudio(unittest.TestCase):
    def test_automatic_falls_back_to_the_silent_clock_with_a_note(self):
        with StaticSite(PROBE) as site, Browser() as browser:
            page = open_probe(browser, site, "?noaudio")
            self.assertEqual(call(page, "probe_open", AUTOMATIC), SILENT)
            self.assertIn("no Web Audio", page.evaluate("UTF8ToString(Module._probe_note())"))
            call(page, "probe_start", 0, 0)
            page.wait_for(f"Module._probe_heard() > {RATE // 5}")
            self.assertEqual(call(page, "probe_open", DEVICE), -1)


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        PROBE = sys.argv.pop(1)
    if not os.path.isfile(os.path.join(PROBE, "audio-probe.js")):
        sys.exit(f"no audio probe in {PROBE!r}: build the web site (scripts/build-web.sh) first")
    unittest.main(verbosity=2)
