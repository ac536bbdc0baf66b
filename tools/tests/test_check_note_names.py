"""The design notes' name check against a small tree: what it finds missing and what it leaves alone."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parent.parent / "check_note_names.py"

SOURCE = """
namespace Sync {
class SyncRun {
public:
    void start();
};
}
TEST(SyncRunTest, StartsOnce) {}
int Sxn0Present = SYS_getdents64;
"""


class NoteNames(unittest.TestCase):
    def check(self, note):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            (root / "sync" / "run").mkdir(parents=True)
            (root / "sync" / "run" / "SyncRun.cpp").write_text(SOURCE)
            (root / "sync" / "DESIGN.md").write_text(note)
            done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
            return done.returncode, done.stdout

    def test_names_paths_and_tests_of_the_tree_pass(self):
        code, out = self.check(
            "`Sync::SyncRun`, `SyncRun::start()`, `SyncRunTest.StartsOnce`, `run/SyncRun.cpp`,\n"
            "`sync/run/`, `SyncRun.{h,cpp}`, `sync/run/SyncRun`, `Sync…`, `Sxn`, `getdents64`\n")
        self.assertEqual(code, 0, out)

    def test_a_name_path_or_test_that_is_gone_is_reported_with_its_line(self):
        code, out = self.check(
            "The run.\n"
            "`Sync::SyncRun::stop`, `sync/run/SyncRunner.cpp`, `SyncRunTest.StopsOnce`, `Gone.h`, `Gone…`\n")
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), [
            "sync/DESIGN.md:2: Sync::SyncRun::stop (no stop in the tree)",
            "sync/DESIGN.md:2: sync/run/SyncRunner.cpp (no such file or folder)",
            "sync/DESIGN.md:2: SyncRunTest.StopsOnce (no StopsOnce in the tree)",
            "sync/DESIGN.md:2: Gone.h (no such file or folder)",
            "sync/DESIGN.md:2: Gone… (no name beginning with Gone in the tree)",
        ])

    def test_texts_commands_runtime_files_and_fenced_code_are_no_code_names(self):
        code, out = self.check(
            "`\"reportError\"`, `tools/test -R Sync`, `http://localhost:PORT`, `-j4`, `/proc/PID/cmdline`,\n"
            "`<folder>/<name>.wlt`, `$XDG_CACHE_HOME/Kestrin`, `~/iCloud Drive`, `state.json`, `events/`\n"
            "```\n`NotInTheTree`\n```\n"
            "| `Gone`, `GoneFamily…` | earlier names <!-- old names kept --> |\n")
        self.assertEqual(code, 0, out)

    def test_the_example_a_note_introduces_is_not_looked_for_but_other_names_still_are(self):
        code, out = self.check(
            "A drive \"ExampleDrive\" takes `exampledrive/app/`, `ExampleDriveCache.{h,cpp}` and `ExampleDrive`;\n"
            "`SyncRunner`.\n")
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), ["sync/DESIGN.md:2: SyncRunner (no SyncRunner in the tree)"])


if __name__ == "__main__":
    unittest.main()
