// The compiler emits calls to these for zero-fills, aggregate copies and loops it recognises,
// even in a freestanding build; with no run-time library linked, the module supplies them.
// Their own loops must not be turned back into calls to themselves.
#include <stddef.h>

#define LEXSIEVE_PLAIN_LOOP __attribute__((optimize("no-tree-loop-distribute-patterns")))

extern "C" {

LEXSIEVE_PLAIN_LOOP void *memset(void *destination, int value, size_t count) {
  unsigned char *bytes = static_cast<unsigned char *>(destination);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(value);
  return destination;
}

LEXSIEVE_PLAIN_LOOP void *memcpy(void *destination, const void *source, size_t count) {
  unsigned char *to = static_cast<unsigned char *>(destination);
  const unsigned char *from = static_cast<const unsigned char *>(source);
  for (size_t i = 0; i < count; ++i) to[i] = from[i];
  return destination;
}

LEXSIEVE_PLAIN_LOOP void *memmove(void *destination, const void *source, size_t count) {
  unsigned char *to = static_cast<unsigned char *>(destination);
  const unsigned char *from = static_cast<const unsigned char *>(source);
  if (to < from) {
    for (size_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    for (size_t i = count; i > 0; --i) to[i - 1] = from[i - 1];
  }
  return destination;
}

}  // extern "C"
