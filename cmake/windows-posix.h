// The few POSIX names the shared sources use that the MinGW-w64 headers lack,
// given their Windows meaning; included ahead of every source of the
// Windows build.
#pragma once

#include <fcntl.h>

// Descriptors opened by the program are not inherited (there are no child
// processes to inherit them anyway) and always carry bytes as they are: no
// CR is ever added before an LF.
#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif

// A write of at most this many bytes is not split by the C runtime.
#ifndef PIPE_BUF
#define PIPE_BUF 4096
#endif

#include <errno.h>
#include <io.h>

// Access checks as the C runtime makes them (on a directory, whether it is
// read-only).
#ifndef AT_FDCWD
#define AT_FDCWD (-100)
#define AT_EACCESS 0x200
inline int faccessat(int, const char *path, int mode, int) { return _access(path, mode); }
#endif

// fcntl() for the one question asked of it: whether a descriptor is open.
#ifndef F_GETFD
#define F_GETFD 1
inline int fcntl(int fd, int) {
  if (_get_osfhandle(fd) == -1) {
    errno = EBADF;
    return -1;
  }
  return 0;
}
#endif

// Flags of open() that the C runtime has no use for: it follows no links in
// an open of a plain name (driver/places_windows.cpp looks for links itself),
// opens no FIFO the way POSIX does, and never makes a console the
// controlling terminal. A file is synced with _commit.
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
inline int fsync(int fd) { return _commit(fd); }
