/*
 * Holds the reading of a list to the size and time stamp taken at the open. Reads are clipped to
 * that size, and a read at or past it checks that the file still ends there and is unwritten. The
 * system calls sit behind ReadOnce and Stat, defined per platform. FixedCopy hands its work to a
 * ReplacingFile and turns a failure into error text.
 */
#include "tools/lint/list_file.h"

std::function<void(uint64_t offset)> ListFile::before_read;

const char kChangedWhileRead[] = "the list changed while it was read";

bool ListFile::Changed() {
  error_ = kChangedWhileRead;
  return false;
}

bool ListFile::Unchanged() {
  Stamp now;
  return Stat(&now) && now.size == opened_.size && now.changed == opened_.changed;
}

bool ListFile::ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) {
  *count = 0;
  if (before_read) before_read(offset);
  size_t got = 0;
  if (offset >= opened_.size) {
    // The end as it was at the open: a byte past it, or a new size or time, is a change.
    unsigned char probe;
    if (!ReadOnce(opened_.size, &probe, 1, &got)) return false;
    // If Stat itself fails, its error text is replaced by the one about a change.
    if (got > 0 || !Unchanged()) return Changed();
    return true;
  }
  const uint64_t left = opened_.size - offset;
  const size_t wanted = left < length ? size_t(left) : length;
  size_t done = 0;
  // One ReadOnce may give fewer bytes than asked. With size 100, offset 90 and length 64, wanted
  // is 10, and *count stays 0 unless all 10 arrive.
  while (done < wanted) {
    if (!ReadOnce(offset + done, bytes + done, wanted - done, &got)) return false;
    if (got == 0) return Changed();  // shorter than at the open
    done += got;
  }
  *count = done;
  return true;
}

bool FixedCopy::Failed() {
  error_ = SystemErrorText(file_.code());
  return false;
}

bool FixedCopy::Create(const std::string &path) { return file_.Create(path) || Failed(); }

bool FixedCopy::Write(const unsigned char *bytes, size_t length) {
  return file_.Write(bytes, length) || Failed();
}

bool FixedCopy::Commit() { return file_.Commit() || Failed(); }
