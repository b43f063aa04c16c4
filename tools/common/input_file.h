// The one reader of an input file, for the word list's verbs and the store's: what is read is
// the file as it was when opened. Only a regular file is taken (a pipe or a device such as
// /dev/zero may never end, and its size is unknown), its size is taken once, at the open, and a
// file that is then found shorter, longer or rewritten fails the read with an error that says so,
// rather than giving a result of a file that never was. On Windows the file is held with writes
// shut out while it is open, and a path is UTF-8 (tools/common/win32_text.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <mutex>
#include <string>

#include "tools/common/file_error.h"
#include "tools/common/system_file.h"

// Which file a name stands for: device and inode natively, volume serial number and file index
// on Windows. Two names of one file (a link, "./l" beside "l", another letter case) compare equal.
struct FileIdentity {
  uint64_t volume;
  uint64_t index;
  bool operator==(const FileIdentity &other) const {
    return volume == other.volume && index == other.index;
  }
};

// The identity of the file at path; false when there is none (no such file) or it cannot be
// opened to ask. Follows symbolic links.
bool IdentityOf(const std::string &path, FileIdentity *identity);

class InputFile {
 public:
  // changed: what a read says of a file that is no longer the one opened, in the words of its
  // reader; by default the file "grew", "shrank" or "changed" while it was read.
  explicit InputFile(const char *changed = nullptr) : changed_(changed) {}
  InputFile(const InputFile &) = delete;
  InputFile &operator=(const InputFile &) = delete;

  // Opens path for reading and takes its size; false, with error() saying why, when it cannot
  // be opened or is not a regular file.
  bool Open(const std::string &path);
  bool is_open() const { return bool(file_); }
  // The size taken at the open.
  uint64_t size() const { return opened_.size; }
  // The time of its last change, in Unix seconds.
  int64_t modified() const;
  const FileIdentity &identity() const { return identity_; }

  // Reads up to length bytes at offset, within the size taken at the open; *count 0 at its end.
  // Fails when the file no longer holds that many bytes, or holds more, or was written since the
  // open. Positional: several threads may read at once (the error kept is one of theirs).
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count);
  // Reads on from where the last Read stopped, the same way.
  bool Read(unsigned char *bytes, size_t length, size_t *count);
  // True when the file still has the size and the time of last change it had at the open.
  bool Unchanged();

  const FileError &error() const { return error_; }

 private:
  struct Stamp {
    uint64_t size;
    uint64_t changed;  // the time of the last change to the file, in the system's own units
  };
  bool Stat(Stamp *stamp);                        // sets the error
  bool Failed(const FileError &error);            // sets the error, under the lock
  bool Changed(const char *how);                  // a change, in changed_'s words or how

  SystemFile file_;
  const char *changed_;
  FileIdentity identity_ = {0, 0};
  Stamp opened_ = {0, 0};
  uint64_t read_ = 0;  // where the next Read starts
  FileError error_;
  std::mutex error_lock_;
};
