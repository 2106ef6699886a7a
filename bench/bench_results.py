"""The results of benchmark runs as the compare-*.sh scripts read them."""
import json

_SECONDS_PER_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def load(paths):
    """Every run in the JSON result files at `paths`."""
    runs = []
    for path in paths:
        with open(path) as stream:
            runs += json.load(stream)["benchmarks"]
    return runs


def runs_of(runs, name):
    # Benchmarks timed in wall-clock time carry a "/real_time" suffix.
    return [r for r in runs if r["run_name"] in (name, name + "/real_time")]


def error_of(runs, name):
    """The error message of a failed run of `name`, None when none failed."""
    errors = [r for r in runs_of(runs, name) if r.get("error_occurred")]
    return errors[0].get("error_message", "no message") if errors else None


def chosen_run(runs, name):
    """The median over repetitions when there are several, else the single
    run; None when `name` was not measured or a run of it failed."""
    mine = runs_of(runs, name)
    if any(r.get("error_occurred") for r in mine):
        return None
    medians = [r for r in mine if r.get("aggregate_name") == "median"]
    plain = [r for r in mine if r["run_type"] == "iteration"]
    chosen = medians or plain
    return chosen[0] if chosen else None


def seconds(runs, name):
    """The wall-clock time of the chosen run of `name`, in seconds."""
    run = chosen_run(runs, name)
    if run is None:
        return None
    return float(run["real_time"]) * _SECONDS_PER_UNIT[run.get("time_unit", "ns")]


def figure(runs, name, field):
    """A field (a counter, or a rate such as bytes_per_second) of the chosen run of `name`."""
    run = chosen_run(runs, name)
    return None if run is None or field not in run else float(run[field])
