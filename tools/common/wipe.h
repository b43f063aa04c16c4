// Zero-fills memory that held a password, with volatile stores, so that the compiler cannot drop
// the writes as dead stores before the memory is freed or goes out of scope.
#pragma once

#include <stddef.h>

#include <vector>

inline void WipeBytes(void *bytes, size_t length) {
  volatile unsigned char *at = static_cast<volatile unsigned char *>(bytes);
  for (size_t i = 0; i < length; ++i) at[i] = 0;
}

template <typename T>
void WipeBytes(std::vector<T> *buffer) {
  WipeBytes(buffer->data(), buffer->size() * sizeof(T));
}
