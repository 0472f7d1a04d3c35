#include "driver/places.h"

#include <io.h>
#include <windows.h>

namespace zapata {

// A link or a junction is a reparse point; nothing else is.
bool isSymbolicLink(const char *path) {
  const DWORD attributes = ::GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// The C runtime has no inode numbers: the volume and the file index of both
// handles are compared.
bool isSameFile(int fd, const char *path) {
  const intptr_t open = ::_get_osfhandle(fd);
  if (open == -1) {
    return false;
  }
  const HANDLE named =
      ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool same = ::GetFileInformationByHandle(reinterpret_cast<HANDLE>(open), &a) != 0 &&
                    ::GetFileInformationByHandle(named, &b) != 0 &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  ::CloseHandle(named);
  return same;
}

} // namespace zapata
