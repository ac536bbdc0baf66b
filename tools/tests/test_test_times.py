"""tools/test-times on a small CTest log: the slowest entries, and the cases' times it writes."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parent.parent / "test-times"


def entry(number, name, output, seconds, outcome="Passed"):
    return (f"{number}/3 Testing: {name}\n{number}/3 Test: {name}\nCommand: \"x\"\nDirectory: /x\n"
            f"\"{name}\" start time: Dec 16 17:00 UTC\nOutput:\n"
            "----------------------------------------------------------\n"
            f"{output}<end of output>\nTest time = {seconds:7.2f} sec\n"
            "----------------------------------------------------------\n"
            f"Test {outcome}.\n\"{name}\" end time: Dec 16 17:01 UTC\n\"{name}\" time elapsed: 00:00:01\n"
            "----------------------------------------------------------\n\n")


LOG = ("Start testing: Dec 16 17:00 UTC\n----------------------------------------------------------\n"
       + entry(1, "sync_run_tests/shard-1-of-2",
               "[ RUN      ] Suite.Fast\n[       OK ] Suite.Fast (120 ms)\n"
               "[ RUN      ] Typed/1.Slow\n[       OK ] Typed/1.Slow (45000 ms)\n"
               "[ RUN      ] Seeds/Model.Holds/plain\n[  FAILED  ] Seeds/Model.Holds/plain (250000 ms)\n",
               296.5, "Failed")
       + entry(2, "sync_run_tests/alone/Findings/Script.Holds/long", "[       OK ] Findings/Script.Holds/long (700000 ms)\n",
               701.0)
       + entry(3, "extension_unit", "[       OK ] Not.AGoogleTestProgram (9000 ms)\n", 9.0))


class TestTimes(unittest.TestCase):
    def run_tool(self, *arguments, cases=""):
        with tempfile.TemporaryDirectory() as folder:
            log = Path(folder) / "LastTest.log"
            log.write_text(LOG)
            times = Path(folder) / "times.tsv"
            times.write_text(cases)
            done = subprocess.run([sys.executable, str(TOOL), "--log", str(log), "--cases-file", str(times), *arguments],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            return done.stdout, times.read_text()

    def test_lists_the_slowest_entries_first_with_their_share_of_the_limit(self):
        listing, _ = self.run_tool("--top", "2")
        lines = listing.splitlines()
        self.assertIn("3 entries, 1006 s in all", lines[0])
        self.assertRegex(lines[1], r"^\s+701\.0 s\s+117%\s+sync_run_tests/alone/Findings/Script\.Holds/long .*over a third")
        self.assertRegex(lines[2], r"^\s+296\.5 s\s+49%\s+sync_run_tests/shard-1-of-2  \(Failed\.\)  over a third")
        self.assertEqual(len(lines), 3)

    def test_writes_the_slow_cases_of_shards_by_their_listed_names_and_keeps_others(self):
        _, written = self.run_tool("--write-cases",
                                   cases="# old\nsync_run_tests\tSuite.Fast\t9000\nother_tests\tKept.Case\t5000\n")
        rows = [line.split("\t") for line in written.splitlines() if not line.startswith("#")]
        self.assertEqual(rows, [
            ["other_tests", "Kept.Case", "5000"],
            ["sync_run_tests", "Findings/Script.Holds/long", "700000"],
            ["sync_run_tests", "Seeds/Model.Holds/plain", "250000"],
            ["sync_run_tests", "Typed.Slow<1>", "45000"],
        ])


if __name__ == "__main__":
    unittest.main()
