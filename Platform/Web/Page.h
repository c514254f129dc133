#pragma once
// The page around the canvas: what the program tells it (its phase, messages for the viewer,
// signals the tests wait for), the browser's console, and the browser's frame loop.
#include <string>

namespace Platform {

// Calls pass(argument) once per frame the browser draws, from now until StopBrowserFrames.
// Returns at once: the browser calls back after the caller has returned to it.
void RunEveryBrowserFrame(void (*pass)(void*), void* argument);
void StopBrowserFrames();

// A line for the browser's console (as an error when error is true), which the page also keeps
// for its log download.
void WriteToConsole(const std::string& line, bool error);

// A message the viewer sees on the page, above the canvas; the run goes on.
void ShowPageMessage(const std::string& title, const std::string& text);

// Tells the page something happened (the site's kvtSignal(name, detail)): "playing",
// "first-frame", "ended", "failed", "frame-done", "benchmark-done".
void SignalPage(const std::string& name, const std::string& detail);

} // namespace Platform
