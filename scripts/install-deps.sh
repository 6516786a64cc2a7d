#!/usr/bin/env bash
# Installs what building and testing need, with apt-get, when it is missing. Run as root on
# Debian 12 (bookworm). Pass "native" to skip the Windows cross tools and Wine, "doc" for the
# native tools and gnuplot (only scripts/bench.sh draws plots; no test needs it).
set -euo pipefail
# libdraco-dev and libmeshoptimizer-dev read compressed glTF primitives; assimp-testmodels holds
# sample glTF files that a test reads and writes back where Debian puts them.
want=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev
      libtinyobjloader-dev libxxhash-dev libassimp-dev libpng-dev librsvg2-dev libcairo2-dev pkg-config clang-14
      libdraco-dev libmeshoptimizer-dev assimp-testmodels
      libclang-rt-14-dev slurm-wlm munge parallel python3 python3-jsonschema
      python3-dev pybind11-dev python3-pybind11 python3-numpy python3-setuptools python3-pip)
# Node.js with npm runs the glTF validator. A machine whose Node.js comes from elsewhere (one
# package that brings npm with it) keeps it: Debian's npm would conflict with that package.
command -v npm >/dev/null 2>&1 || want+=(nodejs npm)
case "${1:-all}" in
  native) ;;
  doc) want+=(gnuplot-nox) ;;
  # The suite also renders a picture in headless Chromium and plays everything under Wine.
  *) want+=(mingw-w64 wine64 wine binutils-mingw-w64-x86-64 ninja-build chromium) ;;
esac
missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
# The Khronos glTF validator, which the suite runs on the glTF files it writes (npm, pinned).
if [ ! -d "$(dirname "$0")/../tools/gltf-validator/node_modules/gltf-validator" ]; then
  (cd "$(dirname "$0")/../tools/gltf-validator" && npm install --no-audit --no-fund --silent)
fi
