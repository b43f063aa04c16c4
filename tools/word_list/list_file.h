// The word list and the fixed copy as files, on either platform: what the rule of a list that
// changes while it is read needs of the system in list_file_posix.cpp and list_file_windows.cpp,
// the rule itself once, in list_file.cpp.
//
// A list is read as the file it was when opened: only a regular file is taken (a pipe or a
// device such as /dev/zero may never end, and the duplicate check rereads), its size is taken
// once, at the open, and a list that is then found shorter, longer or rewritten fails the read
// with an error that says so, rather than giving a report or a copy of no list that ever was.
// On Windows a path is UTF-8 (tools/common/win32_text.h).
#pragma once

#include <stdint.h>

#include <functional>
#include <mutex>
#include <string>

#include "tools/common/replacing_file.h"
#include "tools/word_list/word_list.h"

#ifdef _WIN32
#include "tools/common/owners.h"
#endif

// What a read says of a list that is no longer the file it was when opened.
extern const char kChangedWhileRead[];

// The system's text for a code of ReplacingFile::code(): a Windows error, natively an errno.
std::string SystemErrorText(unsigned long code);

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
  // longer holds that many bytes, or holds more, or was written since the open. Reads are
  // positional: several threads may read at once (the error kept is one of theirs).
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
  bool Failed(const std::string &error);  // sets the error, under the lock
  // One positional read of at most length bytes, 0 at the end of the file; false with the error
  // set.
  bool ReadOnce(uint64_t offset, unsigned char *bytes, size_t length, size_t *got);

#ifdef _WIN32
  UniqueFile file_;
#else
  int descriptor_ = -1;
#endif
  FileIdentity identity_ = {0, 0};
  Stamp opened_ = {0, 0};
  std::string error_;
  std::mutex error_lock_;
};

// Whether the file at path, which a replacement would put file in place of, already holds what
// would be placed: exactly file's bytes, or, with as_placed, those bytes as it changes them. It
// sees each piece of file's bytes in order before the comparison, and may change them, or stop
// the comparison by returning false; the comparison stops at the first difference too. A path
// that cannot be read is taken to differ.
using PlacedBytes = std::function<bool(uint64_t offset, unsigned char *bytes, size_t count)>;
bool HoldsTheSameBytes(ListFile &file, const std::string &path,
                       const PlacedBytes &as_placed = nullptr);

// Whether path names file itself (a link to it, another spelling of its name).
bool NamesTheSameFile(const ListFile &file, const std::string &path);

// The copy that --fix writes, put in place whole by the one ReplacingFile of the programs.
class FixedCopy : public ListSink {
 public:
  // Creates the new file beside path; false, with error(), when it cannot.
  bool Create(const std::string &path);
  const std::string &error() const { return error_; }
  bool Write(const unsigned char *bytes, size_t length) override;
  // Flushes the copy to the disk, closes it and renames it to the destination; false, with the
  // new file removed and the destination as it was, when any of that fails.
  bool Commit();

 private:
  bool Failed();  // sets the error
  ReplacingFile file_;
  std::string error_;
};
