// The word list and the fixed copy as files, on either platform (list_file_posix.cpp,
// list_file_windows.cpp).
//
// A list is read as the file it was when opened: only a regular file is taken (a pipe or a
// device such as /dev/zero may never end, and the duplicate check rereads), its size is taken
// once, at the open, and a list that is then found shorter, longer or rewritten fails the read
// with an error that says so, rather than giving a report or a copy of no list that ever was.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

#include "tools/lint/word_list.h"

#ifdef _WIN32
#include "tools/common/owners.h"
#endif

// Whether standard error is a console (a terminal), where progress may be drawn; not a file, a
// pipe or the null device.
bool StandardErrorIsConsole();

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

class ListFile : public ListSource {
 public:
  ListFile() = default;
  ~ListFile() override;
  ListFile(const ListFile &) = delete;
  ListFile &operator=(const ListFile &) = delete;

  // Opens path for reading and takes its size; false, with error() saying why, when it cannot
  // be opened or is not a regular file.
  bool Open(const std::string &path);
  const std::string &error() const { return error_; }
  const FileIdentity &identity() const { return identity_; }

  // The size taken at the open.
  bool Size(uint64_t *size) override;
  // Reads within that size. Fails, and says "changed while it was read", when the file no
  // longer holds that many bytes, or holds more, or was written since the open.
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) override;
  // True when the file still has the size and the time of last change it had at the open.
  bool Unchanged();

  // For the tests: called before each read of the file, with its offset, so that a test can
  // change the file at a chosen point of the reading. Empty in the programs.
  static std::function<void(uint64_t offset)> before_read;

 private:
  struct Stamp {
    uint64_t size;
    uint64_t changed;  // the time of the last change to the file, in the system's own units
  };
  bool Stat(Stamp *stamp);
  bool Changed();  // sets the error

#ifdef _WIN32
  UniqueFile file_;
#else
  int descriptor_ = -1;
#endif
  FileIdentity identity_ = {0, 0};
  Stamp opened_ = {0, 0};
  std::string error_;
};

// The copy, written to a new file beside its destination and renamed into place by Commit, so
// that whatever held the destination's name before stays whole until the copy is complete. A
// copy that is not committed is removed: no half copy and no temporary file is left.
class ReplacingFile : public ListSink {
 public:
  ReplacingFile() = default;
  ~ReplacingFile() override;
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;

  // Creates the temporary file beside path; false, with error(), when it cannot.
  bool Create(const std::string &path);
  const std::string &error() const { return error_; }
  bool Write(const unsigned char *bytes, size_t length) override;
  // Flushes the copy to the disk, closes it and renames it to the destination; false, with the
  // temporary file removed and the destination as it was, when any of that fails.
  bool Commit();
  // Removes the temporary file, leaving the destination as it was.
  void Discard();

 private:
#ifdef _WIN32
  UniqueFile file_;
#else
  int descriptor_ = -1;
#endif
  std::string path_;
  std::string temporary_;
  std::string error_;
};
