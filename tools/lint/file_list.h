// The word list and the fixed copy as files, through the C library on either platform.
#pragma once

#include <stdio.h>

#include <string>

#include "tools/lint/word_list.h"

class FileSource : public ListSource {
 public:
  // Opens path for reading; ok() tells whether it did, error() why not.
  explicit FileSource(const std::string &path);
  ~FileSource() override;
  bool ok() const { return file_ != nullptr; }
  const std::string &error() const { return error_; }
  bool Size(uint64_t *size) override;
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) override;

 private:
  FILE *file_;
  uint64_t position_;
  std::string error_;
};

class FileSink : public ListSink {
 public:
  explicit FileSink(const std::string &path);
  ~FileSink() override;
  bool ok() const { return file_ != nullptr; }
  const std::string &error() const { return error_; }
  bool Write(const unsigned char *bytes, size_t length) override;
  // Flushes and closes; false when anything written was lost.
  bool Close();

 private:
  FILE *file_;
  std::string error_;
};
