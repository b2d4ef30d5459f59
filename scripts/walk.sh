#!/usr/bin/env bash
# Walks through the demo project as a user would, on a virtual display of its
# own with a window manager: starts kestrane on a fresh copy of the demo in
# the build folder, clicks through the windows with xdotool and writes
# numbered screenshots into a folder (default build/walk), which it names at
# the end. Not part of the test command: it is how a developer looks at the
# program before landing window work.
#   scripts/walk.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

if [ "${1:-}" != "--inside" ]; then
    bash scripts/setup.sh
    # The walk's own tools: input, screenshots, a window manager, PDF text.
    tools=(xdotool imagemagick openbox x11-utils poppler-utils)
    missing=()
    for p in "${tools[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        SUDO=""
        [ "$(id -u)" -eq 0 ] || SUDO="sudo"
        $SUDO apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
    bash scripts/build.sh --target kestrane taskel500
    out=$(realpath -m "${1:-build/walk}")
    rm -rf "$out"
    mkdir -p "$out"
    # Never the tracked demo: a fresh copy beside the screenshots.
    cp -r examples/demo "$out/demo"
    exec bash scripts/with_xvfb.sh bash "$root/scripts/walk.sh" --inside "$out"
fi

out=$2
cd "$out"
openbox >"$out/openbox.log" 2>&1 &
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done

"$root/build/apps/kestrane/kestrane" "$out/demo/DEMO.PAR" >"$out/kestrane.log" 2>&1 &
program=$!
trap 'kill $program 2>/dev/null || true' EXIT

n=0
shot() {   # shot NAME: the whole screen as NN-NAME.png
    sleep "${settle:-1}"
    n=$((n + 1))
    import -window root "$out/$(printf '%02d' "$n")-$1.png"
}
window() {   # window TITLE-REGEX: the shown window of that title (waits for it)
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "walk: no window \"$1\"" >&2; shot "missing"; exit 1; }
    echo "$id"
}
click() {   # click WINDOW X Y [COUNT]: in the window's client co-ordinates
    xdotool mousemove --window "$1" "$2" "$3" click --repeat "${4:-1}" --delay 80 1
    sleep 0.5
}

task=$(window '^Kestrane$')
shot start                                   # the Parameters Display in front
xdotool windowactivate --sync "$task"
shot main-window

# ASCII->Bin: its parameters (Display Options in front), OK, Execute.
click "$task" 137 91 2
dialog=$(window '^ASCII->Binary Conversion$')
shot conversion-parameters
click "$dialog" 185 75                       # the "Display Options" plane
shot conversion-display-options
click "$dialog" 580 384                      # OK
click "$task" 561 318                        # Execute
files=$(window '^ASCII File Conversion$')
shot conversion-files
click "$files" 239 176                       # -> AddAll ->
click "$files" 516 121                       # Convert
settle=6 shot conversion-run                 # the converter's windows in front
click "$task" 572 97                         # their "Close" buttons
click "$task" 572 97

# View > SurveyInfo.
xdotool windowactivate --sync "$task"
click "$task" 56 8                           # the "View" menu
xdotool key Down Return
shot survey-info
click "$task" 738 56                         # its close box

# The wave basis: its parameters, OK, Execute.
click "$task" 137 225 2
dialog=$(window '^Wave Basis$')
shot basis-parameters
click "$dialog" 580 384                      # OK
click "$task" 561 318                        # Execute
settle=8 shot basis-run
# A message the run left (the conversion's document still open) is answered.
for id in $(xdotool search --onlyvisible --name '^(Error|Warning|Note|Message)$' 2>/dev/null); do
    xdotool windowactivate --sync "$id" key Return || true
done

# The deconvolution with its display.
xdotool windowactivate --sync "$task"
click "$task" 282 163 2
dialog=$(window '^Deconvolution$')
shot deconvolution-parameters
click "$dialog" 580 384                      # OK
click "$task" 561 318                        # Execute
settle=8 shot deconvolution-run

# CDI with its result windows.
xdotool windowactivate --sync "$task"
click "$task" 400 90 2
dialog=$(window '^CDI$')
shot cdi-parameters
click "$dialog" 580 384                      # OK
click "$task" 561 318                        # Execute
settle=10 shot cdi-run

# The Editor button starts taskel500 on the project's descriptor.
xdotool windowactivate --sync "$task"
click "$task" 45 161 2
settle=4 shot editor

echo "walk: screenshots in $out"
ls "$out"
