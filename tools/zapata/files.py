"""Files the tools read and write, opened so that an odd file in their
place can neither hang a tool nor be written through.

A FIFO named acelero2.txt would block an ordinary open for ever, and a
symbolic link named informe.pdf would have a figure written over whatever it
points at. So every file is opened for reading without blocking and read only
when it is a regular file, and every output is written to a temporary beside
it and renamed over the name once complete: the rename replaces the name,
never what a link points at, and a tool that fails or is killed while writing
leaves the earlier file whole.

    read_bytes(path)          -> bytes      a regular file's bytes
    open_text(path, ...)                    a regular file, read as text
    replaced(path, mode)                    a context: the file to write;
                                            renamed over path on success
    write_bytes(path, data) / write_text(path, text, ...)

A refusal is a NotRegularFile, an OSError whose strerror says what the name
holds, so that the tools' usual 'PATH: strerror' line reports it.
"""

import contextlib
import errno
import io
import os
import secrets
import stat

# The hidden temporary of an output NAME: '.NAME.<hex>.zapata-new'.
TEMPORARY_SUFFIX = ".zapata-new"


class NotRegularFile(OSError):
    """A name the tools neither read nor replace: it holds no regular file."""


def kind_of(mode):
    """What a file of this st_mode is, in words."""
    if stat.S_ISFIFO(mode):
        return "a FIFO"
    if stat.S_ISDIR(mode):
        return "a directory"
    if stat.S_ISLNK(mode):
        return "a symbolic link"
    if stat.S_ISSOCK(mode):
        return "a socket"
    if stat.S_ISCHR(mode) or stat.S_ISBLK(mode):
        return "a device"
    if stat.S_ISREG(mode):
        return "a file"
    return "not a regular file"


def _refusal(path, mode, doing="read"):
    return NotRegularFile(errno.EINVAL, f"not a regular file ({kind_of(mode)}); not {doing}",
                          os.fspath(path))


def open_fd(path, follow=True):
    """A descriptor of the regular file `path`, for reading. Opened without
    blocking (a FIFO does not wait for a writer) and, unless `follow`,
    without following a symbolic link in its last component."""
    flags = os.O_RDONLY | os.O_NONBLOCK | getattr(os, "O_CLOEXEC", 0)
    if not follow:
        flags |= getattr(os, "O_NOFOLLOW", 0)
    try:
        fd = os.open(path, flags)
    except OSError as e:
        if not follow and e.errno == errno.ELOOP:
            raise _refusal(path, stat.S_IFLNK) from None
        raise
    try:
        mode = os.fstat(fd).st_mode
        if not stat.S_ISREG(mode):
            raise _refusal(path, mode)
        # Reads of a regular file never block; the flag goes so that a
        # reader sees the file as an ordinary one.
        if hasattr(os, "set_blocking"):
            os.set_blocking(fd, True)
    except BaseException:
        os.close(fd)
        raise
    return fd


def read_bytes(path, follow=True, most=None):
    """The bytes of the regular file `path` (at most `most` of them when
    given); NotRegularFile for a FIFO, a directory, a device."""
    with os.fdopen(open_fd(path, follow), "rb") as f:
        return f.read() if most is None else f.read(most)


def open_text(path, follow=True, **text_options):
    """The regular file `path` opened for reading as text."""
    return io.TextIOWrapper(os.fdopen(open_fd(path, follow), "rb"), **text_options)


def is_temporary(name):
    """Whether `name` is the temporary of an output being written."""
    return name.startswith(".") and name.endswith(TEMPORARY_SUFFIX)


def temporary_of(name):
    """The output name a temporary is written for, or None."""
    if not is_temporary(name):
        return None
    body = name[1:-len(TEMPORARY_SUFFIX)]
    base, dot, token = body.rpartition(".")
    return base if dot and base and len(token) == 8 else None


def check_replaceable(path):
    """Refuses (NotRegularFile) a name an output may not replace: one that
    holds anything but a regular file (a symbolic link, a FIFO, a
    directory). A missing name is fine."""
    try:
        mode = os.lstat(path).st_mode
    except FileNotFoundError:
        return
    if not stat.S_ISREG(mode):
        raise _refusal(path, mode, "replaced")


@contextlib.contextmanager
def replaced(path, mode="wb", **text_options):
    """The file to write `path`'s new contents into: a temporary in the same
    directory, flushed, synced and renamed over `path` when the block ends
    without an exception, removed when it ends with one. A name that holds
    anything but a regular file is refused before anything is written."""
    path = os.fspath(path)
    check_replaceable(path)
    directory, name = os.path.split(path)
    while True:
        temporary = os.path.join(directory, f".{name}.{secrets.token_hex(4)}{TEMPORARY_SUFFIX}")
        try:
            # 0666 less the umask, as an ordinary open would make it.
            fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL
                         | getattr(os, "O_NOFOLLOW", 0) | getattr(os, "O_CLOEXEC", 0), 0o666)
            break
        except FileExistsError:
            continue
    try:
        with os.fdopen(fd, mode, **text_options) as f:
            yield f
            f.flush()
            os.fsync(f.fileno())
        check_replaceable(path)
        os.replace(temporary, path)
    except BaseException:
        with contextlib.suppress(OSError):
            os.unlink(temporary)
        raise


def write_bytes(path, data):
    with replaced(path, "wb") as f:
        f.write(data)


def write_text(path, text, encoding="utf-8", **text_options):
    with replaced(path, "w", encoding=encoding, **text_options) as f:
        f.write(text)


_CONTROL = {c: f"\\x{c:02x}" for c in list(range(0x20)) + list(range(0x7F, 0xA0))}
_CONTROL.update({0x09: "\\t", 0x0A: "\\n", 0x0D: "\\r", 0x5C: "\\\\",
                 0x2028: "\\u2028", 0x2029: "\\u2029"})


def one_line(name):
    """A name (of a file, as the user gave it) for one line of text: its
    control characters and line separators written as escapes, the rest as
    it is, so that a newline in a name cannot start a line of its own."""
    return name.translate(_CONTROL)


def error_text(error):
    """An OSError as one line: 'PATH: what' ('standard output: ...' for a
    write that names no file, as a full or a closed standard output)."""
    name = error.filename
    where = one_line(os.fsdecode(name)) if name is not None else "standard output"
    return f"{where}: {error.strerror or error}"
