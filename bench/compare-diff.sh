#!/bin/sh
# Runs DiffBench and prints the time the diff parser takes over a unified diff
# of a little over 200,000 lines (hundreds of files, tens of hunks each) as a
# fraction of git's own time to produce that diff, both measured in one run:
#
#   parse / git           DiffParser::parseFiles, records freed outside the timing (goal: at most 0.10)
#   parseFileDiffs / git  the commit form, with statuses (goal: at most 0.10)
#   parse and free / git  parseFiles with the freeing of the records timed too (for information)
#
# Builds nothing. The program generates its repository in a temporary folder.
#
#   bench/compare-diff.sh [benchmark options...]
#
# DIFF_BENCH names the binary (default: build/bench/DiffBench next to this
# script's folder). Options given are passed on and win over the defaults
# below. Each benchmark runs five times and the ratios use the medians.
# Exits 1 when a ratio misses its goal.
set -eu

. "$(dirname "$0")/compare-common.sh"
binary=$(bench_binary DiffBench DIFF_BENCH)

run_bench "$binary" diff 5 "$@"

python3 - "$results"/*.json <<'PYTHON'
import sys

from bench_results import load, seconds

runs = load(sys.argv[1:])

# (label, benchmark, goal or None)
parsers = [
    ("parse / git         ", "diff/parse", 0.10),
    ("parseFileDiffs / git", "diff/parseFileDiffs", 0.10),
    ("parse and free / git", "diff/parseAndFree", None),
]

git = seconds(runs, "diff/git")
print()
print("Parsing a 200,000-line diff, as a fraction of git's time producing it")
if git is None:
    print("  git not measured")
    sys.exit(1)
print(f"  git diff: {git * 1000:.1f} ms")
missed = False
for label, name, goal in parsers:
    parse = seconds(runs, name)
    if parse is None:
        print(f"  {label}: not measured")
        missed |= goal is not None
        continue
    ratio = parse / git
    if goal is None:
        print(f"  {label}: {ratio:.3f}  ({parse * 1000:.1f} ms)")
        continue
    verdict = "ok" if ratio <= goal else "MISSES the goal"
    missed |= ratio > goal
    print(f"  {label}: {ratio:.3f}  ({parse * 1000:.1f} ms; goal <= {goal}) {verdict}")
sys.exit(1 if missed else 0)
PYTHON
