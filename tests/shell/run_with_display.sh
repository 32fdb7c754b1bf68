#!/usr/bin/env bash
# Runs a program under its own Xvfb display and its own D-Bus session, with private XDG
# folders, and stops the display afterwards, also on failure:
#   run_with_display.sh [--window-manager] PROGRAM [ARGS...]
# With --window-manager, openbox manages the display's windows (window actions need one).
set -euo pipefail

window_manager=false
if [[ ${1-} == --window-manager ]]; then
    window_manager=true
    shift
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vrel-shell-test.XXXXXX")
xvfb_pid=
wm_pid=
# Whether a process started under the private folders still runs: WebKit's helper processes end
# by themselves once the program that started them has gone, a moment after it, and may still
# write in the folders (their shader cache) until then.
helpers_left() {
    local environ
    for environ in /proc/[0-9]*/environ; do
        if grep -qzxF "XDG_CACHE_HOME=$work/cache" "$environ" 2>/dev/null; then
            return 0
        fi
    done
    return 1
}
cleanup() {
    if [[ -n $wm_pid ]]; then
        kill "$wm_pid" 2>/dev/null || true
        wait "$wm_pid" 2>/dev/null || true
    fi
    # The folders go once nothing writes in them any more; a helper that outlives its program by
    # half a minute is left to the system, and the removal says so.
    local deadline=$((SECONDS + 30))
    while helpers_left && ((SECONDS < deadline)); do
        sleep 0.1
    done
    if [[ -n $xvfb_pid ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number and writes it to the pipe; no fixed numbers, no clashes.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
read -r -t 30 -u "$display_fd" display || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
exec {display_fd}<&-

mkdir -m 0700 "$work/runtime" "$work/config" "$work/data" "$work/cache" "$work/tmp"
export DISPLAY=":$display" XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" \
    XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" TMPDIR="$work/tmp"
# No accessibility bus: nothing here needs it, and it would outlive the session.
export NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY
if $window_manager; then
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    # The manager announces itself on the root window once it manages it; a busy machine may
    # take a while, and a manager that never does is a failure of the run, not of the test.
    managed=false
    for _ in $(seq 600); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            managed=true
            break
        fi
        sleep 0.1
    done
    if ! $managed; then
        # Say what each side saw: the manager's log, whether the display still runs, and its log.
        echo "openbox did not take the display :$display"
        cat "$work/openbox.log"
        kill -0 "$xvfb_pid" 2>/dev/null && echo "Xvfb still runs" || echo "Xvfb has ended"
        cat "$work/xvfb.log"
        exit 1
    fi
fi
dbus-run-session -- "$@"
