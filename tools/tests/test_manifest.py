"""The --out directory of a sweep or a design: what the tool wrote is told
from what it did not, and only the first is ever removed."""

import json
import os
import sys
import tempfile
import unittest
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from zapata import arguments, files, manifest  # noqa: E402


def write(path, data=b"x"):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def tree(root):
    found = []
    for here, dirs, names in os.walk(root):
        rel = os.path.relpath(here, root)
        found += [os.path.normpath(os.path.join(rel, n)) for n in dirs + names]
    return sorted(found)


class OutCase(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.root = tmp.name
        self.out = os.path.join(self.root, "sweep")

    def sweep_into(self, out=None):
        """What a sweep of two runs writes, listed first and then written."""
        out = out or self.out
        m = manifest.open_out(out, "zapata-sweep")
        m.add_directory("fr_10", "fr_20")
        for run in ("fr_10", "fr_20"):
            m.add(f"{run}/input.txt", f"{run}/stderr.txt", f"{run}/acelero2.txt")
        m.add("runs.txt", "sweep.csv")
        m.add_pattern("slurm-*.log")
        m.save()
        for name in ("fr_10/input.txt", "fr_10/acelero2.txt", "fr_20/input.txt",
                     "runs.txt", "sweep.csv", "slurm-7_1.log"):
            write(os.path.join(out, name))
        # The program's own hidden names while it writes its set.
        write(os.path.join(out, "fr_20", ".acelero2.txt.zapata-new"))
        write(os.path.join(out, "fr_20", ".zapata-commit"))
        return m


class OpenOutTest(OutCase):
    def test_a_missing_out_is_made_and_an_own_one_taken(self):
        self.sweep_into()
        again = manifest.open_out(self.out, "zapata-sweep")
        self.assertEqual(again.foreign(), [])
        self.assertIn("fr_10/acelero2.txt", again.names)

    def test_foreign_files_are_refused_without_replace(self):
        self.sweep_into()
        for name in ("informe.pdf", "fr_10/mine.txt", "notes/a.txt", ".hidden",
                     ".sweep.csv.zapata-old.bak"):
            with self.subTest(name=name):
                write(os.path.join(self.out, name), b"mine")
                with self.assertRaises(arguments.ArgumentError) as caught:
                    manifest.open_out(self.out, "zapata-sweep")
                self.assertIn(repr(name.split("/")[0] if name.startswith("notes") else name),
                              str(caught.exception))
                os.remove(os.path.join(self.out, name))

    def test_an_out_of_an_earlier_version_holds_only_foreign_files(self):
        write(os.path.join(self.out, "fr_10", "input.txt"))
        with self.assertRaises(arguments.ArgumentError):
            manifest.open_out(self.out, "zapata-sweep")
        m = manifest.open_out(self.out, "zapata-sweep", replace=True)
        self.assertEqual(m.remove(), set())
        with self.assertRaises(arguments.ArgumentError):
            m.check_free([], directories=["fr_10"])

    def test_places_that_are_never_an_out(self):
        home = os.path.join(self.root, "home")
        os.mkdir(home)
        write(os.path.join(self.root, "case", "in.txt"))
        with mock.patch.dict(os.environ, {"HOME": home}):
            for out, inputs in (("/", ()), (home, ()), (home + "/", ()),
                                (os.path.join(self.root, "case"),
                                 (os.path.join(self.root, "case", "in.txt"),))):
                with self.subTest(out=out):
                    with self.assertRaises(arguments.ArgumentError):
                        manifest.open_out(out, "zapata-sweep", inputs, replace=True)
        self.assertEqual(sorted(os.listdir(home)), [])

    def test_a_file_or_a_fifo_is_not_an_out(self):
        write(os.path.join(self.root, "plain"))
        os.mkfifo(os.path.join(self.root, "fifo"))
        for name in ("plain", "fifo"):
            with self.subTest(name=name):
                with self.assertRaises(arguments.ArgumentError):
                    manifest.open_out(os.path.join(self.root, name), "zapata-sweep",
                                      replace=True)

    def test_a_manifest_that_is_not_one_is_refused(self):
        for data in (b"{", b"[]", b'{"format": 1, "files": ["../../etc/passwd"]}',
                     b'{"format": 1, "files": ["/etc/passwd"]}', b"\xff"):
            with self.subTest(data=data):
                write(os.path.join(self.out, manifest.NAME), data)
                with self.assertRaises(arguments.ArgumentError):
                    manifest.open_out(self.out, "zapata-sweep", replace=True)


class ReplaceTest(OutCase):
    def test_replace_removes_only_what_the_manifest_names(self):
        self.sweep_into()
        outside = os.path.join(self.root, "outside")
        write(os.path.join(outside, "victim.txt"), b"mine")
        write(os.path.join(self.out, "informe.pdf"), b"mine")
        write(os.path.join(self.out, "fr_10", "asentamientos.png"), b"mine")
        os.symlink(outside, os.path.join(self.out, "link"))
        m = manifest.open_out(self.out, "zapata-sweep", replace=True)
        m.remove()
        m.save()
        self.assertEqual(tree(self.out), [manifest.NAME, "fr_10", "fr_10/asentamientos.png",
                                          "informe.pdf", "link"])
        self.assertEqual(tree(outside), ["victim.txt"])
        # What is left is the user's: still refused without --replace.
        with self.assertRaises(arguments.ArgumentError):
            manifest.open_out(self.out, "zapata-sweep")

    def test_a_symlinked_run_directory_is_neither_followed_nor_written(self):
        self.sweep_into()
        outside = os.path.join(self.root, "outside")
        write(os.path.join(outside, "acelero2.txt"), b"mine")
        run = os.path.join(self.out, "fr_10")
        for name in os.listdir(run):
            os.remove(os.path.join(run, name))
        os.rmdir(run)
        os.symlink(outside, run)
        with self.assertRaises(arguments.ArgumentError) as caught:
            manifest.open_out(self.out, "zapata-sweep")
        self.assertIn("'fr_10'", str(caught.exception))
        m = manifest.open_out(self.out, "zapata-sweep", replace=True)
        m.remove()
        self.assertTrue(os.path.islink(run))
        self.assertEqual(tree(outside), ["acelero2.txt"])
        with self.assertRaises(arguments.ArgumentError) as caught:
            m.check_free([], directories=["fr_10"])
        self.assertIn("symbolic link", str(caught.exception))

    def test_a_listed_name_replaced_by_a_link_or_a_fifo_is_not_ours(self):
        self.sweep_into()
        target = os.path.join(self.root, "victim.txt")
        write(target, b"mine")
        os.remove(os.path.join(self.out, "sweep.csv"))
        os.symlink(target, os.path.join(self.out, "sweep.csv"))
        os.mkfifo(os.path.join(self.out, "fr_10", "input.txt.fifo"))
        m = manifest.open_out(self.out, "zapata-sweep", replace=True)
        m.remove()
        self.assertTrue(os.path.islink(os.path.join(self.out, "sweep.csv")))
        with self.assertRaises(arguments.ArgumentError):
            m.check_free(["sweep.csv"])
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"mine")

    def test_check_free_takes_absent_and_own_names(self):
        m = self.sweep_into()
        m.check_free(["sweep.csv", "fr_10/input.txt", "sweep.png"], directories=["fr_10", "fr_30"])
        write(os.path.join(self.out, "sweep.png"), b"mine")
        with self.assertRaises(arguments.ArgumentError):
            m.check_free(["sweep.png"])
        with self.assertRaises(arguments.ArgumentError):
            m.check_free([], directories=["sweep.csv"])

    def test_the_manifest_is_written_whole(self):
        m = self.sweep_into()
        m.add("new\nline.txt")
        m.save()
        with open(os.path.join(self.out, manifest.NAME), "rb") as f:
            data = json.loads(f.read().decode("ascii"))
        self.assertIn("new\nline.txt", data["files"])
        self.assertEqual([n for n in os.listdir(self.out) if files.is_temporary(n)], [])


if __name__ == "__main__":
    unittest.main()
