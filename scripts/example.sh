#!/usr/bin/env bash
# The main job on the bundled examples: builds the module and the runner natively, then plays
# every example scenario and prints what each command did.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" >/dev/null
for scenario in examples/*.json; do
  echo "== ${scenario}"
  build/native/orbhost scenario "$scenario" --summary
done
