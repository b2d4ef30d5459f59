#!/usr/bin/env bash
# Sets up, builds and starts kestrane on the bundled demo project; its
# "Editor" starts taskel500, built beside it, on the demo's descriptor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target kestrane taskel500
exec build/apps/kestrane/kestrane "$PWD/examples/demo/DEMO.PAR" "$@"
