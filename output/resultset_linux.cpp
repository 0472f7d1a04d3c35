#include "output/resultset.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zapata {

EntryKind entryKind(const std::string &name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) {
    return errno == ENOENT ? EntryKind::Absent : EntryKind::Other;
  }
  switch (st.st_mode & S_IFMT) {
  case S_IFREG:
    return EntryKind::Regular;
  case S_IFDIR:
    return EntryKind::Directory;
  case S_IFLNK:
    return EntryKind::Link;
  case S_IFIFO:
    return EntryKind::Fifo;
  case S_IFSOCK:
    return EntryKind::Socket;
  case S_IFCHR:
  case S_IFBLK:
    return EntryKind::Device;
  default:
    return EntryKind::Other;
  }
}

bool entryWritable(const std::string &name) {
  return ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool keepEntry(const std::string &name, const std::string &kept) {
  // linkat without AT_SYMLINK_FOLLOW links the entry itself.
  return ::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, kept.c_str(), 0) == 0 ||
         ::rename(name.c_str(), kept.c_str()) == 0;
}

bool replaceEntry(const std::string &from, const std::string &to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool removeEntry(const std::string &name) { return ::unlink(name.c_str()) == 0 || errno == ENOENT; }

void holdEndingSignals(bool hold) {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaddset(&set, s);
  }
  ::pthread_sigmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

} // namespace zapata
