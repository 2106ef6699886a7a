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

here=$(cd "$(dirname "$0")" && pwd)
binary=${DIFF_BENCH:-$here/../build/bench/DiffBench}
if [ ! -x "$binary" ]; then
    echo "compare-diff.sh: no benchmark binary at $binary (build the DiffBench target)" >&2
    exit 2
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT INT TERM

"$binary" \
    --benchmark_min_time=0.5 \
    --benchmark_repetitions=5 \
    --benchmark_out="$results" \
    --benchmark_out_format=json \
    "$@"

python3 - "$results" <<'PYTHON'
import json
import sys

with open(sys.argv[1]) as stream:
    runs = json.load(stream)["benchmarks"]

def seconds(name):
    """The median over repetitions when there are several, else the single run."""
    # Benchmarks timed in wall-clock time carry a "/real_time" suffix.
    mine = [r for r in runs if r["run_name"] in (name, name + "/real_time")]
    if any(r.get("error_occurred") for r in mine):
        return None
    medians = [r for r in mine if r.get("aggregate_name") == "median"]
    plain = [r for r in mine if r["run_type"] == "iteration"]
    chosen = medians or plain
    if not chosen:
        return None
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[chosen[0].get("time_unit", "ns")]
    return float(chosen[0]["real_time"]) * scale

# (label, benchmark, goal or None)
parsers = [
    ("parse / git         ", "diff/parse", 0.10),
    ("parseFileDiffs / git", "diff/parseFileDiffs", 0.10),
    ("parse and free / git", "diff/parseAndFree", None),
]

git = seconds("diff/git")
print()
print("Parsing a 200,000-line diff, as a fraction of git's time producing it")
if git is None:
    print("  git not measured")
    sys.exit(1)
print(f"  git diff: {git * 1000:.1f} ms")
missed = False
for label, name, goal in parsers:
    parse = seconds(name)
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
