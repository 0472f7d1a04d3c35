// poll() as the Windows build needs it: the C runtime's descriptors never
// refuse a write for want of room (no descriptor is non-blocking there), so
// a wait for room returns at once.
#pragma once

struct pollfd {
  int fd;
  short events;
  short revents;
};

#define POLLOUT 0x0004

inline int poll(pollfd *fds, unsigned long count, int) {
  for (unsigned long k = 0; k < count; ++k) {
    fds[k].revents = fds[k].events;
  }
  return static_cast<int>(count);
}
