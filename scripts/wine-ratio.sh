#!/usr/bin/env bash
# The Windows build's speed under Wine against the native build's, on this machine: builds
# orbdllbench, orbhost and the module in the native and the windows presets, then
#  - times every command at 10^6 points (the least of five repetitions of the activation alone)
#    once natively and once as orbdllbench.exe with orbtools.dll under Wine. The native run has
#    glibc hand large blocks to the system as the Windows heap does (every block above 512 KB
#    mapped on its own and unmapped at free, freed memory above 512 KB trimmed), so that both
#    builds' first touches of fresh pages are alike and the ratio is the module's and the
#    platform's, not two heap policies';
#  - times a whole `orbhost run UV_SetAlign --points all -o OUT` on the grid of as many quads as
#    points, as LWO2 and as OBJ, natively and as orbhost.exe under Wine, Wine's start-up
#    included (the least of three runs of each);
# and prints with orbbenchcheck each Wine/native ratio with its goal met or missed, UV_GetAngle's
# clipboard round trip under Wine against its limit, and beside them the host's own loops.
# Takes a few minutes. Arguments go to both orbdllbench runs (for example --points 100000 or
# --repetitions 3); --points also sizes the grid of the whole runs. The documents stay in
# build/wine-ratio/ (scripts/bench.sh reads them). Exit 0 whether the goals are met or not; 2
# when a run is missing a figure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh all
jobs="${ORB_JOBS:-$(nproc)}"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs" --target orbdllbench orbhost orbtools orbbenchcheck orbbenchgrid >/dev/null
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" --target orbdllbench orbhost orbtools >/dev/null
out=build/wine-ratio
mkdir -p "$out"
export WINEPREFIX="$PWD/$out/wineprefix" WINEDEBUG=-all
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=524288:glibc.malloc.trim_threshold=524288 \
  build/native/orbdllbench --out "$out/native.json" "$@"
# A Wine prefix of its own in the build tree, so that nothing is written to the user's.
wine build/windows/orbdllbench.exe --out "$out/wine.json" "$@" 2> >(grep -v -e '^wine: ' -e 'rundll32' >&2)

quads=1000000
previous=""
for arg in "$@"; do
  case "$arg" in --points=*) quads="${arg#--points=}" ;; esac
  [ "$previous" = "--points" ] && quads="$arg"
  previous="$arg"
done
# The least wall time of three runs of a command, in milliseconds.
least_ms() {
  local best="" start end ms
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "wine-ratio.sh: failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    ms=$(((end - start) / 1000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  printf '%d.%03d' $((best / 1000)) $((best % 1000))
}
figures=""
for format in lwo obj; do
  grid="$out/grid.$format"
  build/native/bench/orbbenchgrid "$quads" "$grid"
  native=$(least_ms build/native/orbhost run UV_SetAlign --mesh "$grid" --points all -o "$out/out-native.$format")
  # Relative names: the Windows program finds them under the current folder as natively.
  windows=$(least_ms wine build/windows/orbhost.exe run UV_SetAlign --mesh "$grid" --points all \
    -o "$out/out-wine.$format")
  figures="$figures${figures:+, }\"native/$format\": $native, \"wine/$format\": $windows"
  rm -f "$grid" "$out/out-native.$format" "$out/out-wine.$format"
done
echo "{\"quads\": $quads, \"figures\": {$figures}}" >"$out/whole.json"
build/native/bench/orbbenchcheck --dll-native="$out/native.json" --dll-wine="$out/wine.json" \
  --dll-whole="$out/whole.json"
