#include "output/descriptor.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace zapata {

Written writeAll(int fd, std::string_view data) {
  Written written;
  while (!data.empty()) {
    // A gibibyte at a time: the Windows runtime counts a write's bytes in an
    // unsigned int.
    const std::size_t chunk = std::min<std::size_t>(data.size(), std::size_t{1} << 30);
    const auto n = ::write(fd, data.data(), static_cast<unsigned>(chunk));
    if (n > 0) {
      written.bytes += static_cast<std::size_t>(n);
      data.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room{fd, POLLOUT, 0};
      ::poll(&room, 1, -1);
    } else {
      written.error = n < 0 ? errno : EIO;
      break;
    }
  }
  return written;
}

} // namespace zapata
