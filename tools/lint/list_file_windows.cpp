#include "tools/lint/list_file.h"

#include <windows.h>

#include "tools/common/win32_text.h"

std::function<void(uint64_t offset)> ListFile::before_read;

namespace {

std::string LastError() { return ErrorText(GetLastError()); }

FileIdentity IdentityIn(const BY_HANDLE_FILE_INFORMATION &information) {
  // The file index comes in two halves: high 1 and low 5 make 0x100000005. The cast must come
  // before the shift, which would otherwise be done in 32 bits.
  return {information.dwVolumeSerialNumber,
          uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

}  // namespace

bool StandardErrorIsConsole() {
  DWORD mode = 0;
  // GetConsoleMode fails for a handle that is no console, which is the whole test; the mode itself
  // is not used.
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool IdentityOf(const std::string &path, FileIdentity *identity) {
  // No access asked: this open conflicts with no other, the list's own included.
  UniqueFile file(CreateFileA(path.c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  if (!file || !GetFileInformationByHandle(file.get(), &information)) return false;
  *identity = IdentityIn(information);
  return true;
}

ListFile::~ListFile() = default;

bool ListFile::Open(const std::string &path) {
  // Shared for reading only: no one may write the list while it is read.
  file_.reset(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) {
    error_ = LastError();
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file_.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file_.get(), &information)) {
    error_ = "not a regular file (a pipe or a device?): give the list as a file";
    file_.reset();
    return false;
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error_ = "a directory, not a word list";
    file_.reset();
    return false;
  }
  identity_ = IdentityIn(information);
  return Stat(&opened_);
}

bool ListFile::Stat(Stamp *stamp) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file_.get(), &information)) {
    error_ = LastError();
    return false;
  }
  *stamp = {uint64_t(information.nFileSizeHigh) << 32 | information.nFileSizeLow,
            uint64_t(information.ftLastWriteTime.dwHighDateTime) << 32 |
                information.ftLastWriteTime.dwLowDateTime};
  return true;
}

bool ListFile::Size(uint64_t *size) {
  *size = opened_.size;
  return bool(file_);
}

bool ListFile::Changed() {
  error_ = "the list changed while it was read";
  return false;
}

bool ListFile::Unchanged() {
  Stamp now;
  return Stat(&now) && now.size == opened_.size && now.changed == opened_.changed;
}

namespace {

// One positional read of at most a DWORD's worth; false with the error on failure. The end of
// the file is a read of 0 bytes.
bool ReadOnce(HANDLE file, uint64_t offset, unsigned char *bytes, size_t length, DWORD *got) {
  OVERLAPPED at = {};
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  const DWORD asked = length > (DWORD(1) << 30) ? (DWORD(1) << 30) : DWORD(length);
  *got = 0;
  if (ReadFile(file, bytes, asked, got, &at)) return true;
  if (GetLastError() == ERROR_HANDLE_EOF) {
    *got = 0;
    return true;
  }
  return false;
}

}  // namespace

bool ListFile::ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) {
  *count = 0;
  if (before_read) before_read(offset);
  DWORD got = 0;
  if (offset >= opened_.size) {
    // The end as it was at the open: a byte past it, or a new size or time, is a change.
    unsigned char probe;
    if (!ReadOnce(file_.get(), opened_.size, &probe, 1, &got)) {
      error_ = LastError();
      return false;
    }
    if (got > 0 || !Unchanged()) return Changed();
    return true;
  }
  const uint64_t left = opened_.size - offset;
  const size_t wanted = left < length ? size_t(left) : length;
  size_t done = 0;
  while (done < wanted) {
    if (!ReadOnce(file_.get(), offset + done, bytes + done, wanted - done, &got)) {
      error_ = LastError();
      return false;
    }
    if (got == 0) return Changed();  // shorter than at the open
    done += got;
  }
  *count = done;
  return true;
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string &path) {
  path_ = path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = path + ".tmp-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(attempt);
    file_.reset(CreateFileA(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file_) return true;
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  error_ = LastError();
  temporary_.clear();
  return false;
}

bool ReplacingFile::Write(const unsigned char *bytes, size_t length) {
  while (length > 0) {
    const DWORD asked = length > (DWORD(1) << 30) ? (DWORD(1) << 30) : DWORD(length);
    DWORD written = 0;
    if (!WriteFile(file_.get(), bytes, asked, &written, nullptr) || written == 0) {
      error_ = LastError();
      return false;
    }
    bytes += written;
    length -= written;
  }
  return true;
}

bool ReplacingFile::Commit() {
  bool done = FlushFileBuffers(file_.get()) != 0;
  if (!done) error_ = LastError();
  file_.reset();
  if (done && !MoveFileExA(temporary_.c_str(), path_.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error_ = LastError();
    done = false;
  }
  if (done) temporary_.clear();
  Discard();
  return done;
}

void ReplacingFile::Discard() {
  file_.reset();
  if (!temporary_.empty()) DeleteFileA(temporary_.c_str());
  temporary_.clear();
}
