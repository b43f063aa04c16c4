// A file put in place whole: written under a new name beside the file it replaces, flushed, closed
// with the close checked, then renamed over it in one step. Whoever reads the file by its name
// finds the old one or the new one, never a part; a copy that is not placed is removed on every
// way out but a killed process, and that one's name tells whose it was.
//
// Used by lint --fix for its copy and by update-list and update-hashes for the files of the
// system directory (on Windows only, where a screening call may hold the file a moment). On
// Windows a path is UTF-8 (tools/common/win32_text.h), natively the system's bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#ifdef _WIN32
#include "tools/common/owners.h"
#endif

// The new file's name while it is written: "allwords.PID-N.new" beside "allwords", N counting
// the names already taken.
std::string TemporaryName(const std::string &path, unsigned long process, unsigned attempt);
// The same name read back: whether name (without its folder) is one that TemporaryName gives
// beside the file named replaced (also without its folder), PID and N in decimal digits, letter
// case ignored as Windows ignores it. *process gets PID, or 0 where it does not fit 32 bits.
// suffix: ".new", or ".sort" for the names of build-hashes' scratch files, made the same way.
bool ReadTemporaryName(const std::string &name, const std::string &replaced,
                       unsigned long *process, const char *suffix = ".new");

// How long a rename tries again while the file it replaces is held: a screening call has the
// file open (Windows then refuses the rename with ERROR_ACCESS_DENIED) for a moment only, but on
// a busy controller one call follows another on many threads, and a moment with none takes long
// to come.
const uint64_t kRenameRetryMilliseconds = 60000;

// The pause before the next try, after retries tries that found the file held: 1 ms at first,
// growing to kRenameRetryLongestPause, so that a short hold costs a moment and a long one no
// busy loop, while a busy controller's rare moment without a screening call is still met: a
// try that finds the file held costs that call nothing.
const uint32_t kRenameRetryLongestPause = 4;
uint32_t RenameRetryDelay(unsigned retries);

struct RenameWait {
  unsigned retries = 0;       // the attempts that found the file held
  uint64_t milliseconds = 0;  // how long they took, 0 when none did
  bool gave_up = false;       // the rename was still refused when the time was up
  bool held = false;          // and then another program had the file open
};


class ReplacingFile {
 public:
  ReplacingFile() = default;
  ~ReplacingFile();  // removes the new file unless it was placed
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;

  // Creates the new file beside path, never one that exists; false with code().
  bool Create(const std::string &path);
  // The new file's name.
  const std::string &temporary() const { return temporary_; }
  // Appends the whole of bytes; false with code().
  bool Write(const unsigned char *bytes, size_t length);
  // Flushes what was written to the disk; false with code().
  bool Flush();
  // Closes the new file; false with code() when what was written may be lost.
  bool Close();
  // Renames the closed file over the path given to Create, in one step and written through,
  // trying again for kRenameRetryMilliseconds while the file there is held. False with code(),
  // the new file still there until Discard or the destructor.
  bool Place(RenameWait *wait = nullptr);
  // Flush, Close and Place; on failure the new file is removed and the path is as it was.
  bool Commit();
  // Removes the new file, leaving the path as it was.
  void Discard();

  // The system's code of the last failure: a Windows error code, or natively an errno value.
  unsigned long code() const { return code_; }

#ifdef _WIN32
  HANDLE handle() const { return file_.get(); }
#endif

 private:
#ifdef _WIN32
  UniqueFile file_;
#else
  int descriptor_ = -1;
#endif
  std::string path_;
  std::string temporary_;
  unsigned long code_ = 0;
};
