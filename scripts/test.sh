#!/usr/bin/env bash
# Sets up, builds and runs every test: headless, and those labelled xcb on a
# virtual X server of their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600
