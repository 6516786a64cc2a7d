#!/usr/bin/env bash
# The whole suite: builds the native module, shim and runner, cross-builds orbtools.dll and
# orbhost.exe and the artists' zip (dist/, the release workflow), then runs every unit, scenario
# and artefact test, natively and under Wine (the zip's DLL checked and played too), once more
# against a second declaration of the host interface, and once more natively under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer; last a short run of every
# fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh all
jobs=$(nproc)
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
cmake --workflow --preset release
cmake --preset native-wine >/dev/null
cmake --build --preset native-wine -j "$jobs"
ORB_RELEASE_DIR="$PWD/dist" ctest --preset native-wine -j "$jobs"
# The same suite built against a second declaration of the host interface; every scenario
# document must equal the native build's above.
cmake --preset native-altdecl >/dev/null
cmake --build --preset native-altdecl -j "$jobs"
ctest --preset native-altdecl -j "$jobs"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"
