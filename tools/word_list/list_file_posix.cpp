/*
 * Opens and reads a list through POSIX descriptors, and identifies files by device and inode. Open
 * settles what kind of file it has and records its identity, size and time of change; Stat later
 * takes the same stamp afresh from the same descriptor, and ReadOnce reads at a given offset.
 * Failed system calls are reported with strerror's text.
 */
#include "tools/word_list/list_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kNotRegular[] =
    "not a regular file (a pipe or a device?): give it as a file";

// Nanoseconds in one number: 2 s and 5 ns give 2000000005.
uint64_t ChangeTime(const struct stat &status) {
  return uint64_t(status.st_mtim.tv_sec) * 1000000000u + uint64_t(status.st_mtim.tv_nsec);
}

}  // namespace

std::string SystemErrorText(unsigned long code) { return strerror(int(code)); }

bool IdentityOf(const std::string &path, FileIdentity *identity) {
  struct stat status;
  // stat follows symbolic links, so a link to the list has the list's own identity.
  if (stat(path.c_str(), &status) != 0) return false;
  *identity = {uint64_t(status.st_dev), uint64_t(status.st_ino)};
  return true;
}

ListFile::~ListFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool ListFile::Open(const std::string &path) {
  // Not blocking: a FIFO would otherwise wait here for a writer before it could be refused.
  descriptor_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor_ < 0) {
    error_ = strerror(errno);
    return false;
  }
  struct stat status;
  // Asked of the descriptor, not of the path, which may by now name another file.
  if (fstat(descriptor_, &status) != 0) {
    error_ = strerror(errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    error_ = "a directory, not a file";
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    error_ = kNotRegular;
    return false;
  }
  identity_ = {uint64_t(status.st_dev), uint64_t(status.st_ino)};
  opened_ = {uint64_t(status.st_size), ChangeTime(status)};
  return true;
}

bool ListFile::Stat(Stamp *stamp) {
  struct stat status;
  if (fstat(descriptor_, &status) != 0) return Failed(strerror(errno));
  *stamp = {uint64_t(status.st_size), ChangeTime(status)};
  return true;
}

bool ListFile::Size(uint64_t *size) {
  *size = opened_.size;
  return descriptor_ >= 0;
}

bool ListFile::ReadOnce(uint64_t offset, unsigned char *bytes, size_t length, size_t *got) {
  ssize_t count;
  do {
    count = pread(descriptor_, bytes, length, off_t(offset));
  } while (count < 0 && errno == EINTR);
  *got = count > 0 ? size_t(count) : 0;
  // A count of 0 is the end of the file: success, with *got 0.
  if (count >= 0) return true;
  return Failed(strerror(errno));
}
