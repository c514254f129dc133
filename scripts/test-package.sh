#!/usr/bin/env bash
# The Debian package the way a user meets it: built with cpack, installed with
# `apt-get install --no-install-recommends` into a clean Debian root made by debootstrap
# (minbase), used by an ordinary user with a fresh home and no session (no display, no runtime
# folder), then on a virtual X server, and purged.
#   test-package.sh [BUILD_DIR]     (default: build/)
# Needs root, debootstrap and the apt archive this machine is configured with. The bare root is
# made once per build folder and kept in BUILD_DIR/package-test/ as a tarball; every run unpacks
# a fresh copy of it. Exit status 0 when every step passed, 1 at the first one that failed, 77
# (skipped) when not run as root.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root_dir/build}" && pwd)
work=$build/package-test
target=$work/root
user=tester

step_start=$(date +%s)
say() { printf 'test-package: %s\n' "$*"; }
fail() {
    printf 'test-package: FAILED: %s\n' "$*" >&2
    exit 1
}
# Each step says how long it took, so that the cost of this test stays visible in CI's log.
done_step() {
    local now
    now=$(date +%s)
    say "$1 ($((now - step_start)) s)"
    step_start=$now
}

if [ "${2:-}" != --in-namespace ]; then
    if [ "$(id -u)" -ne 0 ]; then
        say "skipped: debootstrap and chroot need root"
        exit 77
    fi
    command -v debootstrap >/dev/null || fail "debootstrap is missing (Debian package debootstrap)"
    mkdir -p "$work"
    # Mounts made inside a private mount namespace vanish with it, however the run ends.
    exec unshare --mount --propagation private -- bash "$0" "$build" --in-namespace
fi

# The machine's own archive and release, so that the root is what this machine would install.
mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources \
    2>/dev/null | head -n 1)
if [ -z "$mirror" ]; then
    mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
fi
[ -n "$mirror" ] || fail "no apt archive configured in /etc/apt (sources.list or *.sources)"
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || fail "no release code name in /etc/os-release"

# The package, from the build as it is now.
rm -f "$build"/kvt_*_amd64.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || {
    tail -n 20 "$work/cpack.log" >&2
    fail "cpack could not build the package"
}
deb=$(ls "$build"/kvt_*_amd64.deb)
done_step "built $(basename "$deb")"

base=$work/$suite-minbase.tar
if [ ! -s "$base" ]; then
    rm -rf "$work/base"
    if ! debootstrap --variant=minbase "$suite" "$work/base" "$mirror" >"$work/debootstrap.log" 2>&1; then
        tail -n 20 "$work/debootstrap.log" >&2
        rm -rf "$work/base"
        fail "debootstrap of $suite from $mirror failed (is the archive reachable?); log: $work/debootstrap.log"
    fi
    tar -C "$work/base" -cf "$base.part" . && mv "$base.part" "$base"
    rm -rf "$work/base"
    done_step "made a clean $suite root (debootstrap --variant=minbase from $mirror)"
fi
rm -rf "$target"
mkdir -p "$target"
tar -C "$target" -xf "$base"
mount -t proc proc "$target/proc"
cp -L /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true
done_step "unpacked a fresh root"

# As root in the root; output into a log that is shown when the command fails.
in_root() {
    local log=$work/last.log
    if ! chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive \
        LANG=C.UTF-8 "$@" >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        fail "in the root: $*"
    fi
}
isolation=()
# As the ordinary user, in a fresh home, with no display, no session bus and no runtime folder.
# Standard output and error land in $work/out and $work/err; the status is returned.
as_user() {
    set +e
    "${isolation[@]}" chroot --userspec="$user:$user" "$target" env -i HOME="/home/$user" PATH=/usr/bin:/bin \
        LANG=C.UTF-8 bash -c "cd && $1" >"$work/out" 2>"$work/err" </dev/null
    local status=$?
    set -e
    return $status
}
expect_user() {
    local wanted=$1 command=$2 status=0
    as_user "$command" || status=$?
    if [ "$status" -ne "$wanted" ]; then
        cat "$work/out" "$work/err" >&2
        fail "'$command' as $user: exit status $status, not $wanted"
    fi
    if grep -q XDG_RUNTIME_DIR "$work/err"; then
        cat "$work/err" >&2
        fail "'$command' as $user printed the runtime folder note on standard error"
    fi
}
out_has() { grep -qF -- "$1" "$work/out" || fail "standard output lacks '$1': $(head -c 600 "$work/out")"; }
err_has() { grep -qF -- "$1" "$work/err" || fail "standard error lacks '$1': $(head -c 600 "$work/err")"; }

in_root apt-get update
cp "$deb" "$target/tmp/"
in_root apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")"
in_root useradd --create-home "$user"
chroot "$target" dpkg-query -L kvt >"$work/files"
done_step "installed with --no-install-recommends ($(grep -c . "$work/files") paths)"

expect_user 0 'kvt --version'
out_has "kvt "
expect_user 0 'kvt --screenshot shot.png --at 40 --size 640x360 && head -c 4 shot.png | grep -q PNG'
expect_user 0 'kvt --capture frames --fps 10 --from 40 --to 41 --size 320x180 && ls frames'
[ "$(grep -c '^frame_.*\.png$' "$work/out")" -eq 10 ] || fail "the capture left $(cat "$work/out")"
expect_user 0 'kvt --exec help'
out_has "timeline"
[ -n "$(ls "$target/usr/libexec/kvt")" ] || fail "no tools in /usr/libexec/kvt"
for tool in "$target"/usr/libexec/kvt/*; do
    name=$(basename "$tool")
    expect_user 0 "/usr/libexec/kvt/$name --help"
    out_has "usage: $name"
    expect_user 0 "/usr/libexec/kvt/$name --version"
    expect_user 2 "/usr/libexec/kvt/$name --no-such-option"
    err_has "Try '$name --help'."
done
# The launcher of a service or a `su -` shell: one line saying why, and nothing else.
expect_user 1 'kvt'
err_has "no display is available"
[ "$(grep -c . "$work/err")" -eq 1 ] || fail "the launcher without a display said: $(cat "$work/err")"
done_step "version, screenshot, capture to a folder, --exec help, every tool's --help and --version"

# Without libEGL: the reason, the package to install, status 1, and no hang (the time is
# reported, not judged: a loaded machine must not fail this).
in_root dpkg --remove --force-depends libegl1
started=$(date +%s%N)
expect_user 1 'timeout 60 kvt --screenshot shot.png --at 40 --size 640x360'
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
err_has "cannot load libEGL.so.1 (Debian package libegl1)"
expect_user 0 'iconv -f UTF-16 -t UTF-8 .local/state/kvt/demo.log'
out_has "cannot load libEGL.so.1 (Debian package libegl1)"
in_root apt-get install -y --no-install-recommends libegl1
# A window needs GL as well; the run looks for it before it looks for a display.
in_root dpkg --remove --force-depends libgl1
expect_user 1 'timeout 60 kvt --no-launcher --mute'
err_has "cannot load libGL.so.1 (Debian package libgl1)"
expect_user 0 'kvt --screenshot shot.png --at 40 --size 640x360'
in_root apt-get install -y --no-install-recommends libgl1
done_step "without libegl1: exit 1 in $elapsed_ms ms with the package named, on standard error and in the log; without libgl1 a window likewise, a screenshot still works"

# A window, on a virtual X server: the server is the test's, not the package's, and comes after
# the steps above so that what it pulls in cannot hide a missing dependency.
in_root apt-get install -y --no-install-recommends xvfb
# The program on a virtual X server of its own for a few seconds, then SIGTERM, the way a
# desktop ends it: it must still be running before the signal and end within 30 s of it. The
# server picks a free display itself (-displayfd); its log is shown when something fails.
cat >"$target/usr/local/bin/run-on-display" <<'SCRIPT'
#!/bin/sh
log=$HOME/xvfb.log
# One try: 0 the program ran and ended on SIGTERM, 1 it failed, 2 the server turned it away (it
# ended at once, finding no display), which a loaded machine has been seen to do once in a while.
try() {
    rm -f "$HOME/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$HOME/display" >"$log" 2>&1 &
    server=$!
    for i in $(seq 300); do [ -s "$HOME/display" ] && break; sleep 0.1; done
    [ -s "$HOME/display" ] || { echo "the virtual X server did not start:"; cat "$log"; return 1; }
    DISPLAY=:$(tr -d '[:space:]' <"$HOME/display") "$@" 2>"$HOME/program.err" &
    pid=$!
    sleep 4
    status=0
    if ! kill -0 $pid 2>/dev/null; then
        status=1
        grep -q "no display is available" "$HOME/program.err" && status=2
        echo "ended before its time"; cat "$log"
    else
        kill -TERM $pid
        for i in $(seq 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
        if kill -0 $pid 2>/dev/null; then
            echo "still running 30 s after SIGTERM"; kill -KILL $pid; status=1
        fi
    fi
    kill $server
    wait $server 2>/dev/null
    return $status
}
try "$@"
status=$?
if [ $status = 2 ]; then
    echo "the virtual X server turned the program away; once more on a new server"
    try "$@"
    status=$?
fi
cat "$HOME/program.err" >&2
[ $status = 0 ]
SCRIPT
chmod 755 "$target/usr/local/bin/run-on-display"
# A network namespace of their own: X servers of the machine's other tests listen on abstract
# sockets that a chroot does not hide.
isolation=(unshare --net)
for program in 'kvt' 'kvt --no-launcher --windowed --size 640x360 --mute'; do
    expect_user 0 "PATH=/usr/local/bin:\$PATH; run-on-display $program"
    [ ! -s "$work/err" ] || fail "'$program' on a display said: $(head -c 600 "$work/err")"
done
isolation=()
done_step "the launcher and a window opened on a virtual X server and ended on SIGTERM"

in_root apt-get purge -y kvt
left=()
while IFS= read -r path; do
    if [ -e "$target$path" ] && [ ! -d "$target$path" ]; then
        left+=("$path")
    fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "the purge left: ${left[*]}"
ours=$(find "$target/usr" -name '*kvt*' -printf '/%P\n')
[ -z "$ours" ] || fail "the purge left in /usr: $ours"
done_step "purged: no file of the package is left"

umount "$target/proc"
rm -rf "$target"
say "passed"
