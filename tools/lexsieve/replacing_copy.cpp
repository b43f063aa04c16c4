/*
 * Writes a file's replacement under a temporary name beside it, then moves it over the original.
 * The copy is opened without sharing, so Close must come before RenameIntoPlace, and Placed after
 * it tells the destructor that nothing is left to delete.
 */
#include "tools/lexsieve/replacing_copy.h"

// The handle goes first: while it is open without sharing, the delete would fail.
TemporaryCopy::~TemporaryCopy() {
  file_.reset();
  if (!path_.empty()) DeleteFileA(path_.c_str());
}

DWORD TemporaryCopy::Create(const std::string &replaced) {
  DWORD error = ERROR_FILE_EXISTS;
  // Only a name already taken moves on to the next number; other errors end the loop.
  for (unsigned attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    const std::string path = replaced + "." + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(attempt) + ".new";
    file_.reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) {
      path_ = path;
      return ERROR_SUCCESS;
    }
    error = GetLastError();
  }
  return error;
}

bool TemporaryCopy::Close(DWORD *error) {
  // Ownership is released before closing, so a failed close is not tried again by the destructor.
  if (CloseHandle(file_.release())) return true;
  *error = GetLastError();
  return false;
}

bool WriteAll(HANDLE file, const unsigned char *bytes, DWORD length, DWORD *error) {
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(file, bytes, length, &written, nullptr)) {
      *error = GetLastError();
      return false;
    }
    // Zero bytes written would loop forever, and more than length would wrap the unsigned count.
    if (written == 0 || written > length) {
      *error = ERROR_WRITE_FAULT;
      return false;
    }
    bytes += written;
    length -= written;
  }
  return true;
}

// MoveFileEx replaces the file in one step, and with WRITE_THROUGH returns only once the rename
// is on disk.
DWORD RenameIntoPlace(const std::string &from, const std::string &to, unsigned *retries) {
  const ULONGLONG deadline = GetTickCount64() + kRenameRetryMilliseconds;
  for (;;) {
    if (MoveFileExA(from.c_str(), to.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return ERROR_SUCCESS;
    }
    const DWORD error = GetLastError();
    const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
    if (!held || GetTickCount64() >= deadline) return error;
    ++*retries;
    Sleep(1);
  }
}
