/*
 * Reads a list at any offset and writes a copy from start to end through C streams, opened in
 * binary mode so that line ends pass unaltered. The source remembers where its stream stands, and
 * reads that follow one another need no seek. Reads and writes use the stream untested, so a
 * caller must see ok() return true first.
 */
#include "tools/lint/file_list.h"

#include <errno.h>
#include <string.h>

namespace {

// 64-bit offsets on both platforms: a list may be larger than 4 GiB.
bool SeekTo(FILE *file, uint64_t offset, int whence) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<__int64>(offset), whence) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), whence) == 0;
#endif
}

uint64_t Tell(FILE *file) {
#ifdef _WIN32
  return static_cast<uint64_t>(_ftelli64(file));
#else
  return static_cast<uint64_t>(ftello(file));
#endif
}

}  // namespace

FileSource::FileSource(const std::string &path) : file_(fopen(path.c_str(), "rb")), position_(0) {
  if (file_ == nullptr) error_ = strerror(errno);
}

FileSource::~FileSource() {
  if (file_ != nullptr) fclose(file_);
}

bool FileSource::Size(uint64_t *size) {
  if (!SeekTo(file_, 0, SEEK_END)) {
    error_ = "not a file that can be read at any offset (a pipe?): give the list as a file";
    return false;
  }
  *size = Tell(file_);
  // The seek left the stream at the end; recording that makes a ReadAt from the start seek back.
  position_ = *size;
  return true;
}

bool FileSource::ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) {
  *count = 0;
  if (offset != position_) {
    if (!SeekTo(file_, offset, SEEK_SET)) return false;
    position_ = offset;
  }
  *count = fread(bytes, 1, length, file_);
  position_ += *count;
  if (ferror(file_)) {
    error_ = strerror(errno);
    clearerr(file_);
    position_ = ~uint64_t(0);  // unknown: seek again next time
    return false;
  }
  return true;
}

FileSink::FileSink(const std::string &path) : file_(fopen(path.c_str(), "wb")) {
  if (file_ == nullptr) error_ = strerror(errno);
}

FileSink::~FileSink() { Close(); }

bool FileSink::Write(const unsigned char *bytes, size_t length) {
  if (fwrite(bytes, 1, length, file_) == length) return true;
  error_ = strerror(errno);
  return false;
}

bool FileSink::Close() {
  if (file_ == nullptr) return true;
  // fclose writes out what is still buffered, so a full disk may show only here. The pointer is
  // cleared either way, and the destructor's Close then does nothing.
  const bool closed = fclose(file_) == 0;
  if (!closed) error_ = strerror(errno);
  file_ = nullptr;
  return closed;
}
