#include "output/dirlock.h"

#include "model/error.h"
#include "output/descriptor.h"

#include <cstdio>
#include <string>
#include <windows.h>

namespace zapata {

std::string descriptorsExhausted() {
  return "no descriptor is left for it: the C runtime's open files, the standard streams and "
         "the lock of the working directory take them all";
}

// Windows locks no directory: the lock is a mutex named after the directory's
// volume and file index, which names the directory however it is reached and
// leaves nothing in it. The mutex goes with the process, however it ends (a
// mutex its owner left is acquired as abandoned).
DirectoryLock::DirectoryLock(const char *resultName) {
  const std::string file = std::string(", unit 1, file ") + resultName;
  const HANDLE dir = ::CreateFileW(L".", 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = dir != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(dir, &info) != 0;
  if (dir != INVALID_HANDLE_VALUE) {
    ::CloseHandle(dir);
  }
  HANDLE mutex = nullptr;
  if (known) {
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\zapata-directory-%08lx-%08lx%08lx",
                  info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
    mutex = ::CreateMutexW(nullptr, FALSE, name);
  }
  if (mutex == nullptr) {
    throw FatalError{errorPermissionDenied, "permission to access file denied" + file,
                     "the working directory cannot be opened, so it cannot be locked: two runs "
                     "in it could mix their result files; run zapata in another directory"};
  }
  held = reinterpret_cast<long long>(mutex);
}

void DirectoryLock::take() {
  if (taken) {
    return;
  }
  const HANDLE mutex = reinterpret_cast<HANDLE>(held);
  if (::WaitForSingleObject(mutex, 0) == WAIT_TIMEOUT) {
    warnOfLockWait(isTerminal(2));
    ::WaitForSingleObject(mutex, INFINITE);
  }
  taken = true;
}

bool DirectoryLock::tryTake() {
  taken = taken || ::WaitForSingleObject(reinterpret_cast<HANDLE>(held), 0) != WAIT_TIMEOUT;
  return taken;
}

void DirectoryLock::release() {
  if (taken) {
    ::ReleaseMutex(reinterpret_cast<HANDLE>(held));
    taken = false;
  }
}

// The renames are written through (MOVEFILE_WRITE_THROUGH): nothing is left
// to make durable.
bool DirectoryLock::sync() { return true; }

DirectoryLock::~DirectoryLock() {
  if (held >= 0) {
    release();
    ::CloseHandle(reinterpret_cast<HANDLE>(held));
  }
}

} // namespace zapata
