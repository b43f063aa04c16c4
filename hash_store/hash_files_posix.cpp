#include "hash_store/hash_files.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <atomic>

#include "tools/common/replacing_file.h"

namespace {

std::string SystemError() { return strerror(errno); }

// The new store's name while it is written, for the signal handler to remove: a fixed buffer,
// as a handler may not allocate.
char g_interrupted_path[4096];
std::atomic<bool> g_have_path(false);

void RemoveAndReraise(int signal_number) {
  if (g_have_path.load()) unlink(g_interrupted_path);
  signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void RemoveOnInterrupt(const std::string &path) {
  if (path.size() >= sizeof g_interrupted_path) return;
  memcpy(g_interrupted_path, path.c_str(), path.size() + 1);
  g_have_path.store(true);
}

void KeepOnInterrupt() { g_have_path.store(false); }

bool ReadFully(int descriptor, uint64_t offset, void *bytes, size_t length, std::string *error) {
  unsigned char *at = static_cast<unsigned char *>(bytes);
  while (length > 0) {
    const ssize_t got = pread(descriptor, at, length, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      *error = got < 0 ? SystemError() : "the file ended early";
      return false;
    }
    at += got;
    offset += uint64_t(got);
    length -= size_t(got);
  }
  return true;
}

bool WriteFully(int descriptor, uint64_t offset, const void *bytes, size_t length,
                std::string *error) {
  const unsigned char *at = static_cast<const unsigned char *>(bytes);
  while (length > 0) {
    const ssize_t written = pwrite(descriptor, at, length, off_t(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      *error = written < 0 ? SystemError() : "nothing written";
      return false;
    }
    at += written;
    offset += uint64_t(written);
    length -= size_t(written);
  }
  return true;
}

// Removed from its directory as soon as it is made: the system frees it when it is closed, even
// when the program is killed.
class PosixScratchFile : public ScratchFile {
 public:
  explicit PosixScratchFile(int descriptor) : descriptor_(descriptor) {}
  ~PosixScratchFile() override { close(descriptor_); }
  bool Append(const void *bytes, size_t length) override {
    const bool done = WriteFully(descriptor_, size_, bytes, length, &error_);
    size_ += length;
    return done;
  }
  bool ReadAt(uint64_t offset, void *bytes, size_t length) override {
    return ReadFully(descriptor_, offset, bytes, length, &error_);
  }
  const std::string &error() const override { return error_; }

 private:
  int descriptor_;
  uint64_t size_ = 0;
  std::string error_;
};

}  // namespace

void HandleInterruptions() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = &RemoveAndReraise;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaction(signal_number, &action, nullptr);
  }
  signal(SIGXFSZ, SIG_IGN);
}

InputFile::~InputFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

bool InputFile::Open(const std::string &path) {
  // Not blocking: a FIFO would otherwise wait here for a writer before it could be refused.
  descriptor_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat status;
  if (descriptor_ < 0 || fstat(descriptor_, &status) != 0) {
    error_ = SystemError();
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    error_ = S_ISDIR(status.st_mode) ? "a directory" : "not a regular file (a pipe or a device?)";
    return false;
  }
  size_ = uint64_t(status.st_size);
  modified_ = int64_t(status.st_mtime);
  posix_fadvise(descriptor_, 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

bool InputFile::Read(unsigned char *bytes, size_t length, size_t *count) {
  *count = 0;
  const uint64_t left = size_ - read_;
  const size_t wanted = left < length ? size_t(left) : length;
  if (wanted == 0) {
    // At the size taken at the open: a byte beyond it means the file grew.
    unsigned char probe;
    const ssize_t got = pread(descriptor_, &probe, 1, off_t(size_));
    if (got != 0) {
      error_ = got < 0 ? SystemError() : "the file grew while it was read";
      return false;
    }
    return true;
  }
  if (!ReadFully(descriptor_, read_, bytes, wanted, &error_)) {
    if (error_ == "the file ended early") error_ = "the file shrank while it was read";
    return false;
  }
  read_ += wanted;
  *count = wanted;
  return true;
}

bool IsFolder(const std::string &path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

FolderListing::~FolderListing() {
  if (directory_ != nullptr) closedir(static_cast<DIR *>(directory_));
}

bool FolderListing::Open(const std::string &path) {
  directory_ = opendir(path.c_str());
  if (directory_ == nullptr) error_ = SystemError();
  return directory_ != nullptr;
}

bool FolderListing::Next(std::string *name) {
  for (;;) {
    errno = 0;
    const dirent *entry = readdir(static_cast<DIR *>(directory_));
    if (entry == nullptr) {
      if (errno != 0) error_ = SystemError();
      return false;
    }
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
      *name = entry->d_name;
      return true;
    }
  }
}

std::unique_ptr<ScratchFile> FileScratchSpace::Create() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name =
        path_ + "." + std::to_string(getpid()) + "-" + std::to_string(created_++) + ".sort";
    const int descriptor = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0) {
      unlink(name.c_str());
      return std::unique_ptr<ScratchFile>(new PosixScratchFile(descriptor));
    }
    if (errno != EEXIST) break;
  }
  error_ = SystemError();
  return nullptr;
}

NewStoreFile::~NewStoreFile() { Discard(); }

bool NewStoreFile::Create(const std::string &path) {
  path_ = path;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_ = TemporaryName(path, (unsigned long)getpid(), unsigned(attempt));
    RemoveOnInterrupt(temporary_);
    descriptor_ = open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (descriptor_ >= 0) return true;
    if (errno != EEXIST) break;
  }
  error_ = SystemError();
  KeepOnInterrupt();
  temporary_.clear();
  return false;
}

bool NewStoreFile::WriteAt(uint64_t offset, const void *bytes, size_t length) {
  return WriteFully(descriptor_, offset, bytes, length, &error_);
}

bool NewStoreFile::SetSize(uint64_t size) {
  if (ftruncate(descriptor_, off_t(size)) == 0) return true;
  error_ = SystemError();
  return false;
}

bool NewStoreFile::Commit() {
  bool done = fsync(descriptor_) == 0;
  if (!done) error_ = SystemError();
  if (close(descriptor_) != 0 && done) {
    error_ = SystemError();
    done = false;
  }
  descriptor_ = -1;
  if (done && rename(temporary_.c_str(), path_.c_str()) != 0) {
    error_ = "cannot rename it to " + path_ + ": " + SystemError();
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
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    KeepOnInterrupt();
  }
  temporary_.clear();
}
