#!/usr/bin/env bash
# The main job on the bundled example: builds the module and the runner natively, then takes the
# project's own symmetric model with a seam through the commands and the tool, writes the result
# meshes and pictures to out/ (or the folder given) and prints what changed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh native
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" >/dev/null
build/native/orbhost example "${1:-out}"
