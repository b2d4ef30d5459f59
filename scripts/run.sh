#!/usr/bin/env bash
# Sets up, builds and starts kestrane on the bundled demo project.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target kestrane
exec build/apps/kestrane/kestrane "$PWD/examples/demo/DEMO.PAR" "$@"
