#!/usr/bin/env python3
"""Writes the results file from one run of tools/bench.

Reads every program's Google Benchmark JSON output (<program>.json, with <program>.status holding
its exit status) from the results folder, with the run's start ("started"), the load average at
its start and end ("load-start", "load-end"), the commit ("commit"), the allocator's settings
("allocator") and the programs run again later ("reruns"), evaluates each row of the goals table on
them and writes a Markdown table: the date, the commit, the machine, its load and the allocator,
then one row per goal with the measured figure and whether the goal is met.

The goals table (bench/goals.tsv) has tab-separated columns: program, what is measured, an
expression of the measured figure, the goal ("<= 0.3", ">= 100", or "-" where none is set) and the
unit. Expressions may use:
  t(name)        the real time of a benchmark in milliseconds (its median when repeated)
  cpu(name)      its processor time in milliseconds
  c(name, key)   one of its counters
  mbps(name)     its bytes per second in MB/s
Names are the benchmarks' names without the iterations, repeats and time-kind suffixes. Each takes
the name of another program last (t(name, 'bench_other')) for that program's figure: a task timed
by two builds of one benchmark, side by side.
"""
import argparse
import json
import math
import os
import re
import statistics
import subprocess
import sys

# What changes how the C library's allocator behaves for every program started from the environment.
ALLOCATOR_VARIABLES = re.compile(r"^(MALLOC_|GLIBC_TUNABLES$|LD_PRELOAD$)")
SUFFIX = re.compile(r"^(iterations|repeats|min_time|min_warmup_time|threads):|^(real_time|manual_time|process_time)$")
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1000.0}


class NotMeasured(Exception):
    pass


def base_name(run_name):
    return "/".join(part for part in run_name.split("/") if not SUFFIX.match(part))


class Program:
    def __init__(self, name, folder):
        self.name = name
        self.status = None
        self.runs = {}
        self.errors = {}
        status = os.path.join(folder, name + ".status")
        if os.path.exists(status):
            with open(status) as f:
                self.status = int(f.read().strip() or "0")
        path = os.path.join(folder, name + ".json")
        if not os.path.exists(path):
            return
        try:
            with open(path) as f:
                data = json.load(f)
        except ValueError:
            return
        for run in data.get("benchmarks", []):
            key = base_name(run.get("run_name", run.get("name", "")))
            # Newer versions of the library name a skip "skipped" and may keep "error_occurred" false.
            if run.get("error_occurred") or run.get("skipped") or "error_message" in run:
                self.errors[key] = run.get("error_message") or run.get("skip_message") or "failed"
                continue
            self.runs.setdefault(key, []).append(run)

    def pick(self, name):
        # A program that failed may have stopped anywhere: none of its figures is trusted, and a
        # case that failed in any of its repetitions is not measured even if others gave figures.
        if self.status not in (None, 0):
            raise NotMeasured("%s exited with %d" % (self.name, self.status))
        if name in self.errors:
            raise NotMeasured(self.errors[name])
        runs = self.runs.get(name)
        if not runs:
            raise NotMeasured("%s not run" % name)
        medians = [r for r in runs if r.get("run_type") == "aggregate" and r.get("aggregate_name") == "median"]
        if medians:
            return [medians[0]]
        return [r for r in runs if r.get("run_type") != "aggregate"]

    def value(self, name, field, scale=lambda run: 1.0):
        values = [float(run[field]) * scale(run) for run in self.pick(name) if field in run]
        if not values:
            raise NotMeasured("%s has no %s" % (name, field))
        return statistics.median(values)


def evaluate(program, expression, programs):
    def of(other):
        return programs(other) if other else program

    def ms(run):
        return TO_MS[run.get("time_unit", "ns")]

    scope = {
        "t": lambda n, other=None: of(other).value(n, "real_time", ms),
        "cpu": lambda n, other=None: of(other).value(n, "cpu_time", ms),
        "c": lambda n, key, other=None: of(other).value(n, key),
        "mbps": lambda n, other=None: of(other).value(n, "bytes_per_second") / 1e6,
    }
    return eval(expression, {"__builtins__": {}}, scope)


def figure(value):
    if value == 0 or not math.isfinite(value):
        return "%g" % value
    magnitude = abs(value)
    if magnitude < 0.01:
        return "%.2g" % value
    digits = 0 if magnitude >= 100 else 1 if magnitude >= 10 else 2 if magnitude >= 0.1 else 3
    return "%.*f" % (digits, value)


def verdict(value, goal):
    if goal == "-":
        return "no goal set"
    operator, limit = goal.split()
    met = value <= float(limit) if operator == "<=" else value >= float(limit)
    return "met" if met else "**missed**"


def run(command, folder):
    try:
        return subprocess.run(command, cwd=folder, capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return ""


def commit_text(root):
    """The checked-out commit, and whether tracked files differ from it (the results file aside)."""
    commit = run(["git", "rev-parse", "--short", "HEAD"], root) or "unknown"
    if run(["git", "status", "--porcelain", "--untracked-files=no", "--", ".", ":!bench/RESULTS.md"], root):
        commit += " with uncommitted changes"
    return commit


def allocator_text():
    """The allocator the benchmarks run with: the C library, the environment's settings of its
    allocator and the kernel's transparent huge pages. No benchmark program sets its own, but those
    named ..._wiped free as Kestrin does, each freed block wiped first."""
    try:
        library = os.confstr("CS_GNU_LIBC_VERSION") or "unknown C library"
    except (ValueError, OSError):
        library = "unknown C library"
    settings = sorted("%s=%s" % (name, value) for name, value in os.environ.items() if ALLOCATOR_VARIABLES.match(name))
    huge_pages = "unknown"
    try:
        with open("/sys/kernel/mm/transparent_hugepage/enabled") as f:
            huge_pages = next((word.strip("[]") for word in f.read().split() if word.startswith("[")), "unknown")
    except OSError:
        pass
    return "%s malloc, %s; transparent huge pages: %s" % (
        library,
        "set in the environment: " + ", ".join(settings) if settings else "its defaults (nothing set in the environment)",
        huge_pages,
    )


# What a benchmark program could set for itself that the program it measures does not: the
# allocator's tunables, or the processors it runs on.
OWN_SETTINGS = re.compile(r"\b(mallopt|malloc_trim|GLIBC_TUNABLES|MALLOC_[A-Z_]+|sched_setaffinity|pthread_setaffinity_np)\b")


def own_settings_text(folder):
    """Says which benchmark sources set allocator or processor settings of their own, read from them."""
    found = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith((".cpp", ".h")):
            continue
        with open(os.path.join(folder, name), errors="replace") as f:
            calls = sorted(set(OWN_SETTINGS.findall(f.read())))
        if calls:
            found.append("`%s` (%s)" % (name, ", ".join(calls)))
    if not found:
        return "no benchmark program sets allocator or processor settings of its own"
    return "**benchmark programs set settings of their own**: " + ", ".join(found)


def read(folder, name, default):
    try:
        with open(os.path.join(folder, name)) as f:
            return f.read().strip()
    except OSError:
        return default


def machine_lines(args):
    cores = os.cpu_count()
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            model = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "")
    except OSError:
        pass
    memory = ""
    try:
        with open("/proc/meminfo") as f:
            kib = int(next(line.split()[1] for line in f if line.startswith("MemTotal")))
            memory = ", %.0f GiB of memory" % (kib / 1024 / 1024)
    except (OSError, StopIteration):
        pass
    started, commit, load_start_text, load_end_text, allocator = (
        read(args.results, name, "unknown")
        for name in ("started", "commit", "load-start", "load-end", "allocator")
    )
    load_start = float(load_start_text.split()[0]) if load_start_text != "unknown" else 0.0
    lines = [
        "- Date: %s" % started,
        "- Commit: %s" % commit,
        "- Machine: %s, %d cores%s" % (model or "unknown processor", cores, memory),
        "- Load average (1, 5, 15 min): %s at the start, %s at the end" % (load_start_text, load_end_text),
        "- Allocator: %s; %s" % (allocator, own_settings_text(os.path.dirname(os.path.abspath(__file__)))),
    ]
    reruns = read(args.results, "reruns", "")
    if reruns:
        # The last run of each program is the one whose figures the table holds. A fifth field, the
        # allocator, is named where it differs from the whole run's.
        runs = {}
        for line in reruns.splitlines():
            fields = line.split("|")
            if len(fields) in (4, 5):
                runs[fields[0]] = fields[1:]
        texts = []
        for name, fields in runs.items():
            text = "`%s` at %s (load %s, commit %s" % (name, fields[0], fields[1], fields[2])
            if len(fields) == 4 and fields[3] != allocator:
                text += "; allocator: %s" % fields[3]
            texts.append(text + ")")
        lines.append("- Run again alone afterwards (the figures in the table are from these runs): " + ", ".join(texts))
    if load_start >= 0.5:
        lines.append(
            "- The machine was not quiet: other work ran beside the benchmarks (a load of %.1f on %d cores at "
            "the start). Times and ratios are those of a loaded machine; a quiet-machine run is still due."
            % (load_start, cores)
        )
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--commit", action="store_true", help="print the checked-out commit and stop")
    parser.add_argument("--allocator", action="store_true", help="print the allocator's settings and stop")
    parser.add_argument("--results", help="folder of the programs' JSON outputs")
    parser.add_argument("--goals")
    parser.add_argument("--out")
    args = parser.parse_args()
    if args.commit:
        print(commit_text(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
        return
    if args.allocator:
        print(allocator_text())
        return
    if not (args.results and args.goals and args.out):
        parser.error("--results, --goals and --out are needed")

    programs = {}

    def named(program_name):
        if program_name not in programs:
            programs[program_name] = Program(program_name, args.results)
        return programs[program_name]

    rows = []
    with open(args.goals) as f:
        for number, line in enumerate(f, 1):
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 5:
                sys.exit("%s:%d: five tab-separated columns expected" % (args.goals, number))
            name, what, expression, goal, unit = fields
            try:
                value = float(evaluate(named(name), expression, named))
                measured, met = "%s %s" % (figure(value), unit), verdict(value, goal)
            except NotMeasured as reason:
                measured, met = "not measured: %s" % reason, "—"
            except ZeroDivisionError:
                measured, met = "not measured: a zero time", "—"
            goal_text = "—" if goal == "-" else "%s %s" % (goal.replace("<=", "≤").replace(">=", "≥"), unit)
            rows.append("| `%s` | %s | %s | %s | %s |" % (name, what, goal_text, measured, met))

    text = ["# Benchmark results", ""]
    text.append(
        "Written by `tools/bench` from one run of every benchmark program (release build `build/`); the "
        "goals and how each figure is taken are in `bench/goals.tsv`. Run `tools/bench` again to regenerate."
    )
    text.append("")
    text += machine_lines(args)
    text += ["", "| program | measured | goal | figure | goal met |", "|---|---|---|---|---|"]
    text += rows
    with open(args.out, "w") as f:
        f.write("\n".join(text) + "\n")


if __name__ == "__main__":
    main()
