"""What a sweep or a design wrote in its --out directory, so that it touches
nothing else there.

The tool lists in DIR/.zapata-manifest every name it is about to write (its
run directories, each run's input and console, the files the program writes
in a run directory, its tables, figures and reports) before it writes them.
A later sweep into the same DIR then tells its own files from the user's: a
DIR holding anything the manifest does not name is refused, and --replace
removes only what the manifest names and never writes over anything else.

    check_place(out_dir, inputs)     refuses /, a home, an input's directory
    open_out(out_dir, tool, ...)     -> Manifest   the directory, checked
    Manifest.add / add_pattern / save / remove / check_free

A refusal is an ArgumentError: one line, exit status 2.
"""

import contextlib
import fnmatch
import json
import os
import pwd
import stat

from . import arguments
from . import files

NAME = ".zapata-manifest"
FORMAT = 1
# The hidden names the program keeps beside its result files while it
# writes them (the new and the kept set, the mark of a set being renamed).
PROGRAM_SUFFIXES = (".zapata-new", ".zapata-old")
PROGRAM_MARKS = (".zapata-commit",)
# Foreign names shown in a refusal.
SHOWN = 3


def _real(path):
    return os.path.realpath(os.path.abspath(path))


def homes():
    """The home directories of this system's users and of this session."""
    found = set()
    for home in [os.environ.get("HOME"), os.path.expanduser("~")]:
        if home:
            found.add(_real(home))
    try:
        for entry in pwd.getpwall():
            if entry.pw_dir and entry.pw_dir != "/":
                found.add(_real(entry.pw_dir))
    except OSError:
        pass
    return found


def check_place(out_dir, inputs=()):
    """Refuses an --out that holds far more than the tool's own files ever
    could: the root, a home directory, the directory of an input."""
    if not out_dir:
        raise arguments.ArgumentError("--out: an empty name; name a directory")
    where = _real(out_dir)
    if where == os.path.realpath("/"):
        raise arguments.ArgumentError(f"--out {arguments.shown(out_dir)}: the root "
                                      "directory; name a directory of the tool's own")
    if where in homes():
        raise arguments.ArgumentError(f"--out {arguments.shown(out_dir)}: a home "
                                      "directory; name a directory of the tool's own")
    for path in inputs:
        # The directory the name is in, and the one a link named leads to.
        if where in (_real(os.path.dirname(os.path.abspath(path))),
                     os.path.dirname(_real(path))):
            raise arguments.ArgumentError(
                f"--out {arguments.shown(out_dir)}: the directory of "
                f"{arguments.shown(path)}; name a directory of the tool's own")


def _join(*parts):
    return "/".join(p for p in parts if p)


class Manifest:
    """The names a tool wrote in out_dir, relative to it, '/' between parts."""

    def __init__(self, out_dir, tool, directories=(), names=(), patterns=(), owner=None):
        self.out_dir = out_dir
        self.tool = tool
        self.owner = owner or tool  # the tool that wrote what is listed
        self.directories = set(directories)
        self.names = set(names)
        self.patterns = set(patterns)

    # --- what is ours -------------------------------------------------------

    def _listed_file(self, relpath):
        if relpath in self.names:
            return True
        directory, _, name = relpath.rpartition("/")
        return any(fnmatch.fnmatchcase(name, p.rpartition("/")[2])
                   for p in self.patterns if p.rpartition("/")[0] == directory)

    def ours(self, relpath, mode):
        """Whether the entry `relpath` of st_mode `mode` is one the tool
        wrote: a listed directory, a listed regular file, the temporary of
        one, or the program's own hidden names in a listed directory."""
        if stat.S_ISDIR(mode):
            return relpath in self.directories
        if not stat.S_ISREG(mode):
            return False
        directory, _, name = relpath.rpartition("/")
        if relpath == NAME or self._listed_file(relpath):
            return True
        if directory and directory not in self.directories:
            return False
        if name in PROGRAM_MARKS:
            return True
        base = files.temporary_of(name)
        if base is None:
            for suffix in PROGRAM_SUFFIXES:
                if name.startswith(".") and name.endswith(suffix):
                    base = name[1:-len(suffix)]
        return base is not None and (base == NAME or self._listed_file(_join(directory, base)))

    def foreign(self, most=SHOWN + 1):
        """Up to `most` entries of out_dir the tool did not write; the
        directories it did write are looked into, no others."""
        found = []
        pending = [""]
        while pending and len(found) < most:
            relative = pending.pop()
            try:
                entries = sorted(os.scandir(os.path.join(self.out_dir, relative)),
                                 key=lambda e: e.name)
            except FileNotFoundError:
                continue
            for entry in entries:
                relpath = _join(relative, entry.name)
                mode = entry.stat(follow_symlinks=False).st_mode
                if not self.ours(relpath, mode):
                    found.append(relpath)
                    if len(found) >= most:
                        break
                elif stat.S_ISDIR(mode):
                    pending.append(relpath)
        return found

    def _lstat(self, relpath):
        try:
            return os.lstat(os.path.join(self.out_dir, relpath)).st_mode
        except FileNotFoundError:
            return None

    def check_free(self, relpaths, directories=()):
        """Refuses (ArgumentError) when a name the tool is about to write is
        held by anything it did not write, or a directory it is about to
        make by anything but one of its own directories."""
        # The directories first: a name under a directory replaced by a link
        # would be looked up through the link.
        for relpath, want_dir in [(d, True) for d in directories] + [(r, False) for r in relpaths]:
            mode = self._lstat(relpath)
            if mode is None:
                continue
            if (stat.S_ISDIR(mode) != want_dir) or not self.ours(relpath, mode):
                what = files.kind_of(mode) if not stat.S_ISREG(mode) else "a file"
                raise arguments.ArgumentError(
                    f"--out {arguments.shown(self.out_dir)}: "
                    f"{arguments.shown(relpath)} is {what} this tool did not write, "
                    f"where it writes its own; move it, or choose another --out")

    # --- recording -----------------------------------------------------------

    def add(self, *relpaths):
        self.names.update(relpaths)

    def add_directory(self, *relpaths):
        self.directories.update(relpaths)

    def add_pattern(self, relpattern):
        """Names the tool's runners choose as they run ('slurm-*.log')."""
        self.patterns.add(relpattern)

    def save(self):
        """Writes the manifest (a temporary renamed over it): call it before
        writing what was added, so that a tool killed meanwhile still knows
        its files."""
        self.owner = self.tool
        data = {"format": FORMAT, "tool": self.tool,
                "directories": sorted(self.directories),
                "files": sorted(self.names), "patterns": sorted(self.patterns)}
        files.write_text(os.path.join(self.out_dir, NAME),
                         json.dumps(data, indent=1, ensure_ascii=True) + "\n",
                         encoding="ascii")

    # --- removing ------------------------------------------------------------

    def remove(self, keep=lambda relpath: False):
        """Removes what the manifest names (regular files and the temporaries
        of them, then its directories left empty), but for the names `keep`
        keeps; nothing that is not listed, and nothing through a link."""
        removed = set()
        pending = [""]
        directories = []
        while pending:
            relative = pending.pop()
            try:
                entries = list(os.scandir(os.path.join(self.out_dir, relative)))
            except (FileNotFoundError, NotADirectoryError):
                continue
            for entry in entries:
                relpath = _join(relative, entry.name)
                mode = entry.stat(follow_symlinks=False).st_mode
                if relpath == NAME or not self.ours(relpath, mode) or keep(relpath):
                    continue
                if stat.S_ISDIR(mode):
                    pending.append(relpath)
                    directories.append(relpath)
                else:
                    with contextlib.suppress(FileNotFoundError):
                        os.unlink(os.path.join(self.out_dir, relpath))
                    removed.add(relpath)
        for relpath in sorted(directories, key=lambda r: r.count("/"), reverse=True):
            try:
                os.rmdir(os.path.join(self.out_dir, relpath))
                removed.add(relpath)
            except OSError:
                pass  # it holds what the tool did not write, or what it keeps
        # What is listed and gone (removed now, or never written) leaves
        # the list; what is kept, or left because it is not the tool's, stays.
        def held(relpath):
            return keep(relpath) or self._lstat(relpath) is not None

        self.names = {n for n in self.names if held(n)}
        self.directories = {d for d in self.directories if held(d)}
        self.patterns = {p for p in self.patterns
                         if not p.rpartition("/")[0] or held(p.rpartition("/")[0])}
        return removed


def read(out_dir, tool):
    """The manifest of out_dir, an empty one when there is none; refused
    (ArgumentError) when the file is not one a tool wrote."""
    path = os.path.join(out_dir, NAME)
    try:
        data = json.loads(files.read_bytes(path, follow=False).decode("ascii"))
        if not (isinstance(data, dict) and data.get("format") == FORMAT):
            raise ValueError
        lists = [data.get(k, []) for k in ("directories", "files", "patterns")]
        if not all(isinstance(v, list) and all(isinstance(s, str) for s in v)
                   for v in lists):
            raise ValueError
        if any(s.startswith("/") or ".." in s.split("/") or not s
               for v in lists for s in v):
            raise ValueError
    except FileNotFoundError:
        return Manifest(out_dir, tool)
    except (ValueError, UnicodeDecodeError, OSError):
        raise arguments.ArgumentError(
            f"--out {arguments.shown(out_dir)}: {NAME} is not a list of the tools' "
            "files; choose another --out") from None
    return Manifest(out_dir, tool, *lists, owner=str(data.get("tool", tool)))


def open_out(out_dir, tool, inputs=(), replace=False, create=True, refuse_foreign=True):
    """The --out directory of a sweep or design, checked: made when missing
    (and `create`), refused when it is the root, a home or an input's
    directory, or (when `refuse_foreign`) holds anything its manifest does
    not name, unless `replace`. Returns its Manifest."""
    check_place(out_dir, inputs)
    try:
        mode = os.stat(out_dir).st_mode
    except FileNotFoundError:
        if not create:
            raise arguments.ArgumentError(
                f"--out {arguments.shown(out_dir)}: no such directory") from None
        os.makedirs(out_dir)
        return Manifest(out_dir, tool)
    if not stat.S_ISDIR(mode):
        raise arguments.ArgumentError(f"--out {arguments.shown(out_dir)}: "
                                      f"{files.kind_of(mode)}, not a directory")
    manifest = read(out_dir, tool)
    foreign = manifest.foreign() if refuse_foreign else []
    if foreign and not replace:
        names = ", ".join(arguments.shown(f) for f in foreign[:SHOWN])
        more = " and more" if len(foreign) > SHOWN else ""
        raise arguments.ArgumentError(
            f"--out {arguments.shown(out_dir)}: holds what this tool did not write "
            f"({names}{more}); choose another --out, or give --replace to replace "
            "only the tool's own files there")
    return manifest
