/*
 * Copies bytes between two ranges that may overlap, choosing the direction by address.
 */
#include "module/plain_loop.h"

extern "C" LEXSIEVE_PLAIN_LOOP void *memmove(void *destination, const void *source,
                                              size_t count) {
  unsigned char *to = static_cast<unsigned char *>(destination);
  const unsigned char *from = static_cast<const unsigned char *>(source);
  if (to < from) {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    // From the end down, each source byte is read before an overlapping write reaches it.
    for (size_t i = count; i > 0; --i) to[i - 1] = from[i - 1];
  }
  return destination;
}
