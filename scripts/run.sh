#!/usr/bin/env bash
# Sets up, builds and starts kestrane on a copy of the bundled demo project
# in build/demo (made when missing; `scripts/run.sh --fresh-demo` makes it
# again), never in examples/demo. Its "Editor" starts taskel500, built
# beside it, on the copy's descriptor. Further arguments go to kestrane.
set -euo pipefail
cd "$(dirname "$0")/.."
fresh=""
if [ "${1:-}" = "--fresh-demo" ]; then
  fresh="--fresh"
  shift
fi
bash scripts/build.sh --target kestrane taskel500
demo="$(bash scripts/demo.sh "$PWD/build/demo" $fresh)"
echo "kestrane on the demo copy in $demo"
exec build/apps/kestrane/kestrane "$demo/DEMO.PAR" "$@"
