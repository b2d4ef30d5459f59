#!/usr/bin/env bash
# Configures and builds Kestrane in ./build (release, NDEBUG).
# Extra arguments are passed to the build tool (for example a target name).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Relative paths in the compiler cache, so a clone in another folder hits it.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build "$@"
