#!/bin/sh
# Runs GitProcessBench and prints, for each measured pair, Pallix's time over
# the plain baseline's time for the same work, both measured in the same run (1.00 = as fast; above 1 =
# slower). Builds nothing.
#
#   bench/compare-process.sh [benchmark options...]
#
# GIT_PROCESS_BENCH names the binary (default: build/bench/GitProcessBench
# next to this script's folder). Options given are passed on and win over the
# defaults below. Each benchmark runs three times and pairs are compared by
# their medians. Runs are not interleaved: the program runs the baselines
# before Pallix has started any thread (see registerBenchmarks).
# Exits 1 when a ratio misses its goal.
set -eu

. "$(dirname "$0")/compare-common.sh"
binary=$(bench_binary GitProcessBench GIT_PROCESS_BENCH)

# The per-call pairs run in a process of their own: the throughput runs leave
# tens of megabytes mapped, which would make every later fork() slower and
# flatter Pallix.
run_bench "$binary" per-call 3 --benchmark_filter='^version/' "$@"
run_bench "$binary" throughput 3 --benchmark_filter='^catfile_batch/' "$@"

python3 - "$results"/*.json <<'EOF'
import sys

from bench_results import figure, load

runs = load(sys.argv[1:])

# (label, Pallix run, baseline run, field, field is a rate, goal)
pairs = [
    ("per call, sequential   (git --version)", "version/sequential/pallix", "version/sequential/fork",
     "per_call", False, 1.2),
    ("per call, 32 at once   (git --version)", "version/concurrent32/pallix", "version/concurrent32/fork",
     "per_call", False, 1.2),
    ("throughput             (cat-file --batch, 50 MB)", "catfile_batch/pallix", "catfile_batch/shell",
     "bytes_per_second", True, 1.5),
    ("throughput, shell reading a pipe instead of /dev/null", "catfile_batch/pallix", "catfile_batch/shell_to_pipe",
     "bytes_per_second", True, 1.5),
]

print()
print("Pallix time / baseline time")
missed = False
for label, ours, theirs, field, is_rate, goal in pairs:
    a, b = figure(runs, ours, field), figure(runs, theirs, field)
    if a is None or b is None:
        print(f"  {label}: not measured")
        continue
    ratio = b / a if is_rate else a / b
    verdict = "ok" if ratio <= goal else "MISSES the goal"
    missed |= ratio > goal
    print(f"  {label}: {ratio:.2f}  (goal <= {goal}) {verdict}")
sys.exit(1 if missed else 0)
EOF
