// A word list held in memory for the checker's tests, with the size the file system would
// report and a read that can be made to fail.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "tools/word_list/word_list.h"

class MemoryList : public ListSource {
 public:
  explicit MemoryList(std::string bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}
  // A list that claims a size of its own, as a sparse file's check needs no real bytes.
  MemoryList(std::string bytes, uint64_t size) : bytes_(std::move(bytes)), size_(size) {}
  void FailReadsFrom(uint64_t offset) { fail_from_ = offset; }
  void FailSize() { size_fails_ = true; }

  bool Size(uint64_t *size) override {
    *size = size_;
    return !size_fails_;
  }
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) override {
    *count = 0;
    if (offset >= fail_from_) return false;
    if (offset >= bytes_.size()) return true;
    *count = std::min<uint64_t>(length, bytes_.size() - offset);
    memcpy(bytes, bytes_.data() + offset, *count);
    return true;
  }

 private:
  std::string bytes_;
  uint64_t size_;
  uint64_t fail_from_ = ~uint64_t(0);
  bool size_fails_ = false;
};

class MemoryCopy : public ListSink {
 public:
  bool Write(const unsigned char *bytes, size_t length) override {
    if (fail_) return false;
    bytes_.append(reinterpret_cast<const char *>(bytes), length);
    return true;
  }
  std::string bytes_;
  bool fail_ = false;
};

enum class ByteOrder { kLittle, kBig };

// text as UTF-16 code units in the byte order given, after the byte-order mark if with_mark.
inline std::string Utf16Bytes(const std::u16string &text, ByteOrder order, bool with_mark) {
  std::string bytes;
  const auto put = [&](char16_t unit) {
    const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
    bytes += order == ByteOrder::kLittle ? low : high;
    bytes += order == ByteOrder::kLittle ? high : low;
  };
  if (with_mark) put(u'\uFEFF');
  for (char16_t unit : text) put(unit);
  return bytes;
}

// A list and the lines the report on it must be.
struct ReportCase {
  const char *name;
  std::string list;
  std::vector<std::string> report;
};
