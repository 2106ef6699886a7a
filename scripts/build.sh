#!/usr/bin/env bash
# Configures and builds everything (library, pallix-cli, tests, benchmarks) in build/.
# Extra arguments are passed to the build, e.g. `--target pallix-cli`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${PALLIX_BUILD_DIR:-$root/build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" "$@"
