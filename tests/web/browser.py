"""Headless Chromium driven over the DevTools protocol, and a static server for a site folder.

Only Debian's packages are used: chromium, and python3-websocket for the protocol's socket. The
browser gets a fresh profile every time and is ended, with everything it started, when the test is
done with it; the server listens on 127.0.0.1 on a port the system picks, so that runs beside each
other never meet.
"""

import base64
import ctypes
import functools
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import websocket

# What every run passes. The software rasteriser through ANGLE is the one WebGL 2 that a machine
# without a GPU has; the rest keep the browser from reaching out or asking for a gesture the tests
# give through the protocol anyway.
CHROMIUM_FLAGS = [
    "--headless=new",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--autoplay-policy=no-user-gesture-required",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--no-default-browser-check",
    "--window-size=1280,800",
]

# Long enough for a loaded machine to start a browser; only a hang waits this long.
STARTUP_LIMIT_S = 60.0
COMMAND_LIMIT_S = 120.0


class BrowserError(RuntimeError):
    pass


def _die_with_parent():
    """In the browser's process before it starts: a driver that is killed (a test's time limit)
    takes the browser with it instead of leaving it running."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def _exit_on_sigterm():
    """SIGTERM ends the driver through its with blocks, so that the browser is closed."""
    if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
        signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))


def find_chromium():
    """KVT_CHROMIUM when set, else chromium on PATH."""
    named = os.environ.get("KVT_CHROMIUM")
    if named:
        return named
    for name in ("chromium", "chromium-browser"):
        found = shutil.which(name)
        if found:
            return found
    raise BrowserError("no chromium found: install Debian's chromium or set KVT_CHROMIUM")


class _SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".mjs": "text/javascript",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        # Every run sees the files as they are now, never a copy from an earlier build.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def send_head(self):
        if self.path.split("?")[0].lstrip("/") in self.server.missing:
            self.send_error(404, "left out by the test")
            return None
        return super().send_head()

    def log_message(self, format, *args):
        self.server.requests.append((self.command, self.path, str(args[1]) if len(args) > 1 else ""))


class StaticSite:
    """Serves folder on http://127.0.0.1:PORT/ from a thread, for the length of a with block;
    the paths in missing (relative to the folder) answer 404 as if they were not there."""

    def __init__(self, folder, missing=()):
        if not os.path.isdir(folder):
            raise BrowserError(f"no site folder at {folder}")
        handler = functools.partial(_SiteHandler, directory=folder)
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self._server.daemon_threads = True
        self._server.requests = []
        self._server.missing = set(missing)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)

    @property
    def url(self):
        return f"http://127.0.0.1:{self._server.server_address[1]}/"

    @property
    def requests(self):
        """(method, path, status) of every request answered so far."""
        return list(self._server.requests)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()


class _Connection:
    """One socket to the browser; commands wait for their answer, events queue per session."""

    def __init__(self, url):
        self._socket = websocket.create_connection(url, timeout=COMMAND_LIMIT_S,
                                                   suppress_origin=True)
        self._next_id = 0
        self._events = {}
        self._listeners = {}

    def close(self):
        self._socket.close()

    def listen(self, session, callback):
        """callback(method, params) for every event of session, as it arrives."""
        self._listeners[session] = callback

    def send(self, method, params=None, session=None, limit=COMMAND_LIMIT_S):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self._socket.send(json.dumps(message))
        deadline = time.monotonic() + limit
        while True:
            reply = self._receive(deadline)
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise BrowserError(f"{method}: {reply['error'].get('message')}")
                return reply.get("result", {})

    def pump(self, seconds):
        """Takes in the events that arrive within seconds."""
        deadline = time.monotonic() + seconds
        try:
            while time.monotonic() < deadline:
                self._receive(deadline)
        except websocket.WebSocketTimeoutException:
            pass

    def _receive(self, deadline):
        self._socket.settimeout(max(0.01, deadline - time.monotonic()))
        try:
            message = json.loads(self._socket.recv())
        except websocket.WebSocketTimeoutException:
            if time.monotonic() >= deadline:
                raise
            return {}
        if "method" in message:
            session = message.get("sessionId")
            listener = self._listeners.get(session)
            if listener:
                listener(message["method"], message.get("params", {}))
        return message


class Page:
    """A tab: navigation, script evaluation, real input events and what the console said."""

    def __init__(self, connection, session):
        self._connection = connection
        self._session = session
        self.console = []
        self.exceptions = []
        self._loaded = False
        connection.listen(session, self._on_event)
        for domain in ("Page", "Runtime", "Log"):
            self.send(f"{domain}.enable")

    def send(self, method, params=None, limit=COMMAND_LIMIT_S):
        return self._connection.send(method, params, self._session, limit)

    def _on_event(self, method, params):
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(arg.get("value", arg.get("description", "")))
                            for arg in params.get("args", []))
            self.console.append((params.get("type", ""), text))
        elif method == "Log.entryAdded":
            entry = params.get("entry", {})
            self.console.append((entry.get("level", ""), entry.get("text", "")))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            exception = details.get("exception", {})
            self.exceptions.append(exception.get("description", details.get("text", "")))
        elif method == "Page.loadEventFired":
            self._loaded = True

    def navigate(self, url, limit=COMMAND_LIMIT_S):
        self._loaded = False
        reply = self.send("Page.navigate", {"url": url})
        if reply.get("errorText"):
            raise BrowserError(f"cannot load {url}: {reply['errorText']}")
        deadline = time.monotonic() + limit
        while not self._loaded:
            if time.monotonic() > deadline:
                raise BrowserError(f"{url} did not finish loading")
            self._connection.pump(0.05)

    def evaluate(self, expression, await_promise=False):
        """The expression's value (JSON-like); a thrown exception is raised here."""
        reply = self.send("Runtime.evaluate", {
            "expression": expression,
            "returnByValue": True,
            "awaitPromise": await_promise,
        })
        if "exceptionDetails" in reply:
            details = reply["exceptionDetails"]
            text = details.get("exception", {}).get("description", details.get("text"))
            raise BrowserError(f"{expression!r} threw: {text}")
        return reply.get("result", {}).get("value")

    def wait_for(self, expression, limit=COMMAND_LIMIT_S, step=0.05):
        """Polls expression until it is truthy and returns its value; BrowserError after limit."""
        deadline = time.monotonic() + limit
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError(f"{expression!r} still false after {limit:.0f} s")
            self._connection.pump(step)

    def pump(self, seconds):
        self._connection.pump(seconds)

    def click(self, x, y):
        """A left click at page coordinates, as trusted input: it counts as a user gesture."""
        common = {"x": x, "y": y, "button": "left", "clickCount": 1}
        self.send("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        self.send("Input.dispatchMouseEvent", {"type": "mousePressed", "buttons": 1, **common})
        self.send("Input.dispatchMouseEvent", {"type": "mouseReleased", "buttons": 0, **common})

    def click_element(self, selector):
        """Clicks the middle of the first element matching selector, scrolled into view."""
        box = self.evaluate(f"""(() => {{
            const element = document.querySelector({json.dumps(selector)});
            if (!element) return null;
            element.scrollIntoView({{block: "center"}});
            const r = element.getBoundingClientRect();
            return {{x: r.left + r.width / 2, y: r.top + r.height / 2,
                     visible: r.width > 0 && r.height > 0}};
        }})()""")
        if not box or not box["visible"]:
            raise BrowserError(f"no visible element {selector}")
        self.click(box["x"], box["y"])

    def read_bytes(self, expression):
        """The bytes of the Uint8Array expression evaluates to (base64 on the way)."""
        encoded = self.evaluate(f"""(() => {{
            const bytes = {expression};
            let text = "";
            for (let i = 0; i < bytes.length; i += 32768)
                text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
            return btoa(text);
        }})()""")
        return base64.b64decode(encoded)


class Browser:
    """A headless Chromium of its own, for the length of a with block."""

    def __init__(self, extra_flags=(), replace_flags=False):
        """extra_flags go after CHROMIUM_FLAGS, or instead of them with replace_flags."""
        self._profile = tempfile.mkdtemp(prefix="kvt-chromium-")
        base = [] if replace_flags else CHROMIUM_FLAGS
        flags = base + [f"--user-data-dir={self._profile}", "--remote-debugging-port=0"]
        # The sandbox refuses to start as root; everywhere else it stays on.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        self._command = [find_chromium(), *flags, *extra_flags, "about:blank"]
        self._process = None
        self._connection = None

    def __enter__(self):
        _exit_on_sigterm()
        log = open(os.path.join(self._profile, "chromium.log"), "wb")
        self._process = subprocess.Popen(self._command, stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=log, start_new_session=True,
                                         preexec_fn=_die_with_parent)
        log.close()
        try:
            self._connection = _Connection(self._debugger_url())
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        if self._connection:
            try:
                self._connection.send("Browser.close", limit=10)
            except Exception:
                pass
            self._connection.close()
        if self._process:
            try:
                self._process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
            # The browser's helpers share its process group, which was made for it alone.
            try:
                os.killpg(self._process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self._process.wait()
        shutil.rmtree(self._profile, ignore_errors=True)

    def log_tail(self, lines=30):
        try:
            with open(os.path.join(self._profile, "chromium.log"), errors="replace") as log:
                return "".join(log.readlines()[-lines:])
        except OSError:
            return ""

    def _debugger_url(self):
        # Chromium writes the port it picked and the browser's path into the profile.
        port_file = os.path.join(self._profile, "DevToolsActivePort")
        deadline = time.monotonic() + STARTUP_LIMIT_S
        while time.monotonic() < deadline:
            if self._process.poll() is not None:
                raise BrowserError(f"chromium exited ({self._process.returncode}):\n"
                                   + self.log_tail())
            try:
                with open(port_file) as text:
                    port, path = text.read().split()
                return f"ws://127.0.0.1:{port}{path}"
            except (OSError, ValueError):
                time.sleep(0.05)
        raise BrowserError("chromium did not open its debugging port:\n" + self.log_tail())

    def new_page(self):
        target = self._connection.send("Target.createTarget", {"url": "about:blank"})
        attached = self._connection.send("Target.attachToTarget",
                                         {"targetId": target["targetId"], "flatten": True})
        return Page(self._connection, attached["sessionId"])
