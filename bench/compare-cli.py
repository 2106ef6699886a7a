"""Times pallix-cli commands against the git commands they run, on the
generated history of HistoryBench, and prints the ratios; see compare-cli.sh."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

cli, repository, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])

scratch = tempfile.mkdtemp(prefix="pallix-compare-cli-")
config = os.path.join(scratch, "gitconfig")
open(config, "w").close()
environment = dict(os.environ, GIT_CONFIG_GLOBAL=config, GIT_CONFIG_NOSYSTEM="1", LC_ALL="C")
environment.pop("GIT_TRACE", None)


def git(*arguments, cwd):
    return subprocess.run(["git", *arguments], cwd=cwd, env=environment, check=True,
                          stdout=subprocess.PIPE).stdout


# A linked work tree of the generated repository, so that its own stays
# untouched: a stash, a remote with an upstream, and two changed files, one
# of them a 100,000-line change.
work = os.path.join(scratch, "work")
git("worktree", "add", "--quiet", "-b", "compare-cli", work, "main", cwd=repository)
try:
    git("remote", "add", "origin", repository, cwd=work) if b"origin" not in git("remote", cwd=work) else None
    git("update-ref", "refs/remotes/origin/compare-cli", "HEAD~3", cwd=work)
    git("branch", "--set-upstream-to=origin/compare-cli", cwd=work)
    small = "lib/part00/file0000.c"
    with open(os.path.join(work, small), "a") as stream:
        stream.write("int added_line = 1;\n")
    git("stash", "--quiet", cwd=work)
    with open(os.path.join(work, small), "a") as stream:
        stream.write("int added_again = 2;\n")
    large = "lib/part01/file0001.c"
    with open(os.path.join(work, large), "w") as stream:
        stream.writelines(f"int generated_{n} = {n * 7};\n" for n in range(100000))

    def traced_git_calls(arguments):
        """The argument vectors of the git processes `pallix-cli arguments` starts."""
        trace = os.path.join(scratch, "trace")
        if os.path.exists(trace):
            os.remove(trace)
        subprocess.run([cli, "-C", work, *arguments], env=dict(environment, GIT_TRACE=trace), check=True,
                       stdout=subprocess.DEVNULL)
        calls = []
        for line in open(trace, encoding="utf-8", errors="replace"):
            marker = "trace: built-in: git "
            if marker in line:
                # Arguments are shell-quoted in the trace.
                import shlex
                calls.append(shlex.split(line.split(marker, 1)[1]))
        return calls

    # (label, pallix-cli arguments, what git runs for it: the traced call
    # whose subcommand is named; goal as (Pallix - start-up) / that call)
    reads = [
        ("state", ["state"], "rev-parse"),
        ("branches", ["branches"], "for-each-ref"),
        ("remotes", ["remotes"], "remote"),
        ("worktrees", ["worktrees"], "worktree"),
        # `stash list` runs `log -g` as a child of its own: the pair is the
        # whole `stash list`.
        ("stashes", ["stashes"], "stash"),
        ("reflog", ["reflog"], "reflog"),
        ("status", ["status"], "status"),
        ("diff PATH (small)", ["diff", small], "diff"),
        ("diff PATH (100,000 lines)", ["diff", large], "diff"),
        ("--json diff PATH (100,000 l.)", ["--json", "diff", large], "diff"),
    ]
    # A large diff is held to a closer goal than the reads.
    goals = {"diff PATH (100,000 lines)": 1.3, "--json diff PATH (100,000 l.)": 1.3}
    jobs = {"version": [cli, "-C", work, "version"]}
    opening = len(traced_git_calls(["state"]))
    pairs = []
    for label, arguments, subcommand in reads:
        calls = traced_git_calls(arguments)
        # The command's own call: the named one, else the last one started.
        own = [c for c in calls if c[0] == subcommand] or calls[-1:]
        jobs[label] = [cli, "-C", work, *arguments]
        jobs["git " + label] = ["git", *own[-1]]
        pairs.append((label, len(calls)))

    # The full history as JSON against git's walk in the same order.
    log = traced_git_calls(["--json", "log", "--max", "1000000"])
    jobs["log --json (full history)"] = [cli, "-C", work, "--json", "log", "--max", "1000000"]
    jobs["git log (full history)"] = ["git", *[c for c in log if c[0] == "log"][-1]]

    def run(argv):
        start = time.perf_counter()
        subprocess.run(argv, cwd=work, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=True)
        return time.perf_counter() - start

    def peak(argv):
        report = os.path.join(scratch, "peak")
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, *argv], cwd=work, env=environment,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return int(open(report).read().split()[-1]) * 1024

    times = {name: [] for name in jobs}
    for _ in range(rounds):
        # Interleaved: every command once per round, so load from elsewhere
        # falls on all of them alike.
        for name, argv in jobs.items():
            times[name].append(run(argv))
    median = {name: statistics.median(values) for name, values in times.items()}
    startup = median["version"]

    print()
    print(f"pallix-cli against git on the same work (medians of {rounds} interleaved rounds; "
          f"start-up = pallix-cli version, {startup * 1e3:.1f} ms; opening runs {opening} git processes)")
    missed = False
    for label, processes in pairs:
        mine, theirs = median[label], median["git " + label]
        ratio = (mine - startup) / theirs
        goal = goals.get(label, 2.0)
        verdict = "ok" if ratio <= goal else "MISSES the goal"
        missed |= ratio > goal
        print(f"  {label:28} (pallix - start-up) / git {ratio:5.2f}  (goal <= {goal:.1f}) {verdict}"
              f"   [{mine * 1e3:.1f} ms, git {theirs * 1e3:.1f} ms, {processes} git processes]")
    mine, theirs = median["log --json (full history)"], median["git log (full history)"]
    ratio = mine / theirs
    missed |= ratio > 1.2
    print(f"  {'log --json (full history)':28} pallix / git {ratio:5.2f}  (goal <= 1.2) "
          f"{'ok' if ratio <= 1.2 else 'MISSES the goal'}   [{mine * 1e3:.0f} ms, git {theirs * 1e3:.0f} ms]")
    mine_peak = peak(jobs["log --json (full history)"])
    git_peak = peak(jobs["git log (full history)"])
    print(f"  {'log --json peak memory':28} {mine_peak / 1e6:.0f} MB   [git {git_peak / 1e6:.0f} MB]")
    for label in ("diff PATH (100,000 lines)", "--json diff PATH (100,000 l.)"):
        print(f"  {label + ' peak memory':28} {peak(jobs[label]) / 1e6:.0f} MB   "
              f"[git {peak(jobs['git ' + label]) / 1e6:.0f} MB]")
    sys.exit(1 if missed else 0)
finally:
    subprocess.run(["git", "worktree", "remove", "--force", work], cwd=repository, env=environment)
    subprocess.run(["git", "branch", "-D", "--quiet", "compare-cli"], cwd=repository, env=environment)
    subprocess.run(["rm", "-rf", scratch])
