#!/usr/bin/env python3
"""The results file never calls a goal met without a figure behind it: a program that failed, a case
that was skipped or failed in one repetition, and a program that never ran are "not measured"."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

RESULTS = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "results.py")


def iteration(name, milliseconds):
    return {"name": name, "run_name": name, "run_type": "iteration", "real_time": milliseconds,
            "cpu_time": milliseconds, "time_unit": "ms", "iterations": 1}


def skipped(name, message):
    # As Google Benchmark 1.7 writes a case that called SkipWithError.
    return {"name": name, "run_name": name, "run_type": "iteration", "error_occurred": True,
            "error_message": message}


class ResultsTest(unittest.TestCase):
    def write_results(self, programs, goal_rows=None):
        """programs: name -> (exit status, benchmark entries); goal_rows: the goals table's rows, else
        one for "Fast" in each program; returns the goal column of each row."""
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        folder = scratch.name
        goals = os.path.join(folder, "goals.tsv")
        with open(goals, "w") as f:
            for row in goal_rows or ["%s\tthe fast case\tt('Fast')\t<= 10\tms" % name for name in programs]:
                f.write(row + "\n")
        for name, (status, entries) in programs.items():
            if status is None:
                continue
            with open(os.path.join(folder, name + ".status"), "w") as f:
                f.write("%d\n" % status)
            with open(os.path.join(folder, name + ".json"), "w") as f:
                json.dump({"context": {}, "benchmarks": entries}, f)
        out = os.path.join(folder, "RESULTS.md")
        subprocess.run([sys.executable, RESULTS, "--results", folder, "--goals", goals, "--out", out], check=True)
        with open(out) as f:
            rows = [line for line in f if line.startswith("| `")]
        return {row.split("`")[1]: [cell.strip() for cell in row.strip().strip("|").split("|")] for row in rows}

    def test_only_a_clean_figure_meets_its_goal(self):
        rows = self.write_results({
            "bench_clean": (0, [iteration("Fast", 1.0)]),
            # Crashed after its first case was written out: the figure is below the goal.
            "bench_crashed": (134, [iteration("Fast", 1.0)]),
            "bench_skipped": (0, [skipped("Fast", "the phone stand-in could not be started")]),
            # Three repetitions, the second of which failed.
            "bench_one_repeat_failed": (0, [iteration("Fast", 1.0), skipped("Fast", "a sync failed"),
                                            iteration("Fast", 1.0)]),
            "bench_never_ran": (None, []),
        })
        self.assertEqual(rows["bench_clean"][3:], ["1.00 ms", "met"])
        for name, reason in [("bench_crashed", "bench_crashed exited with 134"),
                             ("bench_skipped", "the phone stand-in could not be started"),
                             ("bench_one_repeat_failed", "a sync failed"),
                             ("bench_never_ran", "Fast not run")]:
            with self.subTest(name):
                self.assertEqual(rows[name][3], "not measured: " + reason)
                self.assertNotIn("met", rows[name][4])

    # A task timed by two builds of one benchmark: the figure of the other program is its own, and
    # is not measured when that program failed.
    def test_a_figure_beside_another_programs(self):
        ratio = "t('Task') / t('Task', 'bench_plain')"
        rows = self.write_results(
            {"bench_wiped": (0, [iteration("Task", 2.1)]), "bench_plain": (0, [iteration("Task", 2.0)])},
            ["bench_wiped\twiped ÷ plain\t%s\t<= 1.05\t×" % ratio])
        self.assertEqual(rows["bench_wiped"][3:], ["1.05 ×", "met"])
        rows = self.write_results(
            {"bench_wiped": (0, [iteration("Task", 2.1)]), "bench_plain": (1, [iteration("Task", 2.0)])},
            ["bench_wiped\twiped ÷ plain\t%s\t<= 1.05\t×" % ratio])
        self.assertEqual(rows["bench_wiped"][3], "not measured: bench_plain exited with 1")


if __name__ == "__main__":
    unittest.main()
