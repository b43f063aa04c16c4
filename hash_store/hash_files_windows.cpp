#include <windows.h>

#include <atomic>

#include "tools/common/replacing_file.h"
#include "tools/common/win32_text.h"
#include "hash_store/hash_files.h"

namespace {

std::string LastError() { return Utf8OfAnsi(ErrorText(GetLastError())); }

// One read or write at most: the calls take a 32-bit length.
const size_t kMaxTransfer = 1 << 30;

// The new store's name while it is written, for the console's control handler to remove. The
// file is open with delete sharing, so the removal takes effect once the program has ended.
wchar_t g_interrupted_path[32768];
std::atomic<bool> g_have_path(false);

BOOL WINAPI RemoveOnControlEvent(DWORD) {
  if (g_have_path.load()) DeleteFileW(g_interrupted_path);
  return FALSE;  // and the system ends the program as it would have
}

void RemoveOnInterrupt(const std::string &path) {
  const std::wstring wide = WidePath(path);
  if (wide.size() >= sizeof g_interrupted_path / sizeof g_interrupted_path[0]) return;
  memcpy(g_interrupted_path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  g_have_path.store(true);
}

void KeepOnInterrupt() { g_have_path.store(false); }

bool Transfer(HANDLE file, uint64_t offset, void *bytes, size_t length, bool write,
              std::string *error) {
  unsigned char *at = static_cast<unsigned char *>(bytes);
  while (length > 0) {
    OVERLAPPED position = {};
    position.Offset = DWORD(offset);
    position.OffsetHigh = DWORD(offset >> 32);
    const DWORD asked = DWORD(length < kMaxTransfer ? length : kMaxTransfer);
    DWORD done = 0;
    const BOOL succeeded = write ? WriteFile(file, at, asked, &done, &position)
                                 : ReadFile(file, at, asked, &done, &position);
    if (!succeeded) {
      *error = LastError();
      return false;
    }
    if (done == 0 || done > asked) {
      *error = write ? "nothing written" : "the file ended early";
      return false;
    }
    at += done;
    offset += done;
    length -= done;
  }
  return true;
}

// Opened to be deleted when closed: the system removes it when the program ends, however.
class WindowsScratchFile : public ScratchFile {
 public:
  explicit WindowsScratchFile(HANDLE file) : file_(file) {}
  bool Append(const void *bytes, size_t length) override {
    const bool done = Transfer(file_.get(), size_, const_cast<void *>(bytes), length, true, &error_);
    size_ += length;
    return done;
  }
  bool ReadAt(uint64_t offset, void *bytes, size_t length) override {
    return Transfer(file_.get(), offset, bytes, length, false, &error_);
  }
  const std::string &error() const override { return error_; }

 private:
  UniqueFile file_;
  uint64_t size_ = 0;
  std::string error_;
};

}  // namespace

void HandleInterruptions() { SetConsoleCtrlHandler(&RemoveOnControlEvent, TRUE); }

InputFile::~InputFile() = default;

bool InputFile::Open(const std::string &path) {
  // Shared for reading only: no one may write the file while it is read.
  file_.reset(CreateFileW(WidePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file_) {
    const DWORD code = GetLastError();
    error_ = Utf8OfAnsi(OpenErrorText(WidePath(path), code));
    return false;
  }
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(file_.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file_.get(), &information)) {
    error_ = "not a regular file (a pipe or a device?)";
    return false;
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    error_ = kFolderNotFile;
    return false;
  }
  size_ = uint64_t(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
  // 100 ns units from 1601 to Unix seconds.
  const uint64_t written = uint64_t(information.ftLastWriteTime.dwHighDateTime) << 32 |
                           information.ftLastWriteTime.dwLowDateTime;
  modified_ = int64_t(written / 10000000) - 11644473600LL;
  return true;
}

bool InputFile::Read(unsigned char *bytes, size_t length, size_t *count) {
  *count = 0;
  const uint64_t left = size_ - read_;
  const size_t wanted = left < length ? size_t(left) : length;
  if (wanted == 0) {
    LARGE_INTEGER now;
    if (!GetFileSizeEx(file_.get(), &now)) {
      error_ = LastError();
      return false;
    }
    if (uint64_t(now.QuadPart) != size_) {
      error_ = "the file changed size while it was read";
      return false;
    }
    return true;
  }
  if (!Transfer(file_.get(), read_, bytes, wanted, false, &error_)) {
    if (error_ == "the file ended early") error_ = "the file shrank while it was read";
    return false;
  }
  read_ += wanted;
  *count = wanted;
  return true;
}

bool IsFolder(const std::string &path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FolderListing::~FolderListing() {
  if (search_ != INVALID_HANDLE_VALUE) FindClose(search_);
}

bool FolderListing::Open(const std::string &path) {
  const bool separated = !path.empty() && (path.back() == '\\' || path.back() == '/');
  search_ = FindFirstFileExW(WidePath(path + (separated ? "*" : "\\*")).c_str(), FindExInfoBasic,
                             &found_, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search_ == INVALID_HANDLE_VALUE) {
    // An empty folder has "." at least; no file at all is a listing without names.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    error_ = LastError();
    return false;
  }
  pending_ = true;
  return true;
}

bool FolderListing::Next(std::string *name) {
  if (search_ == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    if (!pending_ && !FindNextFileW(search_, &found_)) {
      if (GetLastError() != ERROR_NO_MORE_FILES) error_ = LastError();
      return false;
    }
    pending_ = false;
    if (wcscmp(found_.cFileName, L".") != 0 && wcscmp(found_.cFileName, L"..") != 0) {
      *name = Utf8Path(found_.cFileName);
      return true;
    }
  }
}

std::unique_ptr<ScratchFile> FileScratchSpace::Create() {
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    const std::string name = path_ + "." + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(created_++) + ".sort";
    const HANDLE file = CreateFileW(WidePath(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) return std::unique_ptr<ScratchFile>(new WindowsScratchFile(file));
    error = GetLastError();
  }
  error_ = Utf8OfAnsi(ErrorText(error));
  return nullptr;
}

NewStoreFile::~NewStoreFile() { Discard(); }

bool NewStoreFile::Create(const std::string &path) {
  path_ = path;
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
    temporary_ = TemporaryName(path, (unsigned long)GetCurrentProcessId(), unsigned(attempt));
    RemoveOnInterrupt(temporary_);
    file_.reset(CreateFileW(WidePath(temporary_).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (file_) return true;
    error = GetLastError();
  }
  error_ = Utf8OfAnsi(ErrorText(error));
  KeepOnInterrupt();
  temporary_.clear();
  return false;
}

bool NewStoreFile::WriteAt(uint64_t offset, const void *bytes, size_t length) {
  return Transfer(file_.get(), offset, const_cast<void *>(bytes), length, true, &error_);
}

bool NewStoreFile::SetSize(uint64_t size) {
  FILE_END_OF_FILE_INFO end = {};
  end.EndOfFile.QuadPart = LONGLONG(size);
  if (SetFileInformationByHandle(file_.get(), FileEndOfFileInfo, &end, sizeof end)) return true;
  error_ = LastError();
  return false;
}

bool NewStoreFile::Commit() {
  bool done = FlushFileBuffers(file_.get()) != FALSE;
  if (!done) error_ = LastError();
  if (!CloseHandle(file_.release()) && done) {
    error_ = LastError();
    done = false;
  }
  if (done && !MoveFileExW(WidePath(temporary_).c_str(), WidePath(path_).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error_ = "cannot rename it to " + path_ + ": " + LastError();
    done = false;
  }
  if (done) {
    KeepOnInterrupt();
    temporary_.clear();
  }
  Discard();
  return done;
}

void NewStoreFile::Discard() {
  file_.reset();
  if (!temporary_.empty()) {
    DeleteFileW(WidePath(temporary_).c_str());
    KeepOnInterrupt();
  }
  temporary_.clear();
}
