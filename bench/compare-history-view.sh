#!/bin/sh
# Runs HistoryViewBench and prints the History screen's figures on a history
# of 80,000 commits with merges, against the history model alone measured in
# the same run:
#
#   first rows painted / the model's first page      (goal: at most 1.2)
#   scrolling to the last commit, a page at a time:  every frame and every
#     event in between within 16 ms (slowest, 99th percentile, count over)
#   peak memory of the screen at the last commit /
#     the model's after reading the same history    (goal: at most 1.3)
#
# Builds nothing. The repository is the one bench/compare-history.sh uses
# (generated on the first run of either, kept under $PALLIX_BENCH_CACHE).
# Frame times are wall-clock times on the interface thread: run it on an
# otherwise idle machine (under flock /tmp/pallix-build.lock, say).
#
#   bench/compare-history-view.sh [benchmark options...]
#
# HISTORY_VIEW_BENCH names the binary (default: build/bench/HistoryViewBench
# next to this script's folder). Options given are passed on and win over
# the defaults below. The first rows are measured five times, their
# repetitions interleaved at random; the scrolling pass and the memory three
# times. The figures use the medians, the slowest frame the worst pass.
# Exits 1 when a figure misses its goal or a benchmark fails.
set -eu

. "$(dirname "$0")/compare-common.sh"
binary=$(bench_binary HistoryViewBench HISTORY_VIEW_BENCH)

run_bench "$binary" first 5 --benchmark_filter='^first_rows/' --benchmark_enable_random_interleaving=true "$@"
run_bench "$binary" scroll 3 --benchmark_filter='^scroll/' "$@"
run_bench "$binary" memory 3 --benchmark_filter='^memory/' "$@"

python3 - "$results"/*.json <<'PYTHON'
import sys

import bench_results
from bench_results import figure, load, runs_of

runs = load(sys.argv[1:])
missed = False


def verdict(ok):
    global missed
    missed |= not ok
    return "ok" if ok else "MISSES the goal"


print()
print("History screen on 80,000 commits, against the model alone in the same run (medians)")

# Benchmarks with a fixed iteration count carry it in their names.
view, model = "first_rows/view/iterations:10", "first_rows/model/iterations:10"
top, bottom = bench_results.seconds(runs, view), bench_results.seconds(runs, model)
if top is None or bottom is None:
    failed = bench_results.error_of(runs, view) or bench_results.error_of(runs, model)
    print(f"  first rows: not measured ({failed or 'missing'})")
    missed = True
else:
    ratio = top / bottom
    print(f"  first rows painted / the model's first page: {ratio:.3f}  (goal <= 1.20) {verdict(ratio <= 1.2)}"
          f"   [{top * 1e3:.1f} ms / {bottom * 1e3:.1f} ms]")

scroll = "scroll/view/iterations:1"
passes = [r for r in runs_of(runs, scroll) if r["run_type"] == "iteration" and not r.get("error_occurred")]
if not passes or bench_results.error_of(runs, scroll):
    print(f"  scrolling: not measured ({bench_results.error_of(runs, scroll) or 'missing'})")
    missed = True
else:
    for kind in ("frame", "event"):
        slowest = max(float(r[f"slowest_{kind}_ms"]) for r in passes)
        p99 = figure(runs, scroll, f"p99_{kind}_ms")
        over = sum(int(r[f"{kind}s_over_16ms"]) for r in passes)
        count = sum(int(r[f"{kind}s"]) for r in passes)
        print(f"  {kind}s while scrolling to the last commit ({len(passes)} passes, {count} {kind}s):"
              f" slowest {slowest:.1f} ms, 99th percentile {p99:.1f} ms, {over} over 16 ms"
              f" (goal: none) {verdict(over == 0)}")

memory = "memory/view/iterations:1"
view_peak, model_peak = figure(runs, memory, "view_peak_bytes"), figure(runs, memory, "model_peak_bytes")
if view_peak is None or model_peak is None:
    print(f"  peak memory: not measured ({bench_results.error_of(runs, memory) or 'missing'})")
    missed = True
else:
    ratio = view_peak / model_peak
    print(f"  peak memory of the screen at the last commit / the model's: {ratio:.3f}  (goal <= 1.30)"
          f" {verdict(ratio <= 1.3)}   [{view_peak / 1e6:.0f} MB / {model_peak / 1e6:.0f} MB]")
sys.exit(1 if missed else 0)
PYTHON
