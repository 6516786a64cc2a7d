#!/usr/bin/env bash
# The Windows build's speed under Wine against the native build's, on this machine: builds
# orbdllbench and the module in the native and the windows presets, times every command at 10^6
# points (the least of five repetitions of the activation alone) once natively and once as
# orbdllbench.exe with orbtools.dll under Wine, and prints each command's Wine/native ratio with
# its goal (<= 1.3) met or missed, and beside them the host's own loops (the simulator alone).
# Takes a few minutes. Arguments go to both orbdllbench runs (for example --points 100000 or
# --repetitions 3). The two documents stay in build/wine-ratio/ (scripts/bench.sh reads them).
# Exit 0 whether the goals are met or not; 2 when a run is missing a figure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh all
jobs="${ORB_JOBS:-$(nproc)}"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs" --target orbdllbench orbtools orbbenchcheck >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target orbdllbench orbtools >/dev/null
out=build/wine-ratio
mkdir -p "$out"
build/native/orbdllbench --out "$out/native.json" "$@"
# A Wine prefix of its own in the build tree, so that nothing is written to the user's.
WINEPREFIX="$PWD/$out/wineprefix" WINEDEBUG=-all wine build/windows/orbdllbench.exe \
  --out "$out/wine.json" "$@" 2> >(grep -v -e '^wine: ' -e 'rundll32' >&2)
build/native/bench/orbbenchcheck --dll-native="$out/native.json" --dll-wine="$out/wine.json"
