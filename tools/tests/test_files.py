"""Reads that a FIFO cannot hang and writes that a link cannot redirect:
the odd files a user or another program can leave in a tool's place."""

import os
import stat
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))

from zapata import files  # noqa: E402


class PlaceCase(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.dir = tmp.name
        self.outside = os.path.join(self.dir, "outside")
        os.mkdir(self.outside)
        self.victim = os.path.join(self.outside, "victim.txt")
        with open(self.victim, "wb") as f:
            f.write(b"mine\n")

    def path(self, name):
        return os.path.join(self.dir, name)

    def odd_places(self, name):
        """(what, path) for each odd file in the place of `name`."""
        places = []
        fifo = self.path("fifo-" + name)
        os.mkfifo(fifo)
        places.append(("fifo", fifo))
        link = self.path("link-" + name)
        os.symlink(self.victim, link)
        places.append(("symlink", link))
        dangling = self.path("dangling-" + name)
        os.symlink(os.path.join(self.outside, "new.txt"), dangling)
        places.append(("dangling symlink", dangling))
        directory = self.path("dir-" + name)
        os.mkdir(directory)
        places.append(("directory", directory))
        return places

    def assert_victim_untouched(self):
        with open(self.victim, "rb") as f:
            self.assertEqual(f.read(), b"mine\n")
        self.assertEqual(sorted(os.listdir(self.outside)), ["victim.txt"])


class ReadTest(PlaceCase):
    def test_a_fifo_or_a_directory_is_refused_without_waiting(self):
        # No writer ever opens these FIFOs: a blocking open would hang the
        # test until ctest's limit.
        fifo = self.path("acelero2.txt")
        os.mkfifo(fifo)
        for path in (fifo, self.dir, os.devnull):
            with self.subTest(path=path):
                with self.assertRaises(files.NotRegularFile) as caught:
                    files.read_bytes(path)
                self.assertIn("not a regular file", caught.exception.strerror)
                self.assertEqual(caught.exception.filename, path)

    def test_a_fifo_behind_a_link_is_refused_too(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        os.symlink(fifo, self.path("link"))
        with self.assertRaises(files.NotRegularFile):
            files.read_bytes(self.path("link"))

    def test_a_link_is_refused_where_it_is_not_followed(self):
        os.symlink(self.victim, self.path("link"))
        self.assertEqual(files.read_bytes(self.path("link")), b"mine\n")
        with self.assertRaises(files.NotRegularFile) as caught:
            files.read_bytes(self.path("link"), follow=False)
        self.assertIn("symbolic link", caught.exception.strerror)

    def test_text_and_a_missing_file(self):
        with open(self.path("a.txt"), "wb") as f:
            f.write(b"\xf3\r\n")
        with files.open_text(self.path("a.txt"), encoding="latin-1", newline="") as f:
            self.assertEqual(f.read(), "\xf3\r\n")
        with self.assertRaises(FileNotFoundError):
            files.read_bytes(self.path("missing"))


class WriteTest(PlaceCase):
    def test_an_output_replaces_a_regular_file_whole_and_keeps_a_hard_link(self):
        path = self.path("informe.pdf")
        with open(path, "wb") as f:
            f.write(b"old")
        os.link(path, self.path("backup.pdf"))
        files.write_bytes(path, b"new")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"new")
        with open(self.path("backup.pdf"), "rb") as f:
            self.assertEqual(f.read(), b"old")
        self.assertEqual(sorted(os.listdir(self.dir)), ["backup.pdf", "informe.pdf", "outside"])

    def test_a_new_file_has_the_mode_of_an_ordinary_one(self):
        old = os.umask(0o022)
        try:
            files.write_text(self.path("sweep.csv"), "a\n")
        finally:
            os.umask(old)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("sweep.csv")).st_mode), 0o644)

    def test_odd_files_in_an_outputs_place_are_refused_and_kept(self):
        for what, path in self.odd_places("informe.pdf"):
            with self.subTest(what=what):
                before = os.lstat(path)
                with self.assertRaises(files.NotRegularFile) as caught:
                    files.write_bytes(path, b"%PDF")
                self.assertIn("not replaced", caught.exception.strerror)
                after = os.lstat(path)
                self.assertEqual((before.st_ino, before.st_mode), (after.st_ino, after.st_mode))
        self.assert_victim_untouched()
        self.assertEqual([n for n in os.listdir(self.dir) if files.is_temporary(n)], [])

    def test_a_failure_while_writing_leaves_the_earlier_file(self):
        path = self.path("sweep.png")
        files.write_bytes(path, b"earlier")
        with self.assertRaises(RuntimeError):
            with files.replaced(path) as f:
                f.write(b"half")
                raise RuntimeError("the figure failed")
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"earlier")
        self.assertEqual(sorted(os.listdir(self.dir)), ["outside", "sweep.png"])

    def test_the_temporary_is_known_as_one(self):
        name = os.path.basename(self.path("x"))
        seen = []
        with files.replaced(self.path("x")) as f:
            seen = [n for n in os.listdir(self.dir) if n not in ("outside",)]
            f.write(b"1")
        self.assertEqual(len(seen), 1)
        self.assertTrue(files.is_temporary(seen[0]))
        self.assertEqual(files.temporary_of(seen[0]), name)
        self.assertIsNone(files.temporary_of(".x.zapata-new"))


class OneLineTest(unittest.TestCase):
    def test_control_characters_are_escaped(self):
        self.assertEqual(files.one_line("new\nline\r\t\x1b[31m\x85\u2028a\\b"),
                         "new\\nline\\r\\t\\x1b[31m\\x85\\u2028a\\\\b")
        self.assertEqual(files.one_line("caf\xe9 ni\xf1o.txt"), "caf\xe9 ni\xf1o.txt")


if __name__ == "__main__":
    unittest.main()
