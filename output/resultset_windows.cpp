#include "output/resultset.h"

#include <cerrno>
#include <string>
#include <windows.h>

namespace zapata {

namespace {

// The result names are ASCII.
std::wstring wide(const std::string &name) { return std::wstring(name.begin(), name.end()); }

// errno for the last Windows error, as far as the callers tell them apart.
void setErrno() {
  const DWORD e = ::GetLastError();
  errno = e == ERROR_ACCESS_DENIED || e == ERROR_WRITE_PROTECT     ? EACCES
          : e == ERROR_DISK_FULL || e == ERROR_HANDLE_DISK_FULL    ? ENOSPC
          : e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                   : EIO;
}

} // namespace

EntryKind entryKind(const std::string &name) {
  const DWORD a = ::GetFileAttributesW(wide(name).c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = ::GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? EntryKind::Absent
                                                                  : EntryKind::Other;
  }
  if ((a & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return EntryKind::Link;
  }
  if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return EntryKind::Directory;
  }
  if ((a & FILE_ATTRIBUTE_DEVICE) != 0) {
    return EntryKind::Device;
  }
  return EntryKind::Regular;
}

bool entryWritable(const std::string &name) {
  const DWORD a = ::GetFileAttributesW(wide(name).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY) == 0;
}

bool keepEntry(const std::string &name, const std::string &kept) {
  if (::CreateHardLinkW(wide(kept).c_str(), wide(name).c_str(), nullptr) != 0 ||
      ::MoveFileExW(wide(name).c_str(), wide(kept).c_str(), MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  setErrno();
  return false;
}

bool replaceEntry(const std::string &from, const std::string &to) {
  if (::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
    return true;
  }
  setErrno();
  return false;
}

bool removeEntry(const std::string &name) {
  if (::DeleteFileW(wide(name).c_str()) != 0) {
    return true;
  }
  const DWORD e = ::GetLastError();
  if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
    return true;
  }
  setErrno();
  return false;
}

// A console's Ctrl+C reaches the process on a thread of its own, which the
// renames cannot hold back; the marker covers it as it covers a kill.
void holdEndingSignals(bool) {}

} // namespace zapata
