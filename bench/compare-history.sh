#!/bin/sh
# Runs HistoryBench and prints, for a history of 80,000 commits with merges,
# the history screen's figures against git's own log measured in the same run:
#
#   first page with graph / git log -100          (goal: at most 1.2)
#   all pages with graph / one git log walk       (goal: at most 1.1)
#   graph layout of the whole history / the walk  (goal: at most 0.05)
#   peak memory of the whole history with bodies  (goal: at most 150 MB)
#
# Builds nothing. The repository is generated on the first run (about a
# minute) and kept under $PALLIX_BENCH_CACHE (default /tmp/pallix-bench-cache).
#
#   bench/compare-history.sh [benchmark options...]
#
# HISTORY_BENCH names the binary (default: build/bench/HistoryBench next to
# this script's folder). Options given are passed on and win over the
# defaults below. The timed benchmarks run five times each, their repetitions
# interleaved at random, and the ratios use the medians.
# Exits 1 when a figure misses its goal or a benchmark fails.
set -eu

. "$(dirname "$0")/compare-common.sh"
binary=$(bench_binary HistoryBench HISTORY_BENCH)

run_bench "$binary" timed 5 --benchmark_filter='^(first_page|all_pages|graph)/' \
    --benchmark_enable_random_interleaving=true "$@"
run_bench "$binary" memory 1 --benchmark_filter='^memory/' "$@"

python3 - "$results"/*.json <<'PYTHON'
import sys

import bench_results
from bench_results import figure, load

runs = load(sys.argv[1:])
missed = False


def report(label, numerator, denominator, goal):
    global missed
    top, bottom = bench_results.seconds(runs, numerator), bench_results.seconds(runs, denominator)
    if top is None or bottom is None:
        failed = bench_results.error_of(runs, numerator) or bench_results.error_of(runs, denominator)
        print(f"  {label}: not measured ({failed or 'missing'})")
        missed = True
        return
    ratio = top / bottom
    verdict = "ok" if ratio <= goal else "MISSES the goal"
    missed |= ratio > goal
    print(f"  {label}: {ratio:.3f}  (goal <= {goal:.2f}) {verdict}   [{top * 1e3:.1f} ms / {bottom * 1e3:.1f} ms]")


print()
print("History of 80,000 commits, against git's own time in the same run (medians)")
report("first page with graph / git log -100    ", "first_page/model", "first_page/git", 1.2)
report("all pages with graph / one git log walk ", "all_pages/model", "all_pages/git", 1.1)
report("graph layout / the walk                 ", "graph/layout", "all_pages/git", 0.05)

# A benchmark with a fixed iteration count carries it in its name.
memory = "memory/history/iterations:1"
model = figure(runs, memory, "model_peak_bytes")
git = figure(runs, memory, "git_peak_bytes")
if model is None or git is None:
    print(f"  peak memory: not measured ({bench_results.error_of(runs, memory) or 'missing'})")
    missed = True
else:
    goal = 150
    mb = model / 1e6
    verdict = "ok" if mb <= goal else "MISSES the goal"
    missed |= mb > goal
    print(f"  peak memory of the whole history with bodies: {mb:.0f} MB  (goal <= {goal} MB) {verdict}"
          f"   [git's walk: {git / 1e6:.0f} MB]")
sys.exit(1 if missed else 0)
PYTHON
