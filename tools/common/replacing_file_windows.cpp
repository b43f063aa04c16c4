#include <windows.h>

#include "tools/common/replacing_file.h"
#include "tools/common/win32_text.h"

bool ReplacingFile::Place(RenameWait *wait) {
  RenameWait waited;
  const ULONGLONG started = GetTickCount64();
  const ULONGLONG deadline = started + kRenameRetryMilliseconds;
  for (;;) {
    const bool renamed = PlaceAtOnce();
    if (waited.retries > 0) waited.milliseconds = GetTickCount64() - started;
    if (wait != nullptr) *wait = waited;
    if (renamed) return true;
    if (!HeldByAnother(error_)) return false;
    if (GetTickCount64() >= deadline) {
      // Held, or a rename that is refused for another reason (the file may not be replaced):
      // asked once, as the rename asks, for the access that a screening call's sharing refuses.
      waited.gave_up = true;
      UniqueFile probe(CreateFileW(WidePath(path_).c_str(), DELETE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
      waited.held = !probe && GetLastError() == ERROR_SHARING_VIOLATION;
      if (wait != nullptr) *wait = waited;
      return false;
    }
    Sleep(RenameRetryDelay(waited.retries));
    ++waited.retries;
  }
}
