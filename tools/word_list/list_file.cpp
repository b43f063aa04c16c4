#include "tools/word_list/list_file.h"

#include <string.h>

#include <vector>

std::function<void(uint64_t offset)> ListFile::before_read;

const char kChangedWhileRead[] = "the list changed while it was read";

bool ListFile::Failed(const std::string &error) {
  std::lock_guard<std::mutex> hold(error_lock_);
  error_ = error;
  return false;
}

bool ListFile::Changed() { return Failed(kChangedWhileRead); }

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
    if (got > 0 || !Unchanged()) return Changed();
    return true;
  }
  const uint64_t left = opened_.size - offset;
  const size_t wanted = left < length ? size_t(left) : length;
  size_t done = 0;
  while (done < wanted) {
    if (!ReadOnce(offset + done, bytes + done, wanted - done, &got)) return false;
    if (got == 0) return Changed();  // shorter than at the open
    done += got;
  }
  *count = done;
  return true;
}

bool HoldsTheSameBytes(ListFile &file, const std::string &path, const PlacedBytes &as_placed) {
  const size_t kPiece = 64 * 1024;
  uint64_t size = 0, path_size = 0;
  ListFile in_place;
  if (!file.Size(&size) || !in_place.Open(path) || !in_place.Size(&path_size) ||
      path_size != size) {
    return false;
  }
  std::vector<unsigned char> mine(kPiece), theirs(kPiece);
  for (uint64_t offset = 0;;) {
    size_t got = 0, other = 0;
    if (!file.ReadAt(offset, mine.data(), mine.size(), &got) ||
        !in_place.ReadAt(offset, theirs.data(), got, &other) || other != got) {
      return false;
    }
    if (got == 0) return offset == size;
    if (as_placed && !as_placed(offset, mine.data(), got)) return false;
    if (memcmp(mine.data(), theirs.data(), got) != 0) return false;
    offset += got;
  }
}

bool NamesTheSameFile(const ListFile &file, const std::string &path) {
  FileIdentity identity;
  return IdentityOf(path, &identity) && identity == file.identity();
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
