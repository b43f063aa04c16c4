// The progress line of a store's build and copy (build-hashes, update-hashes), on the one
// progress line (tools/common/progress_meter.h): drawn at once, since each stage is long, and
// only where standard error is a console, so that logs and scripts stay clean.
#pragma once

#include <stdint.h>

#include <string>

#include "tools/common/progress_meter.h"

class StoreMeter {
 public:
  // program starts each line: "lexsieve update-hashes: ...".
  explicit StoreMeter(const std::string &program)
      : StoreMeter(program, ConsoleWriter(), &MonotonicMilliseconds) {}
  StoreMeter(const std::string &program, ProgressLine::Writer writer, ProgressLine::Clock clock)
      : program_(program), line_(0, std::move(writer), std::move(clock)) {}

  // How much of the input is read, the rate, and the time left at that rate.
  void Reading(uint64_t done, uint64_t total);
  // How many of a range folder's files are read, with the hashes so far, the rate and the time
  // left.
  void ReadingRanges(uint32_t done, uint32_t total, uint64_t hashes);
  void Sorting();
  // The store's passes over the sorted hashes: 1 counts them, 2 writes them.
  void Writing(int pass, uint64_t done, uint64_t unique, uint64_t added);
  // Of a store being checked and copied.
  void Copying(uint64_t done, uint64_t total);
  // Takes the line away.
  void Clear() { line_.Clear(); }

 private:
  // Seconds since the first reading or copying.
  double Elapsed();

  std::string program_;
  ProgressLine line_;
  bool started_ = false;
  uint64_t start_ = 0;
};
