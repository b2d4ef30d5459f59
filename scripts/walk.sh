#!/usr/bin/env bash
# Walks through the demo project as a user would, on a virtual display of its
# own with a window manager: starts kestrane on a fresh copy of the demo in
# the build folder, clicks through the windows with xdotool and writes
# numbered screenshots into a folder (default build/walk), with a CDI
# section printed to cdi.pdf (its pages as pictures, its text in cdi.txt),
# and names the folder at the end. Not part of the test command: it is how a developer looks at the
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
answer_messages() {   # a message a run left is answered with its default button
    for id in $(xdotool search --onlyvisible --name '^(Error|Warning|Note|Message|Information|Question)$' 2>/dev/null); do
        xdotool windowactivate --sync "$id" key Return || true
        sleep 0.5
    done
}
dialog() {   # dialog: the newest shown window other than the task window and the Parameters Display
    xdotool search --onlyvisible --name '.' 2>/dev/null | while read -r id; do
        case "$(xdotool getwindowname "$id" 2>/dev/null)" in
            Kestrane | "Parameters Display") ;;
            *) echo "$id" ;;
        esac
    done | tail -1
}
save_as() {   # save_as PATH: types the name into the file dialog in front and saves
    local id=""
    for _ in $(seq 50); do
        id=$(dialog)
        [ -n "$id" ] && break
        sleep 0.2
    done
    [ -n "$id" ] || { echo "walk: no file dialog for $1" >&2; shot "missing"; exit 1; }
    xdotool windowactivate --sync "$id"
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key Return
    sleep 1
}
# The windows inside the task window are not the window system's: they are
# reached through the task window's menus, by their mnemonics. "Windows"
# lists them, the main window first and the newest last; "File" of the
# window in front closes or prints it.
menu() { xdotool windowactivate --sync "$task"; xdotool key "alt+$1"; sleep 0.6; }
front_newest() {   # the newest window in front; false when only the main window is left
    menu w
    xdotool key Up
    sleep 0.4
    # The highlighted entry on the main window's row: nothing else is open.
    local row
    row=$(import -window root -crop 1x1+200+143 -depth 8 txt:- | tail -1)
    if [[ "$row" =~ \(([0-9]+),([0-9]+),([0-9]+) ]] && ((BASH_REMATCH[3] > 150 && BASH_REMATCH[1] < 120)); then
        xdotool key Escape
        return 1
    fi
    xdotool key Return
    sleep 0.6
}
close_windows() {   # closes every window but the main window
    for _ in $(seq 12); do
        front_newest || return 0
        menu f
        xdotool key c
        sleep 1.5
        # The last result window of a CDI asks where each line's text export
        # goes: the proposed names are taken (and a file there replaced).
        for _ in $(seq 12); do
            local d
            d=$(dialog)
            [ -n "$d" ] && [[ "$(xdotool getwindowname "$d")" =~ ASCII|[Ss]ave|Question ]] || break
            xdotool windowactivate --sync "$d" key Return
            sleep 1
        done
        answer_messages
    done
}
print_pdf() {   # print_pdf NAME: File > Print of the window in front into NAME.pdf, its pages as pictures
    menu f
    xdotool key p                            # Print...
    save_as "$out/$1.pdf"
    sleep 3
    if [ -s "$out/$1.pdf" ]; then
        n=$((n + 1))
        pdftoppm -r 60 -png "$out/$1.pdf" "$out/$(printf '%02d' "$n")-$1-page"
        pdftotext -layout "$out/$1.pdf" "$out/$1.txt"
    else
        echo "walk: the print wrote no $1.pdf" >&2
    fi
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
close_windows
shot conversion-closed                       # the node unmarked: the process ended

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
answer_messages
close_windows

# The deconvolution with its display: its survey map asks for the lines
# (Lines, "-> Select All ->", Done), Exec runs them, and the monitor stays
# open at the end.
xdotool windowactivate --sync "$task"
click "$task" 282 163 2
dialog=$(window '^Deconvolution$')
shot deconvolution-parameters
click "$dialog" 580 384                      # OK
click "$task" 561 318                        # Execute
settle=3 shot deconvolution-map
xdotool mousemove 559 206 click 1            # Lines
sleep 1
lines=$(window '^Select/Deselect Survey Lines$')
xdotool mousemove 205 170 click 1            # -> Select All ->
sleep 0.5
shot deconvolution-lines
xdotool mousemove 205 273 click 1            # Done
sleep 0.5
xdotool mousemove 559 235 click 1            # Exec
settle=12 shot deconvolution-run
answer_messages
close_windows
shot deconvolution-closed

# CDI with its result windows.
xdotool windowactivate --sync "$task"
click "$task" 400 90 2
dialog=$(window '^CDI$')
shot cdi-parameters
click "$dialog" 580 384                      # OK
click "$task" 561 318                        # Execute
settle=12 shot cdi-run
answer_messages

# The newest result window printed (no printer here: into a PDF), then its
# print preview.
front_newest
print_pdf cdi
front_newest
menu f
xdotool key v                                # PrintPreview
settle=3 shot cdi-print-preview
xdotool mousemove 180 940 click 1            # its Quit
sleep 1
close_windows                                # the last one asks for the text exports
shot cdi-closed

# The Editor button starts taskel500 on the project's descriptor; the
# command line it was given goes into editor.txt. Then its Rx Waveform and
# Data Format cards.
xdotool windowactivate --sync "$task"
click "$task" 45 161 2
window '^System Description$' >/dev/null
editor=$(pgrep -P "$program" -x taskel500 | head -1 || true)
[ -z "$editor" ] || tr '\0' ' ' <"/proc/$editor/cmdline" >"$out/editor.txt"
settle=4 shot editor
xdotool mousemove 578 409 click 1
shot editor-rx-waveform
xdotool mousemove 377 387 click 1
settle=2 shot editor-data-format
[ -z "$editor" ] || kill "$editor" 2>/dev/null || true

echo "walk: screenshots in $out"
ls "$out"
