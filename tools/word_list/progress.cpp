/*
 * Shows how far the reading of a list has come, as one line of text drawn over itself. Read keeps
 * the furthest point reached in the current pass, and calls Draw only after a quiet time at the
 * start and at intervals from then on. Finish wipes the line, and writes nothing if none was
 * drawn.
 */
#include "tools/word_list/progress.h"

#include <stdio.h>

#include <chrono>

#include "tools/common/text_out.h"

ProgressMeter::ProgressMeter(std::string what, uint64_t bytes, int passes, Writer writer,
                             Clock clock)
    : what_(std::move(what)),
      bytes_(bytes),
      passes_(passes > 0 ? passes : 1),
      writer_(std::move(writer)),
      clock_(std::move(clock)),
      started_(clock_()) {}

void ProgressMeter::Read(uint64_t offset, uint64_t end) {
  // A read from 0 once the end was reached counts as a new pass; other rereads leave reached_ as
  // it is.
  if (offset == 0 && reached_ >= bytes_ && bytes_ > 0) {
    ++pass_;
    reached_ = 0;
  }
  if (end > reached_) reached_ = end;
  const uint64_t now = clock_();
  if (now - started_ < kQuietMilliseconds) return;
  if (shown_ && now - drawn_at_ < kRedrawMilliseconds) return;
  Draw(now);
}

void ProgressMeter::Draw(uint64_t now) {
  const uint64_t all = bytes_ * uint64_t(passes_);
  // With bytes_ 1000, passes_ 2, pass_ 1 and reached_ 500, done is 1500 of 2000: 75%.
  const uint64_t done = bytes_ * uint64_t(pass_) + (reached_ < bytes_ ? reached_ : bytes_);
  uint64_t percent = all == 0 ? 0 : done * 100 / all;
  // A pass more than foreseen stays short of done: 99% until the end.
  if (pass_ >= passes_ && percent > 99) percent = 99;
  std::string line = what_ + " (" + Grouped(bytes_) + " bytes): " + std::to_string(percent) + "%";
  const size_t length = line.size();
  // Blanks cover the tail of a longer line drawn before.
  if (length < drawn_length_) line.append(drawn_length_ - length, ' ');
  writer_("\r" + line);
  drawn_length_ = length;
  drawn_at_ = now;
  shown_ = true;
}

void ProgressMeter::Finish() {
  if (!shown_) return;
  writer_("\r" + std::string(drawn_length_, ' ') + "\r");
  shown_ = false;
}

// steady_clock never goes back, which the unsigned differences in Read rely on.
uint64_t MonotonicMilliseconds() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

void WriteToStandardError(const std::string &text) {
  WriteUtf8(stderr, text);
  fflush(stderr);
}
