// Progress of a long read, for a person at a console: one line on standard error, redrawn in
// place, shown only once a run has taken a while and cleared when it ends, so that a short run
// prints nothing and output redirected to a file or a pipe stays clean (the caller writes
// through the meter only when standard error is a console). Counts for people carry thousands
// separators; JSON keeps plain numbers.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>

#include "tools/common/counts.h"
#include "tools/word_list/word_list.h"


class ProgressMeter {
 public:
  using Writer = std::function<void(const std::string &text)>;
  using Clock = std::function<uint64_t()>;              // milliseconds, from any start
  static constexpr uint64_t kQuietMilliseconds = 1500;  // before the first line
  static constexpr uint64_t kRedrawMilliseconds = 250;

  // what: "lexsieve lint: checking allwords"; the work is passes reads of bytes each.
  ProgressMeter(std::string what, uint64_t bytes, int passes, Writer writer, Clock clock);
  ~ProgressMeter() { Finish(); }
  ProgressMeter(const ProgressMeter &) = delete;
  ProgressMeter &operator=(const ProgressMeter &) = delete;

  // A read reached offset in the list; a read from the start after the end begins a pass.
  void Read(uint64_t offset, uint64_t end);
  // Clears the line, if one was shown.
  void Finish();

 private:
  void Draw(uint64_t now);
  std::string what_;
  uint64_t bytes_;
  int passes_;
  Writer writer_;
  Clock clock_;
  uint64_t started_;
  uint64_t drawn_at_ = 0;
  size_t drawn_length_ = 0;
  bool shown_ = false;
  int pass_ = 0;
  uint64_t reached_ = 0;  // in the current pass
};

// A list source that tells a meter how far its reads have come.
class ProgressSource : public ListSource {
 public:
  ProgressSource(ListSource &source, ProgressMeter *meter) : source_(source), meter_(meter) {}
  bool Size(uint64_t *size) override { return source_.Size(size); }
  bool ReadAt(uint64_t offset, unsigned char *bytes, size_t length, size_t *count) override {
    const bool read = source_.ReadAt(offset, bytes, length, count);
    if (read && meter_ != nullptr) meter_->Read(offset, offset + *count);
    return read;
  }

 private:
  ListSource &source_;
  ProgressMeter *meter_;
};

// For a program's own meter: the steady clock, and standard error written and flushed.
uint64_t MonotonicMilliseconds();
void WriteToStandardError(const std::string &text);
