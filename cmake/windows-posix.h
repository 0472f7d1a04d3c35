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
