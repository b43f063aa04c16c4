// The word list and the fixed copy as files, on either platform, through the programs' one
// reader and one writer of files.
//
// A list is read as the file it was when opened: only a regular file is taken (a pipe or a
// device such as /dev/zero may never end, and the duplicate check rereads), its size is taken
// once, at the open, and a list that is then found shorter, longer or rewritten fails the read
// with an error that says so, rather than giving a report or a copy of no list that ever was.
// On Windows a path is UTF-8 (tools/common/win32_text.h).
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

#include "tools/common/input_file.h"
#include "tools/common/replacing_file.h"
#include "tools/word_list/word_list.h"

// What a read says of a list that is no longer the file it was when opened.
extern const char kChangedWhileRead[];

// The list as the one reader of input files reads it (tools/common/input_file.h), for the
// checker, which reads it through ListSource.
class ListFile : public ListSource {
 public:
  ListFile() = default;
  ListFile(const ListFile &) = delete;
  ListFile &operator=(const ListFile &) = delete;

  // Opens path for reading and takes its size; false, with error() saying why, when it cannot
  // be opened or is not a regular file.
  bool Open(const std::string &path) { return file_.Open(path); }
  const FileError &error() const { return file_.error(); }
  const FileIdentity &identity() const { return file_.identity(); }

  // The size taken at the open.
  bool Size(uint64_t *size) override;
  // Reads within that size. Fails, and says "the list changed while it was read", when the file
  // no longer holds that many bytes, or holds more, or was written since the open. Reads are
  // positional: several threads may read at once.
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) override;
  // True when the file still has the size and the time of last change it had at the open.
  bool Unchanged() { return file_.Unchanged(); }

  // For the tests: called before each read of the file, with its offset, so that a test can
  // change the file at a chosen point of the reading. Empty in the programs.
  static std::function<void(uint64_t offset)> before_read;

 private:
  InputFile file_{kChangedWhileRead};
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
  bool Create(const std::string &path) { return file_.Create(path); }
  const FileError &error() const { return file_.error(); }
  bool Write(const unsigned char *bytes, size_t length) override {
    return file_.Write(bytes, length);
  }
  // Flushes the copy to the disk, closes it and renames it to the destination; false, with the
  // new file removed and the destination as it was, when any of that fails.
  bool Commit() { return file_.Commit(); }

 private:
  ReplacingFile file_;
};
