#!/bin/sh
# Times pallix-cli against the git commands it runs, on the history that
# HistoryBench generates (80,000 commits; made first when it is not cached),
# in a linked work tree with an upstream, a stash and two changed files, one
# of them a 100,000-line change. Every command runs once per round, rounds
# interleaved, and the figures are medians:
#
#   read commands   (pallix-cli - start-up) / the git call it makes, where
#                   start-up is `pallix-cli version` (goal: at most 2; for
#                   the 100,000-line diff, as a table and as JSON, 1.3), and
#                   the large diff's peak memory
#   log --json      the full history as JSON / git's walk (goal: at most 1.2),
#                   and both peak memories
#
# Builds nothing.
#
#   bench/compare-cli.sh [rounds]     (default 15)
#
# PALLIX_CLI names the pallix-cli binary (default: build/Pallix/CLI/pallix-cli
# next to this script's folder). Exits 1 when a ratio misses its goal.
set -eu

. "$(dirname "$0")/compare-common.sh"
history=$(bench_binary HistoryBench HISTORY_BENCH)
cli=${PALLIX_CLI:-$here/../build/Pallix/CLI/pallix-cli}
if [ ! -x "$cli" ]; then
    echo "$script: no pallix-cli at $cli (build the pallix-cli target)" >&2
    exit 2
fi

# Generates the repository when it is not cached, and runs nothing else.
"$history" --benchmark_filter='^$' >/dev/null
repository=${PALLIX_BENCH_CACHE:-/tmp/pallix-bench-cache}/history-80000-v1
python3 "$here/compare-cli.py" "$cli" "$repository" "${1:-15}"
