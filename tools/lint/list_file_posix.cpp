#include "tools/lint/list_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

std::function<void(uint64_t offset)> ListFile::before_read;

namespace {

const char kNotRegular[] =
    "not a regular file (a pipe or a device?): give the list as a file";

uint64_t ChangeTime(const struct stat &status) {
  // Nanoseconds in one number, so that two writes within the same second can still differ.
  return uint64_t(status.st_mtim.tv_sec) * 1000000000u + uint64_t(status.st_mtim.tv_nsec);
}

}  // namespace

bool StandardErrorIsConsole() { return isatty(STDERR_FILENO) == 1; }

bool IdentityOf(const std::string &path, FileIdentity *identity) {
  struct stat status;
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
  // Asked of the descriptor and not of the path, so the checks hold for the very file that will be
  // read, even if the path is renamed meanwhile. A refusal below leaves closing to the destructor.
  struct stat status;
  if (fstat(descriptor_, &status) != 0) {
    error_ = strerror(errno);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    error_ = "a directory, not a word list";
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
  if (fstat(descriptor_, &status) != 0) {
    error_ = strerror(errno);
    return false;
  }
  *stamp = {uint64_t(status.st_size), ChangeTime(status)};
  return true;
}

bool ListFile::Size(uint64_t *size) {
  *size = opened_.size;
  return descriptor_ >= 0;
}

bool ListFile::Changed() {
  error_ = "the list changed while it was read";
  return false;
}

bool ListFile::Unchanged() {
  Stamp now;
  return Stat(&now) && now.size == opened_.size && now.changed == opened_.changed;
}

bool ListFile::ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) {
  *count = 0;
  if (before_read) before_read(offset);
  if (offset >= opened_.size) {
    // The end as it was at the open: a byte past it, or a new size or time, is a change.
    unsigned char probe;
    ssize_t got;
    do {
      got = pread(descriptor_, &probe, 1, off_t(opened_.size));
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      error_ = strerror(errno);
      return false;
    }
    if (got > 0 || !Unchanged()) return Changed();
    return true;
  }
  const uint64_t left = opened_.size - offset;
  const size_t wanted = left < length ? size_t(left) : length;
  size_t done = 0;
  while (done < wanted) {
    const ssize_t got = pread(descriptor_, bytes + done, wanted - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error_ = strerror(errno);
      return false;
    }
    if (got == 0) return Changed();  // shorter than at the open
    done += size_t(got);
  }
  *count = done;
  return true;
}

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Create(const std::string &path) {
  path_ = path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    descriptor_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) return true;
    if (errno != EEXIST) break;
  }
  error_ = strerror(errno);
  temporary_.clear();
  return false;
}

bool ReplacingFile::Write(const unsigned char *bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(descriptor_, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? strerror(errno) : "nothing written";
      return false;
    }
    bytes += written;
    length -= size_t(written);
  }
  return true;
}

bool ReplacingFile::Commit() {
  bool done = fsync(descriptor_) == 0;
  if (!done) error_ = strerror(errno);
  if (close(descriptor_) != 0 && done) {
    error_ = strerror(errno);
    done = false;
  }
  descriptor_ = -1;
  if (done && rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = strerror(errno);
    done = false;
  }
  if (done) temporary_.clear();
  Discard();
  return done;
}

void ReplacingFile::Discard() {
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}
