#!/usr/bin/env bash
# Runs a command on a display of its own: starts Xvfb on the first free
# display number, runs the command there with Qt's xcb platform, and stops
# the server at the end (its socket and lock file go with it).
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 command [args...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "$0: Xvfb is not installed (scripts/setup.sh installs it)" >&2; exit 2; }

fifo_dir=$(mktemp -d)
trap 'rm -rf "$fifo_dir"' EXIT
mkfifo "$fifo_dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -nolisten unix-abstract 3>"$fifo_dir/display" >"$fifo_dir/log" 2>&1 &
server=$!
if ! read -r -t 20 number <"$fifo_dir/display"; then
    echo "$0: Xvfb did not start:" >&2
    cat "$fifo_dir/log" >&2
    kill "$server" 2>/dev/null
    exit 2
fi
stop() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
}
trap 'stop; rm -rf "$fifo_dir"' EXIT
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
