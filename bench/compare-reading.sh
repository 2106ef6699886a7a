#!/bin/sh
# Runs ReadingBench and prints, for the full history, the branch list and the
# status of a large work tree, two ratios against git's own time for the same
# output, all measured in one run:
#
#   parse / git    what the parser adds on top of git (goal: at most 0.10)
#   facade / git   the whole GitRepository call (git, reading, parsing and
#                  the hops between threads) over git alone; 1.00 would be free
#
# and, for information, the time freeing the parsed records takes, which the
# caller pays when it lets go of them.
#
# Builds nothing. The program generates its repository (20,000 commits, 5,000
# refs, 10,000 modified files) in a temporary folder, which takes a few seconds.
#
#   bench/compare-reading.sh [benchmark options...]
#
# READING_BENCH names the binary (default: build/bench/ReadingBench next to
# this script's folder). Options given are passed on and win over the defaults
# below. Each benchmark runs five times and the ratios use the medians.
# Exits 1 when a ratio misses its goal or a benchmark fails.
set -eu

. "$(dirname "$0")/compare-common.sh"
binary=$(bench_binary ReadingBench READING_BENCH)

# One process: the repository is generated once, and the program runs the
# git baselines before the facade has started any thread (see registerBenchmarks).
run_bench "$binary" reading 5 "$@"

python3 - "$results"/*.json <<'EOF'
import sys

import bench_results
from bench_results import figure, load

runs = load(sys.argv[1:])
failed = []


def seconds(name):
    error = bench_results.error_of(runs, name)
    if error is not None and name not in failed:
        failed.append(name)
        print(f"  {name} failed: {error}")
    return bench_results.seconds(runs, name)


# (label, read, goal for parse / git)
reads = [
    ("history, 20,000 commits  (log)", "log", 0.10),
    ("branches, 5,000 refs     (for-each-ref)", "branches", 0.10),
    ("status, 10,000 changes   (status --porcelain=v2)", "status", 0.10),
]

print()
print("Ratios to git's own time for the same output")
missed = False
for label, read, goal in reads:
    git, parse, facade = (seconds(f"{read}/{part}") for part in ("git", "parse", "facade"))
    if git is None:
        print(f"  {label}: git not measured")
        continue
    if parse is None:
        print(f"  {label}: parse / git not measured")
    else:
        ratio = parse / git
        verdict = "ok" if ratio <= goal else "MISSES the goal"
        missed |= ratio > goal
        print(f"  {label}: parse / git {ratio:.3f}  (goal <= {goal:.2f}) {verdict}")
        freeing = figure(runs, f"{read}/parse", "free_seconds")
        if freeing is not None:
            print(f"  {label}: freeing the records / git {freeing / git:.3f}  (paid later by the caller)")
    if facade is None:
        print(f"  {label}: facade / git not measured")
    else:
        print(f"  {label}: facade / git {facade / git:.2f}")
# A benchmark that failed (git failed, or a wrong number of records) leaves its
# goal unchecked, which counts as missed.
sys.exit(1 if missed or failed else 0)
EOF
