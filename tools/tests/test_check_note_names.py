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


# Two classes of one namespace, a base and a class of it, and names that stand only in comments and
# texts.
MEMBERS = """
namespace Sync {
// FreshWriters::stillHere() was here once; takeOver too.
class FreshWriters {
public:
    bool take(uint64_t writer);
};
struct AlikeStates : public std::enable_shared_from_this<AlikeStates> {
    bool holdSameCards(uint64_t one, uint64_t other) const;
};
class KeptBase {
protected:
    void keep();
};
class KeptBases final : public KeptBase {
    const char* name = "onlyInAText";
    /* onlyInABlock */
};
void freeFunction();
}
"""
SCRIPT = """
# onlyInAPythonComment
class Checker(Base):
    def run(self):
        return "onlyInAPythonText"
"""


class NoteNames(unittest.TestCase):
    def check(self, note, extra=None):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            (root / "sync" / "run").mkdir(parents=True)
            (root / "sync" / "run" / "SyncRun.cpp").write_text(SOURCE)
            for name, text in (extra or {}).items():
                (root / name).write_text(text)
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


    def test_a_word_of_a_comment_or_a_text_only_is_not_in_the_tree(self):
        code, out = self.check(
            "`takeOver`, `onlyInAText`, `onlyInABlock`, `onlyInAPythonComment`, `onlyInAPythonText`,\n"
            "`FreshWriters::take`, `Checker`, `run`\n",
            {"sync/Members.h": MEMBERS, "sync/check.py": SCRIPT})
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), [
            "sync/DESIGN.md:1: takeOver (no takeOver in the tree)",
            "sync/DESIGN.md:1: onlyInAText (no onlyInAText in the tree)",
            "sync/DESIGN.md:1: onlyInABlock (no onlyInABlock in the tree)",
            "sync/DESIGN.md:1: onlyInAPythonComment (no onlyInAPythonComment in the tree)",
            "sync/DESIGN.md:1: onlyInAPythonText (no onlyInAPythonText in the tree)",
        ])

    def test_a_member_resolves_against_its_class_and_bases_not_the_whole_tree(self):
        code, out = self.check(
            "`Sync::FreshWriters::holdSameCards`, `FreshWriters::keep()`, `KeptBases::holdSameCards`,\n"
            "`FreshWriters::stillHere()`, `AlikeStates::holdSameCards`, `KeptBases::keep()`,\n"
            "`Sync::freeFunction`, `Sync::KeptBases`, `SyncRun::start()`\n",
            {"sync/Members.h": MEMBERS})
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), [
            "sync/DESIGN.md:1: Sync::FreshWriters::holdSameCards (no holdSameCards in FreshWriters)",
            "sync/DESIGN.md:1: FreshWriters::keep() (no keep in FreshWriters)",
            "sync/DESIGN.md:1: KeptBases::holdSameCards (no holdSameCards in KeptBases)",
            "sync/DESIGN.md:2: FreshWriters::stillHere() (no stillHere in the tree)",
        ])

    def test_a_class_with_a_base_from_outside_the_tree_may_take_a_member_from_there_not_from_the_tree(self):
        code, out = self.check(
            "`SyncWindow::show()`, `SyncWindow::reloadList`, `SyncWindow::keep`, `Sync::KeptBase`\n",
            {"sync/SyncWindow.h": "class SyncWindow : public QWidget, public Base {\n    void reloadList();\n};\n",
             "sync/Uses.cpp": "void f(SyncWindow& w) { w.show(); }\n",
             "sync/Members.h": MEMBERS})
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), ["sync/DESIGN.md:1: SyncWindow::keep (no keep in SyncWindow)"])

    def test_the_tail_of_a_prefixed_name_and_a_prefix_ending_in_an_underscore_pass(self):
        code, out = self.check("`getdents64`, `SYS_`, `DBX_`\n")
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines(), ["sync/DESIGN.md:1: DBX_ (no name beginning with DBX_ in the tree)"])


if __name__ == "__main__":
    unittest.main()
