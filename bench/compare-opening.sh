#!/bin/sh
# Runs OpeningBench and prints what opening a repository costs over the
# slowest git call it makes, both measured in the same run (goal: at most
# 1.2; the calls run side by side, so 1.0 would be free).
#
# Builds nothing. The program generates its repository in a temporary folder.
#
#   bench/compare-opening.sh [benchmark options...]
#
# OPENING_BENCH names the binary (default: build/bench/OpeningBench next to
# this script's folder). Options given are passed on and win over the
# defaults. Each benchmark runs five times and the ratio uses the medians.
# Exits 1 when the ratio misses its goal or a benchmark fails.
set -eu

. "$(dirname "$0")/compare-common.sh"
binary=$(bench_binary OpeningBench OPENING_BENCH)

run_bench "$binary" opening 5 "$@"

python3 - "$results"/*.json <<'PYTHON'
import sys

import bench_results
from bench_results import load

runs = load(sys.argv[1:])
calls = sorted({r["run_name"].split("/")[2] for r in runs if r["run_name"].startswith("open/git/")})
times = {call: bench_results.seconds(runs, f"open/git/{call}") for call in calls}
opening = bench_results.seconds(runs, "open/facade")
if opening is None or not times or None in times.values():
    print("  opening: not measured", bench_results.error_of(runs, "open/facade") or "")
    sys.exit(1)
slowest = max(times, key=times.get)
ratio = opening / times[slowest]
print()
print("Opening a repository against the git calls it makes (medians)")
for call in calls:
    print(f"  git {call:15} {times[call] * 1e3:6.2f} ms")
verdict = "ok" if ratio <= 1.2 else "MISSES the goal"
print(f"  opening / slowest call ({slowest}): {ratio:.2f}  (goal <= 1.20) {verdict}   [{opening * 1e3:.2f} ms]")
sys.exit(0 if ratio <= 1.2 else 1)
PYTHON
