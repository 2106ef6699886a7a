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

here=$(cd "$(dirname "$0")" && pwd)
binary=${READING_BENCH:-$here/../build/bench/ReadingBench}
if [ ! -x "$binary" ]; then
    echo "compare-reading.sh: no benchmark binary at $binary (build the ReadingBench target)" >&2
    exit 2
fi

results=$(mktemp)
trap 'rm -f "$results"' EXIT INT TERM

# One process: the repository is generated once, and the program runs the
# git baselines before the facade has started any thread (see registerBenchmarks).
"$binary" \
    --benchmark_min_time=0.5 \
    --benchmark_repetitions=5 \
    --benchmark_out="$results" \
    --benchmark_out_format=json \
    "$@"

python3 - "$results" <<'EOF'
import json
import sys

with open(sys.argv[1]) as stream:
    runs = json.load(stream)["benchmarks"]

failed = []

def chosen_run(name):
    """The median over repetitions when there are several, else the single run."""
    # Benchmarks timed in wall-clock time carry a "/real_time" suffix.
    mine = [r for r in runs if r["run_name"] in (name, name + "/real_time")]
    errors = [r for r in mine if r.get("error_occurred")]
    if errors:
        if name not in failed:
            failed.append(name)
            print(f"  {name} failed: {errors[0].get('error_message', 'no message')}")
        return None
    medians = [r for r in mine if r.get("aggregate_name") == "median"]
    plain = [r for r in mine if r["run_type"] == "iteration"]
    chosen = medians or plain
    return chosen[0] if chosen else None

def seconds(name):
    run = chosen_run(name)
    if run is None:
        return None
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run.get("time_unit", "ns")]
    return float(run["real_time"]) * scale

def freeing_seconds(name):
    run = chosen_run(name)
    return None if run is None or "free_seconds" not in run else float(run["free_seconds"])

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
        freeing = freeing_seconds(f"{read}/parse")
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
