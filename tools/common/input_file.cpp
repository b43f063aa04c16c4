/*
 * Serves reads by offset and checks them against the size and time stamped at the open. Read is
 * ReadAt with a position of its own, and failures are stored through Failed, under the lock that
 * threads reading at once share.
 */
#include "tools/common/input_file.h"

bool InputFile::Failed(const FileError &error) {
  std::lock_guard<std::mutex> hold(error_lock_);
  error_ = error;
  return false;
}

bool InputFile::Changed(const char *how) {
  return Failed(FileProblem(changed_ != nullptr ? changed_
                                                : std::string("the file ") + how +
                                                      " while it was read"));
}

bool InputFile::Unchanged() {
  Stamp now;
  return Stat(&now) && now.size == opened_.size && now.changed == opened_.changed;
}

bool InputFile::ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) {
  *count = 0;
  FileError error;
  size_t got = 0;
  if (offset >= opened_.size) {
    // The end as it was at the open: a byte past it, or a new size or time, is a change.
    unsigned char probe;
    // With a stamped size of 10, this asks for byte 10: getting it proves growth before the stamps
    // are compared.
    if (!ReadOnceAt(file_, opened_.size, &probe, 1, &got, &error)) return Failed(error);
    Stamp now;
    if (got > 0 || !Stat(&now)) return got > 0 ? Changed("grew") : false;
    if (now.size != opened_.size) return Changed(now.size > opened_.size ? "grew" : "shrank");
    if (now.changed != opened_.changed) return Changed("changed");
    return true;
  }
  const uint64_t left = opened_.size - offset;
  // Clamped before the narrowing to size_t: size 10, offset 8 and length 4 give 2.
  const size_t wanted = left < length ? size_t(left) : length;
  size_t done = 0;
  // One call may return fewer bytes than asked; *count stays 0 if a later one fails.
  while (done < wanted) {
    if (!ReadOnceAt(file_, offset + done, bytes + done, wanted - done, &got, &error)) {
      return Failed(error);
    }
    if (got == 0) return Changed("shrank");  // shorter than at the open
    done += got;
  }
  *count = done;
  return true;
}

bool InputFile::Read(unsigned char *bytes, size_t length, size_t *count) {
  if (!ReadAt(read_, bytes, length, count)) return false;
  // Moves only on success, and without a lock: Read is for one thread at a time.
  read_ += *count;
  return true;
}
