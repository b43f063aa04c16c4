/*
 * Implements the new file on a POSIX descriptor: exclusive create, write loop, fsync, close,
 * rename. A non-empty temporary_ marks a file still to be removed: Create sets it, and Place
 * clears it so that the destructor's Discard finds nothing to unlink.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include "tools/common/replacing_file.h"

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string &path) {
  path_ = path;
  // Seeded so that the loop starts. An error other than EEXIST ends it at once; after 100 taken
  // names the code is EEXIST.
  code_ = EEXIST;
  for (unsigned attempt = 0; attempt < 100 && code_ == EEXIST; ++attempt) {
    const std::string name = TemporaryName(path, (unsigned long)getpid(), attempt);
    descriptor_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) {
      temporary_ = name;
      return true;
    }
    code_ = errno;
  }
  return false;
}

bool ReplacingFile::Write(const unsigned char *bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(descriptor_, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that returns 0 sets no errno, hence EIO.
      code_ = written < 0 ? errno : EIO;
      return false;
    }
    bytes += written;
    length -= size_t(written);
  }
  return true;
}

bool ReplacingFile::Flush() {
  if (fsync(descriptor_) == 0) return true;
  code_ = errno;
  return false;
}

bool ReplacingFile::Close() {
  const int descriptor = descriptor_;
  // Forgotten even if the close fails, so Discard cannot close a number that another open has
  // since been given.
  descriptor_ = -1;
  if (close(descriptor) == 0) return true;
  code_ = errno;
  return false;
}

// Nothing holds a name here as a screening call does on Windows: one rename, at once.
bool ReplacingFile::Place(RenameWait *wait) {
  if (wait != nullptr) *wait = RenameWait();
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    code_ = errno;
    return false;
  }
  temporary_.clear();
  return true;
}

void ReplacingFile::Discard() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}
