#!/bin/sh
# Runs a test program on a virtual X server of its own. The server picks a free display number
# itself (-displayfd), so tests that run side by side never race for one, as xvfb-run -a can.
#   with-display.sh PROGRAM [ARGUMENTS...]
set -u
folder=$(mktemp -d "${TMPDIR:-/tmp}/kvt-display.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$folder/display" >"$folder/log" 2>&1 &
server=$!
stop() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$folder"
}
for _ in $(seq 1 200); do
    [ -s "$folder/display" ] && break
    if ! kill -0 "$server" 2>/dev/null; then
        break
    fi
    sleep 0.05
done
if [ ! -s "$folder/display" ]; then
    echo "with-display.sh: the virtual X server did not start:" >&2
    cat "$folder/log" >&2
    stop
    exit 1
fi
DISPLAY=:$(tr -d '[:space:]' <"$folder/display")
export DISPLAY
"$@"
status=$?
stop
exit $status
