#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/common/system_file.h"

bool ReadOnceAt(const SystemFile &file, uint64_t offset, void *bytes, size_t length, size_t *got,
                FileError *error) {
  ssize_t count;
  do {
    count = pread(file.get(), bytes, length, off_t(offset));
  } while (count < 0 && errno == EINTR);
  *got = count > 0 ? size_t(count) : 0;
  if (count >= 0) return true;
  *error = LastFileError();
  return false;
}

bool WriteOnceAt(const SystemFile &file, uint64_t offset, const void *bytes, size_t length,
                 size_t *put, FileError *error) {
  ssize_t count;
  do {
    count = pwrite(file.get(), bytes, length, off_t(offset));
  } while (count < 0 && errno == EINTR);
  *put = count > 0 ? size_t(count) : 0;
  if (count >= 0) return true;
  *error = LastFileError();
  return false;
}

bool SetFileSize(const SystemFile &file, uint64_t size, FileError *error) {
  if (ftruncate(file.get(), off_t(size)) == 0) return true;
  *error = LastFileError();
  return false;
}

bool FlushFile(const SystemFile &file, FileError *error) {
  if (fsync(file.get()) == 0) return true;
  *error = LastFileError();
  return false;
}

bool CloseFile(SystemFile *file, FileError *error) {
  if (close(file->release()) == 0) return true;
  *error = LastFileError();
  return false;
}

// Nothing holds a name here as a screening call does on Windows: one rename, at once.
bool RenameOver(const std::string &from, const std::string &to, FileError *error) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  *error = LastFileError();
  return false;
}

void RemoveFile(const std::string &path) { unlink(path.c_str()); }

bool HeldByAnother(const FileError &) { return false; }

SystemFile CreateNewFile(const std::string &name, NewFile kind, FileError *error) {
  const bool scratch = kind == NewFile::kScratch;
  SystemFile file(open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, scratch ? 0600 : 0666));
  if (!file) {
    *error = LastFileError();
    return file;
  }
  // A scratch file leaves its directory as soon as it is made: the system frees it when it is
  // closed, even when the program is killed.
  if (scratch) unlink(name.c_str());
  return file;
}

bool AlreadyExists(const FileError &error) { return error.code == EEXIST; }
