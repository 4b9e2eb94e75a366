#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR): the targets named, or the program and the tests
# (benchmarks only when named).
#   scripts/build.sh              # the program and the tests
#   scripts/build.sh TarvoPDV     # the program and its program folder only
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
targets=()
for t in "$@"; do
  targets+=(--target "$t")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
