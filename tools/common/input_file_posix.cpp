/*
 * Opens and stamps the input through POSIX calls. Open puts its questions to the descriptor it
 * already holds, not to the path, so the type check, the identity and the stamp describe one file
 * even if the name is replaced meanwhile. Stat repeats the query later for comparison.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "tools/common/input_file.h"

namespace {

const char kNotRegular[] = "not a regular file (a pipe or a device?): give it as a file";

uint64_t ChangeTime(const struct stat &status) {
  // Whole nanoseconds: 2 s and 5 ns give 2000000005, which modified() divides back to 2.
  return uint64_t(status.st_mtim.tv_sec) * 1000000000u + uint64_t(status.st_mtim.tv_nsec);
}

}  // namespace

bool IdentityOf(const std::string &path, FileIdentity *identity) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return false;
  *identity = {uint64_t(status.st_dev), uint64_t(status.st_ino)};
  return true;
}

bool InputFile::Open(const std::string &path) {
  // Not blocking: a FIFO would otherwise wait here for a writer before it could be refused.
  file_.reset(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status;
  if (!file_ || fstat(file_.get(), &status) != 0) {
    // Read before reset(), whose close could overwrite errno.
    error_ = LastFileError();
    file_.reset();
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    error_ = FileProblem(S_ISDIR(status.st_mode) ? "a directory, not a file" : kNotRegular);
    file_.reset();
    return false;
  }
  identity_ = {uint64_t(status.st_dev), uint64_t(status.st_ino)};
  opened_ = {uint64_t(status.st_size), ChangeTime(status)};
  posix_fadvise(file_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return true;
}

int64_t InputFile::modified() const { return int64_t(opened_.changed / 1000000000u); }

bool InputFile::Stat(Stamp *stamp) {
  struct stat status;
  if (fstat(file_.get(), &status) != 0) return Failed(LastFileError());
  *stamp = {uint64_t(status.st_size), ChangeTime(status)};
  return true;
}
