#include <windows.h>

#include "tools/common/replacing_file.h"
#include "tools/common/win32_text.h"

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string &path) {
  path_ = path;
  code_ = ERROR_FILE_EXISTS;
  for (unsigned attempt = 0; attempt < 100 && code_ == ERROR_FILE_EXISTS; ++attempt) {
    const std::string name = TemporaryName(path, GetCurrentProcessId(), attempt);
    file_.reset(CreateFileW(WidePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) {
      temporary_ = name;
      return true;
    }
    code_ = GetLastError();
  }
  return false;
}

bool ReplacingFile::Write(const unsigned char *bytes, size_t length) {
  while (length > 0) {
    const DWORD asked = length > (DWORD(1) << 30) ? (DWORD(1) << 30) : DWORD(length);
    DWORD written = 0;
    if (!WriteFile(file_.get(), bytes, asked, &written, nullptr)) {
      code_ = GetLastError();
      return false;
    }
    if (written == 0 || written > asked) {
      code_ = ERROR_WRITE_FAULT;
      return false;
    }
    bytes += written;
    length -= written;
  }
  return true;
}

bool ReplacingFile::Flush() {
  if (FlushFileBuffers(file_.get())) return true;
  code_ = GetLastError();
  return false;
}

bool ReplacingFile::Close() {
  if (CloseHandle(file_.release())) return true;
  code_ = GetLastError();
  return false;
}

// MoveFileEx replaces the file in one step, and with WRITE_THROUGH returns only once the rename
// is on disk.
bool ReplacingFile::Place(RenameWait *wait) {
  RenameWait waited;
  const ULONGLONG started = GetTickCount64();
  const ULONGLONG deadline = started + kRenameRetryMilliseconds;
  for (;;) {
    const bool renamed = MoveFileExW(WidePath(temporary_).c_str(), WidePath(path_).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    code_ = renamed ? ERROR_SUCCESS : GetLastError();
    if (waited.retries > 0) waited.milliseconds = GetTickCount64() - started;
    if (wait != nullptr) *wait = waited;
    if (renamed) {
      temporary_.clear();
      return true;
    }
    const bool held = code_ == ERROR_ACCESS_DENIED || code_ == ERROR_SHARING_VIOLATION;
    if (!held) return false;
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

void ReplacingFile::Discard() {
  file_.reset();
  if (!temporary_.empty()) DeleteFileW(WidePath(temporary_).c_str());
  temporary_.clear();
}
