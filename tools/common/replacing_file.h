// A file put in place whole, the one write-beside-then-rename of the programs: written under a
// new name beside the file it replaces (tools/common/temporary_name.h), flushed, closed with the
// close checked, then renamed over it in one step. Whoever reads the file by its name finds the
// old one or the new one, never a part; a copy that is not placed is removed on every way out but
// a killed process (an interruption included, in a program that handles them:
// tools/common/interruption.h), and that one's name tells whose it was.
//
// Used by lint --fix for its copy, by build-hashes for the new store, and by update-list and
// update-hashes for the files of the system directory (on Windows only, where a screening call may
// hold the file a moment). On Windows a path is UTF-8 (tools/common/win32_text.h), natively the
// system's bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "tools/common/file_error.h"
#include "tools/common/interruption.h"
#include "tools/common/system_file.h"
#include "tools/common/temporary_name.h"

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

  // Creates the new file beside path, never one that exists; false with error().
  bool Create(const std::string &path);
  // The new file's name.
  const std::string &temporary() const { return temporary_; }
  // Appends the whole of bytes; false with error().
  bool Write(const unsigned char *bytes, size_t length);
  // Writes the whole of bytes at offset, and sets the file's size, for a file written out of
  // order; false with error().
  bool WriteAt(uint64_t offset, const void *bytes, size_t length);
  bool SetSize(uint64_t size);
  // Flushes what was written to the disk; false with error().
  bool Flush();
  // Closes the new file; false with error() when what was written may be lost.
  bool Close();
  // Renames the closed file over the path given to Create, in one step and written through,
  // trying again for kRenameRetryMilliseconds while the file there is held. False with error(),
  // the new file still there until Discard or the destructor.
  bool Place(RenameWait *wait = nullptr);
  // The same rename, tried once.
  bool PlaceAtOnce();
  // Flush, Close and Place; on failure the new file is removed and the path is as it was.
  bool Commit();
  // Removes the new file, leaving the path as it was.
  void Discard();

  // The last failure.
  const FileError &error() const { return error_; }

 private:
  void Forget();  // the new file is no longer this one's to remove

  SystemFile file_;
  InterruptionRemoval removal_;
  std::string path_;
  std::string temporary_;
  uint64_t written_ = 0;  // the end of what Write appended
  FileError error_;
};
