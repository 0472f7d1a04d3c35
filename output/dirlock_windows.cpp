#include "output/dirlock.h"

#include "output/descriptor.h"

#include <cstdio>
#include <windows.h>

namespace zapata {

// Windows locks no directory: the lock is a mutex named after the directory's
// volume and file index, which names the directory however it is reached and
// leaves nothing in it. The mutex goes with the process, however it ends (a
// mutex its owner left is acquired as abandoned).
DirectoryLock::DirectoryLock() {
  const HANDLE dir = ::CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (dir == INVALID_HANDLE_VALUE) {
    return;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = ::GetFileInformationByHandle(dir, &info) != 0;
  ::CloseHandle(dir);
  if (!known) {
    return;
  }
  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof name[0], L"Local\\zapata-directory-%08lx-%08lx%08lx",
                info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) {
    return;
  }
  held = reinterpret_cast<long long>(mutex);
  if (::WaitForSingleObject(mutex, 0) == WAIT_TIMEOUT) {
    warnOfLockWait(isTerminal(2));
    ::WaitForSingleObject(mutex, INFINITE);
  }
}

DirectoryLock::~DirectoryLock() {
  if (held >= 0) {
    const HANDLE mutex = reinterpret_cast<HANDLE>(held);
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
  }
}

} // namespace zapata
