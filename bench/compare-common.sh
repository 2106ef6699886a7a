# Sourced by the compare-*.sh scripts (POSIX sh): finding the benchmark
# binary, running it with the options they share into result files in
# "$results", a temporary folder removed on exit, and pointing Python at
# bench_results.py, which reads them.

here=$(cd "$(dirname "$0")" && pwd)
script=$(basename "$0")
export PYTHONPATH="$here${PYTHONPATH:+:$PYTHONPATH}"
# No __pycache__ in the source tree.
export PYTHONDONTWRITEBYTECODE=1

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT INT TERM

# bench_binary PROGRAM OVERRIDE: prints the binary that the variable named
# OVERRIDE names, else build/bench/PROGRAM next to this script's folder;
# exits 2 when it is not there. The scripts build nothing.
bench_binary() {
    eval "chosen=\${$2:-}"
    chosen=${chosen:-$here/../build/bench/$1}
    if [ ! -x "$chosen" ]; then
        echo "$script: no benchmark binary at $chosen (build the $1 target)" >&2
        exit 2
    fi
    printf '%s\n' "$chosen"
}

# run_bench BINARY NAME REPETITIONS [options...]: runs each benchmark
# REPETITIONS times for at least half a second, JSON results into
# "$results/NAME.json". The options come last, so that those given on the
# command line win.
run_bench() {
    bench_program=$1
    bench_out=$results/$2.json
    bench_repetitions=$3
    shift 3
    "$bench_program" \
        --benchmark_min_time=0.5 \
        --benchmark_repetitions="$bench_repetitions" \
        --benchmark_out="$bench_out" \
        --benchmark_out_format=json \
        "$@"
}
