// The warning text of a failed setup step, "message (code)", against a plain composition, with any
// code, any message and any capacity from 0 to 300 (the caller's buffer is 256 bytes).
//
// Input: four bytes of code, two of capacity, then the message up to its first zero. The buffer
// is allocated at exactly its capacity and filled with a marker first: the text and its zero byte
// must be exactly the composition cut to the capacity, and no byte after them may change.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "setup/warning_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 6) return 0;
  int32_t code;
  memcpy(&code, data, sizeof code);
  const int capacity = (data[4] | data[5] << 8) % 301;
  const std::string message =
      std::string(reinterpret_cast<const char *>(data) + 6, size - 6).c_str();
  char *const exact_message = new char[message.size() + 1];
  memcpy(exact_message, message.c_str(), message.size() + 1);
  const char kMarker = '\xBD';
  char *const text = new char[size_t(capacity)];
  memset(text, kMarker, size_t(capacity));

  ComposeSetupWarning(text, capacity, exact_message, code);

  if (capacity > 0) {
    std::string expected = message + " (" + std::to_string(code) + ")";
    if (expected.size() > size_t(capacity - 1)) expected.resize(size_t(capacity - 1));
    const std::string got(text, strnlen(text, size_t(capacity)));
    if (got != expected || got.size() == size_t(capacity)) {
      fprintf(stderr,
              "ComposeSetupWarning of a %zu-byte message, code %d, capacity %d: got \"%s\", "
              "expected \"%s\"%s\n",
              message.size(), code, capacity, got.c_str(), expected.c_str(),
              got.size() == size_t(capacity) ? ", with no zero byte" : "");
      abort();
    }
    for (int i = int(got.size()) + 1; i < capacity; ++i) {
      if (text[i] != kMarker) {
        fprintf(stderr, "ComposeSetupWarning wrote byte %d, past the text and its zero\n", i);
        abort();
      }
    }
  }
  delete[] text;
  delete[] exact_message;
  return 0;
}
