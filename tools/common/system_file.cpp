#include "tools/common/system_file.h"

#include "tools/common/interruption.h"
#include "tools/common/temporary_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#endif

namespace {

// What a write that takes nothing is said to be: the system reported no failure.
#ifdef _WIN32
const unsigned long kNothingWritten = ERROR_WRITE_FAULT;
#else
const unsigned long kNothingWritten = EIO;
#endif

}  // namespace

bool ReadAllAt(const SystemFile &file, uint64_t offset, void *bytes, size_t length,
               FileError *error) {
  unsigned char *at = static_cast<unsigned char *>(bytes);
  while (length > 0) {
    size_t got = 0;
    if (!ReadOnceAt(file, offset, at, length, &got, error)) return false;
    if (got == 0) {
      *error = FileProblem("the file ended early");
      return false;
    }
    at += got;
    offset += got;
    length -= got;
  }
  return true;
}

bool WriteAllAt(const SystemFile &file, uint64_t offset, const void *bytes, size_t length,
                FileError *error) {
  const unsigned char *at = static_cast<const unsigned char *>(bytes);
  while (length > 0) {
    size_t put = 0;
    if (!WriteOnceAt(file, offset, at, length, &put, error)) return false;
    if (put == 0) {
      *error = SystemFileError(kNothingWritten);
      return false;
    }
    at += put;
    offset += put;
    length -= put;
  }
  return true;
}

SystemFile CreateBeside(const std::string &path, NewFile kind, unsigned *next, std::string *name,
                        FileError *error, InterruptionRemoval *removal) {
  const char *suffix = kind == NewFile::kScratch ? kScratchFileSuffix : kNewFileSuffix;
  for (int tries = 0; tries < 100; ++tries) {
    *name = TemporaryName(path, CurrentProcessId(), (*next)++, suffix);
    // Held before it exists: an interruption at any moment after leaves no file behind.
    if (removal != nullptr) removal->Hold(*name);
    SystemFile file = CreateNewFile(*name, kind, error);
    if (file) return file;
    if (removal != nullptr) removal->Release();
    if (!AlreadyExists(*error)) break;
  }
  name->clear();
  return SystemFile();
}
