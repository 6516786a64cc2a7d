#!/usr/bin/env bash
# Regenerates docs/performance.md's figures and docs/performance.png from one full benchmark
# run: builds the native preset, runs orbbench at every size (three repetitions, the least of
# them), checks the goals with orbbenchcheck, writes the table into the document between its
# markers and draws time against size for every benchmark with gnuplot. Takes a good while (the
# whole runs and fresh collections at 10^7 quads are most of it); run it on an otherwise idle
# machine. Extra arguments go to orbbench (for example --orb_max_quads=100000 for a shorter run,
# --orb_max_scale_quads=0 to leave out 10^7 quads). The whole runs at 10^7 quads write their
# grid files (about 1.4 GB, and as much again for the outputs) into the temporary folder: with
# less than 6 GB free there, and no --orb_max_scale_quads given, the run stops at 3 x 10^6. The
# Windows build's goals under Wine come from scripts/wine-ratio.sh, run here too, and the Python
# package's cost over the runner's from bench/python_bench.py on the grids of 10^5 and 10^6
# quads (those orbbench reaches).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh doc
cmake --preset native >/dev/null
cmake --build --preset native -j "$(nproc)" --target orbbench orbbenchcheck orbbenchgrid orbhost orbtools_package >/dev/null
out=build/native/bench/full
mkdir -p "$out"
scale=()
case " $* " in
  *" --orb_max_scale_quads="*) ;;
  *)
    temp=$(dirname "$(mktemp -u)") # where orbbench writes its files
    free_kb=$(df -Pk "$temp" | awk 'NR == 2 { print $4 }')
    if [ "$free_kb" -lt $((6 * 1024 * 1024)) ]; then
      echo "bench.sh: less than 6 GB free in $temp: no runs at 10^7 quads" >&2
      scale=(--orb_max_scale_quads=3000000)
    fi
    ;;
esac
build/native/bench/orbbench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$out/run.json" --benchmark_out_format=json "${scale[@]}" "$@" >"$out/run.txt"
bash scripts/wine-ratio.sh >"$out/wine-ratio.txt"
max_quads=1000000
for arg in "$@"; do
  case "$arg" in --orb_max_quads=*) max_quads="${arg#--orb_max_quads=}" ;; esac
done
python_quads=()
for quads in 100000 1000000; do
  if [ "$quads" -le "$max_quads" ]; then python_quads+=("--quads=$quads"); fi
done
[ "${#python_quads[@]}" -gt 0 ] || python_quads=("--quads=$max_quads")
PYTHONPATH=build/native/python PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 bench/python_bench.py \
  --grid=build/native/bench/orbbenchgrid "${python_quads[@]}" --out="$out/python.json" >/dev/null
status=0
build/native/bench/orbbenchcheck "$out/run.json" --table="$out/table.md" --data="$out/plot" \
  --dll-native=build/wine-ratio/native.json --dll-wine=build/wine-ratio/wine.json \
  --dll-whole=build/wine-ratio/whole.json --python="$out/python.json" || status=$?
if [ "$status" -ge 2 ]; then
  echo "orbbenchcheck could not read the run (exit $status)" >&2
  exit "$status"
fi
# The table replaces what stands between the markers of docs/performance.md.
awk -v table="$out/table.md" '
  /<!-- figures begin -->/ { print; while ((getline line < table) > 0) print line; skip = 1; next }
  /<!-- figures end -->/ { skip = 0 }
  !skip { print }' docs/performance.md >"$out/performance.md"
mv "$out/performance.md" docs/performance.md
gnuplot -e "data='$out/plot'; output='docs/performance.png'" scripts/performance.gp
echo "docs/performance.md and docs/performance.png regenerated from $out/run.json"
