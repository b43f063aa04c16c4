// The password as the word list is searched with it: its ANSI form, then zero bytes.
#pragma once

#include <stdint.h>

const uint32_t kPasswordBufferSize = 256;

typedef unsigned char PasswordBuffer[kPasswordBufferSize];

// The bytes before the first zero. A password whose ANSI form fills the whole buffer has no
// zero in it and counts as its first 256 bytes: the length never reaches past the buffer.
inline uint32_t PasswordLength(const PasswordBuffer &password) {
  uint32_t length = 0;
  while (length < kPasswordBufferSize && password[length] != 0) ++length;
  return length;
}

// Zero-fills with volatile stores, so the compiler cannot drop the wipe as a dead store.
inline void WipePassword(PasswordBuffer &password) {
  volatile unsigned char *bytes = password;
  for (uint32_t i = 0; i < kPasswordBufferSize; ++i) bytes[i] = 0;
}
