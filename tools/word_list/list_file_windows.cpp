/*
 * Opens and reads a list through Win32 handles, and identifies files by volume serial number and
 * file index. Open refuses a directory and what is not a disk file, then has Stat record the size
 * and the time of last write; a later Stat of the same handle gives a stamp to compare with that
 * one. ReadOnce reads at the offset it is given, and system error texts are turned into UTF-8.
 */
#include <windows.h>

#include "tools/common/win32_text.h"
#include "tools/word_list/list_file.h"

namespace {

// To be called straight after the call that failed: another system call may replace the code.
std::string LastError() { return Utf8OfAnsi(ErrorText(GetLastError())); }

// The index comes in two halves: high 1 and low 2 give 0x100000002.
FileIdentity IdentityIn(const BY_HANDLE_FILE_INFORMATION &information) {
  return {information.dwVolumeSerialNumber,
          uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

}  // namespace

std::string SystemErrorText(unsigned long code) { return Utf8OfAnsi(ErrorText(DWORD(code))); }

bool IdentityOf(const std::string &path, FileIdentity *identity) {
  // No access asked: this open conflicts with no other, the list's own included.
  UniqueFile file(CreateFileW(WidePath(path).c_str(), 0,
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
  file_.reset(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file_) {
    // Taken first, since the calls that build the text may replace the last error.
    const DWORD code = GetLastError();
    error_ = Utf8OfAnsi(OpenErrorText(WidePath(path), code));
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file_.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file_.get(), &information)) {
    error_ = "not a regular file (a pipe or a device?): give it as a file";
    file_.reset();
    return false;
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error_ = kFolderNotFile;
    file_.reset();
    return false;
  }
  identity_ = IdentityIn(information);
  return Stat(&opened_);
}

bool ListFile::Stat(Stamp *stamp) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file_.get(), &information)) return Failed(LastError());
  *stamp = {uint64_t(information.nFileSizeHigh) << 32 | information.nFileSizeLow,
            uint64_t(information.ftLastWriteTime.dwHighDateTime) << 32 |
                information.ftLastWriteTime.dwLowDateTime};
  return true;
}

bool ListFile::Size(uint64_t *size) {
  *size = opened_.size;
  return bool(file_);
}

// At most a DWORD's worth at a time. The end of the file is a read of 0 bytes.
bool ListFile::ReadOnce(uint64_t offset, unsigned char *bytes, size_t length, size_t *got) {
  OVERLAPPED at = {};
  // The offset is split in two as well: 0x100000005 gives Offset 5 and OffsetHigh 1.
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  // ReadFile takes a 32-bit length: a request for 5 GiB asks for 1 GiB, and *got tells how much
  // came.
  const DWORD asked = length > (DWORD(1) << 30) ? (DWORD(1) << 30) : DWORD(length);
  DWORD read = 0;
  *got = 0;
  if (ReadFile(file_.get(), bytes, asked, &read, &at)) {
    *got = read;
    return true;
  }
  // With an offset in OVERLAPPED, a read at the end of the file fails with this code; *got is
  // already 0.
  if (GetLastError() == ERROR_HANDLE_EOF) return true;
  return Failed(LastError());
}
