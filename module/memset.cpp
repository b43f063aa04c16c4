/*
 * Fills count bytes with the low eight bits of value and returns destination.
 */
#include "module/plain_loop.h"

extern "C" LEXSIEVE_PLAIN_LOOP void *memset(void *destination, int value, size_t count) {
  unsigned char *bytes = static_cast<unsigned char *>(destination);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(value);
  return destination;
}
