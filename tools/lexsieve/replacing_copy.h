// What update-list and update-hashes share to put a file in place in the system directory: a
// copy written beside the file it replaces, then renamed over it in one step, retrying while a
// screening call holds it. No call ever finds the file partial, empty, missing or held open for
// writing, and a failure leaves the old file and no copy.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/common/owners.h"

// The copy until it is renamed into place; deleted on every other way out. A process that is
// killed leaves it: RemoveLeftCopies takes those away.
class TemporaryCopy {
 public:
  TemporaryCopy() = default;
  TemporaryCopy(const TemporaryCopy &) = delete;
  TemporaryCopy &operator=(const TemporaryCopy &) = delete;
  ~TemporaryCopy();

  // Creates a new file, never one that exists, named after the file it is to replace:
  // "allwords.PID-N.new" beside "allwords".
  DWORD Create(const std::string &replaced);

  HANDLE handle() const { return file_.get(); }
  const std::string &path() const { return path_; }

  // Closes the file; false, with the code in error, when what was written may be lost.
  bool Close(DWORD *error);

  // Renamed into place: nothing left to delete.
  void Placed() { path_.clear(); }

 private:
  UniqueFile file_;
  std::string path_;
};

// The whole of bytes written; false with the code in error.
bool WriteAll(HANDLE file, const unsigned char *bytes, DWORD length, DWORD *error);

// While a screening call has the file open, the rename fails with ERROR_ACCESS_DENIED; each call
// holds it for a moment only.
const ULONGLONG kRenameRetryMilliseconds = 5000;

// Renames from over to in one step, written through, retrying for kRenameRetryMilliseconds while
// the file is held; retries counts the attempts that found it held, and waited_milliseconds (if
// given) is how long they took.
DWORD RenameIntoPlace(const std::string &from, const std::string &to, unsigned *retries,
                      ULONGLONG *waited_milliseconds = nullptr);

// The copies beside replaced (a full path) that processes no longer running left behind: deleted.
// Their paths, and those that could not be deleted with the system's reason.
struct LeftCopies {
  std::vector<std::string> removed;
  std::vector<std::string> kept;  // "PATH (error ...)"
};
LeftCopies RemoveLeftCopies(const std::string &replaced);
