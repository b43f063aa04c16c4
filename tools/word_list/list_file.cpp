/*
 * Forwards a list's size and reads to the file it holds open, and compares that file with the one
 * at a path, by its bytes or by its identity.
 */
#include "tools/word_list/list_file.h"

#include <string.h>

#include <vector>

std::function<void(uint64_t offset)> ListFile::before_read;

const char kChangedWhileRead[] = "the list changed while it was read";

bool ListFile::Size(uint64_t *size) {
  *size = file_.size();
  return file_.is_open();
}

bool ListFile::ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) {
  if (before_read) before_read(offset);
  return file_.ReadAt(offset, bytes, length, count);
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
    // The second read asks for just the got bytes the first gave, so that the pieces line up;
    // fewer from the path count as a difference.
    if (!file.ReadAt(offset, mine.data(), mine.size(), &got) ||
        !in_place.ReadAt(offset, theirs.data(), got, &other) || other != got) {
      return false;
    }
    if (got == 0) return offset == size;
    // as_placed edits mine in place, so it has to run before memcmp. It cannot change the length,
    // which was compared at the start.
    if (as_placed && !as_placed(offset, mine.data(), got)) return false;
    if (memcmp(mine.data(), theirs.data(), got) != 0) return false;
    offset += got;
  }
}

bool NamesTheSameFile(const ListFile &file, const std::string &path) {
  FileIdentity identity;
  return IdentityOf(path, &identity) && identity == file.identity();
}
