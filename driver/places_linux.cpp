#include "driver/places.h"

#include <sys/stat.h>

namespace zapata {

bool isSymbolicLink(const char *path) {
  struct stat st {};
  return ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool isSameFile(int fd, const char *path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::stat(path, &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

} // namespace zapata
