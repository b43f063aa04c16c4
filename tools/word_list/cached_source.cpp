/*
 * Serves a read from the kept piece that covers its offset, or refills the less recently used
 * piece from the wrapped source.
 */
#include "tools/word_list/cached_source.h"

#include <string.h>

bool CachedSource::ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) {
  *count = 0;
  Piece *piece = nullptr;
  for (Piece &candidate : pieces_) {
    if (offset >= candidate.offset && offset < candidate.offset + candidate.bytes.size()) {
      piece = &candidate;
    }
  }
  if (piece == nullptr) {
    piece = pieces_[0].used <= pieces_[1].used ? &pieces_[0] : &pieces_[1];
    piece->bytes.resize(length > 256 ? length : 256);
    size_t got = 0;
    const bool read = source_.ReadAt(offset, piece->bytes.data(), piece->bytes.size(), &got);
    // A failed read leaves the piece empty, so no later offset matches it.
    piece->bytes.resize(read ? got : 0);
    piece->offset = offset;
    if (!read) return false;
    if (got == 0) return true;  // the end of the list
  }
  piece->used = ++clock_;
  // With 256 bytes kept from offset 0, asking for 64 at 250 gives 6.
  const size_t at = static_cast<size_t>(offset - piece->offset);
  *count = piece->bytes.size() - at < length ? piece->bytes.size() - at : length;
  memcpy(bytes, piece->bytes.data() + at, *count);
  return true;
}
