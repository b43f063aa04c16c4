// The line scan, by each of its methods (word at a time, and SSE2), against the reference scan,
// over any list bytes and any password.
//
// Input: a control byte, then either the word (its length, then its bytes) followed by the list,
// or, when the control byte asks for it, only the list, with the word cut out of the list itself
// so that matches and near-matches are common. The list sits at any of 16 alignments and both
// buffers are exactly their size, with the bytes around them poisoned: a read outside either is
// a finding, as is any verdict that differs from the reference.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "filter/line_scan.h"
#include "filter/tests/line_scan_reference.h"

namespace {

// length bytes at the given offset from a 16-byte boundary, with nothing readable around them.
class ExactBuffer {
 public:
  ExactBuffer(const uint8_t *bytes, size_t length, size_t offset)
      : block_(static_cast<unsigned char *>(aligned_alloc(16, Round(offset + length + 16)))),
        size_(Round(offset + length + 16)),
        data_(block_ + offset) {
    if (length != 0) memcpy(data_, bytes, length);
    ASAN_POISON_MEMORY_REGION(block_, offset);
    ASAN_POISON_MEMORY_REGION(data_ + length, size_ - offset - length);
  }
  ~ExactBuffer() {
    ASAN_UNPOISON_MEMORY_REGION(block_, size_);
    free(block_);
  }
  const unsigned char *data() const { return data_; }

 private:
  static size_t Round(size_t n) { return (n + 15) / 16 * 16; }
  unsigned char *block_;
  size_t size_;
  unsigned char *data_;
};

const uint8_t kWordFromList = 0x10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const size_t alignment = control & 0x0F;
  const uint8_t *word;
  size_t word_length;
  const uint8_t *list;
  size_t list_length;
  if (control & kWordFromList) {
    // Two bytes place the word inside the list, one gives its length.
    if (size < 4) return 0;
    list = data + 4;
    list_length = size - 4;
    const size_t start = list_length ? (data[1] | data[2] << 8) % list_length : 0;
    word = list + start;
    word_length = data[3] < list_length - start ? data[3] : list_length - start;
  } else {
    if (size < 2) return 0;
    word_length = data[1] < size - 2 ? data[1] : size - 2;
    word = data + 2;
    list = word + word_length;
    list_length = size - 2 - word_length;
  }
  const ExactBuffer exact_list(list, list_length, alignment);
  const ExactBuffer exact_word(word, word_length, 0);

  const bool expected =
      ReferenceListHoldsLine(list, uint32_t(list_length), word, uint32_t(word_length));
  const ScanMethod kMethods[] = {kScanWords, kScanSse2};
  const char *const kMethodNames[] = {"word-at-a-time", "SSE2"};
  for (int m = 0; m < 2; ++m) {
    const bool got = ListHoldsLine(exact_list.data(), uint32_t(list_length), exact_word.data(),
                                   uint32_t(word_length), kMethods[m]);
    if (got != expected) {
      fprintf(stderr,
              "ListHoldsLine, %s, of a %zu-byte word in a %zu-byte list at alignment %zu: "
              "got %d, expected %d\n",
              kMethodNames[m], word_length, list_length, alignment, got, expected);
      abort();
    }
  }
  return 0;
}
