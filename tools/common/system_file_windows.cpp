#include <windows.h>

#include "tools/common/system_file.h"
#include "tools/common/win32_text.h"

namespace {

// One read or write at most: the calls take a 32-bit length.
const size_t kMaxTransfer = size_t(1) << 30;

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED position = {};
  position.Offset = DWORD(offset);
  position.OffsetHigh = DWORD(offset >> 32);
  return position;
}

}  // namespace

// The end of the file is a read of 0 bytes.
bool ReadOnceAt(const SystemFile &file, uint64_t offset, void *bytes, size_t length, size_t *got,
                FileError *error) {
  OVERLAPPED position = At(offset);
  DWORD read = 0;
  *got = 0;
  if (ReadFile(file.get(), bytes, DWORD(length < kMaxTransfer ? length : kMaxTransfer), &read,
               &position)) {
    *got = read;
    return true;
  }
  if (GetLastError() == ERROR_HANDLE_EOF) return true;
  *error = LastFileError();
  return false;
}

bool WriteOnceAt(const SystemFile &file, uint64_t offset, const void *bytes, size_t length,
                 size_t *put, FileError *error) {
  OVERLAPPED position = At(offset);
  const DWORD asked = DWORD(length < kMaxTransfer ? length : kMaxTransfer);
  DWORD written = 0;
  *put = 0;
  if (!WriteFile(file.get(), bytes, asked, &written, &position)) {
    *error = LastFileError();
    return false;
  }
  *put = written <= asked ? written : 0;
  return true;
}

bool SetFileSize(const SystemFile &file, uint64_t size, FileError *error) {
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = LONGLONG(size);
  if (SetFileInformationByHandle(file.get(), FileEndOfFileInfo, &end, sizeof end)) return true;
  *error = LastFileError();
  return false;
}

bool FlushFile(const SystemFile &file, FileError *error) {
  if (FlushFileBuffers(file.get())) return true;
  *error = LastFileError();
  return false;
}

bool CloseFile(SystemFile *file, FileError *error) {
  if (CloseHandle(file->release())) return true;
  *error = LastFileError();
  return false;
}

// MoveFileEx replaces the file in one step, and with WRITE_THROUGH returns only once the rename
// is on disk.
bool RenameOver(const std::string &from, const std::string &to, FileError *error) {
  if (MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  *error = LastFileError();
  return false;
}

void RemoveFile(const std::string &path) { DeleteFileW(WidePath(path).c_str()); }

// A screening call has the file open: Windows refuses its replacement.
bool HeldByAnother(const FileError &error) {
  return error.code == ERROR_ACCESS_DENIED || error.code == ERROR_SHARING_VIOLATION;
}

// Delete sharing, so that the removal on an interruption (tools/common/interruption.h) takes
// effect while the file is open. A scratch file is the system's to delete when it is closed,
// however the program ends.
SystemFile CreateNewFile(const std::string &name, NewFile kind, FileError *error) {
  const DWORD attributes = kind == NewFile::kScratch
                               ? FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE
                               : FILE_ATTRIBUTE_NORMAL;
  SystemFile file(CreateFileW(WidePath(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes, nullptr));
  if (!file) *error = LastFileError();
  return file;
}

bool AlreadyExists(const FileError &error) { return error.code == ERROR_FILE_EXISTS; }
