#include "tools/common/replacing_file.h"

uint32_t RenameRetryDelay(unsigned retries) {
  const unsigned doublings = retries / 32;
  return doublings >= 2 ? kRenameRetryLongestPause : uint32_t(1) << doublings;
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string &path) {
  path_ = path;
  written_ = 0;
  unsigned attempt = 0;
  file_ = CreateBeside(path, NewFile::kPlaced, &attempt, &temporary_, &error_, &removal_);
  return bool(file_);
}

bool ReplacingFile::Write(const unsigned char *bytes, size_t length) {
  if (!WriteAt(written_, bytes, length)) return false;
  written_ += length;
  return true;
}

bool ReplacingFile::WriteAt(uint64_t offset, const void *bytes, size_t length) {
  return WriteAllAt(file_, offset, bytes, length, &error_);
}

bool ReplacingFile::SetSize(uint64_t size) { return SetFileSize(file_, size, &error_); }

bool ReplacingFile::Flush() { return FlushFile(file_, &error_); }

bool ReplacingFile::Close() { return CloseFile(&file_, &error_); }

void ReplacingFile::Forget() {
  removal_.Release();
  temporary_.clear();
}

bool ReplacingFile::PlaceAtOnce() {
  if (!RenameOver(temporary_, path_, &error_)) return false;
  Forget();
  return true;
}

bool ReplacingFile::Commit() {
  // Stops at the first failure, so a file not flushed and closed is never renamed.
  if (!Flush() || !Close() || !Place()) {
    Discard();
    return false;
  }
  return true;
}

void ReplacingFile::Discard() {
  file_.reset();
  if (!temporary_.empty()) RemoveFile(temporary_);
  Forget();
}
