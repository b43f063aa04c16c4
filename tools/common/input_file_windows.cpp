/*
 * Opens and stamps the input through Win32 handles. Open refuses what is not a disk file, records
 * the identity and has Stat fill opened_, so that later stamps are made the same way and can be
 * compared for equality.
 */
#include <windows.h>

#include "tools/common/input_file.h"
#include "tools/common/win32_text.h"

namespace {

// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined:
// high 1 and low 2 give 4294967298.
FileIdentity IdentityIn(const BY_HANDLE_FILE_INFORMATION &information) {
  return {information.dwVolumeSerialNumber,
          uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow};
}

}  // namespace

// The backup-semantics flag lets a directory be opened as well, so its identity can be asked too.
bool IdentityOf(const std::string &path, FileIdentity *identity) {
  // No access asked: this open conflicts with no other, the input's own included.
  UniqueFile file(CreateFileW(WidePath(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION information;
  if (!file || !GetFileInformationByHandle(file.get(), &information)) return false;
  *identity = IdentityIn(information);
  return true;
}

bool InputFile::Open(const std::string &path) {
  // Shared for reading only: no one may write the file while it is read.
  file_.reset(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_) {
    // Kept at once, since the calls that build the text could overwrite it.
    const DWORD code = GetLastError();
    error_ = {code, Utf8OfAnsi(OpenErrorText(WidePath(path), code))};
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file_.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file_.get(), &information)) {
    error_ = FileProblem("not a regular file (a pipe or a device?): give it as a file");
    file_.reset();
    return false;
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error_ = FileProblem(kFolderNotFile);
    file_.reset();
    return false;
  }
  identity_ = IdentityIn(information);
  return Stat(&opened_);
}

// 100 ns units from 1601 to Unix seconds.
int64_t InputFile::modified() const {
  // 116444736000000000 units are 11644473600 s, the span from 1601 to 1970, and give 0.
  return int64_t(opened_.changed / 10000000) - 11644473600LL;
}

bool InputFile::Stat(Stamp *stamp) {
  BY_HANDLE_FILE_INFORMATION information;
  // Goes through Failed for its lock, because a ReadAt on another thread may fail at the same
  // moment.
  if (!GetFileInformationByHandle(file_.get(), &information)) return Failed(LastFileError());
  *stamp = {uint64_t(information.nFileSizeHigh) << 32 | information.nFileSizeLow,
            uint64_t(information.ftLastWriteTime.dwHighDateTime) << 32 |
                information.ftLastWriteTime.dwLowDateTime};
  return true;
}
