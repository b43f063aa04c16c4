// The progress line of a long run, on standard error, rewritten in place: shown only where
// standard error is a terminal or a console, so that logs and scripts stay clean.
#pragma once

#include <stdint.h>

#include <string>

class Progress {
 public:
  Progress(const std::string &program, bool shown) : program_(program), shown_(shown) {}
  ~Progress() { Clear(); }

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
  void Clear();

 private:
  void Show(const std::string &text, bool now);

  std::string program_;
  bool shown_;
  double start_ = -1;   // of the reading
  double last_ = -1;    // when the line was last written
  size_t width_ = 0;    // of the line on the screen
};
