#!/usr/bin/env bash
# Makes the copy of the bundled demo project that a run of the program
# works in: scripts/demo.sh FOLDER [--fresh]. The copy holds the project's
# own files from examples/demo (descriptor, parameter file, survey database
# and survey files). It is made when FOLDER holds no DEMO.PAR, made again
# from scratch with --fresh, and otherwise left as the last run left it.
# examples/demo itself is only read. Prints the folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -lt 1 ]; then
  echo "usage: scripts/demo.sh FOLDER [--fresh]" >&2
  exit 2
fi
dest="$1"
fresh="${2:-}"
demo="$root/examples/demo"
if [ "$(cd "$(dirname "$dest")" 2>/dev/null && pwd)/$(basename "$dest")" = "$demo" ]; then
  echo "scripts/demo.sh: the copy cannot be examples/demo itself" >&2
  exit 2
fi
# Only a folder that is a demo copy is cleared.
if [ "$fresh" = "--fresh" ] && [ -f "$dest/DEMO.PAR" ]; then
  rm -rf "$dest"
fi
if [ ! -f "$dest/DEMO.PAR" ]; then
  mkdir -p "$dest"
  cp "$demo/DEMO.DSC" "$demo/DEMO.PAR" "$demo/DEMO.SDB" "$demo"/L*.asc "$dest/"
fi
echo "$dest"
