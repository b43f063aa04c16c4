// Progress of a long run, for a person at a console: one line on standard error, redrawn in
// place and cleared when the run ends, so that output redirected to a file or a pipe stays clean
// (a program draws only where standard error is a console). Every verb that shows progress draws
// it with ProgressLine; the words are the verb's: the share of a read (ProgressMeter, below), or
// the stages of a store's build and copy (hash_store/store_meter.h). Counts in the words carry
// thousands separators (counts.h).
#pragma once

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

class ProgressLine {
 public:
  using Writer = std::function<void(const std::string &text)>;
  using Clock = std::function<uint64_t()>;  // milliseconds, from any start
  static constexpr uint64_t kRedrawMilliseconds = 250;

  // Nothing is drawn before quiet milliseconds have passed, so that a short run prints nothing;
  // nor ever without a writer.
  ProgressLine(uint64_t quiet, Writer writer, Clock clock);
  ~ProgressLine() { Clear(); }
  ProgressLine(const ProgressLine &) = delete;
  ProgressLine &operator=(const ProgressLine &) = delete;

  // Draws the line that words() makes, unless the line on the screen is younger than
  // kRedrawMilliseconds: words are made only for a line that is drawn.
  template <typename Words>
  void Show(const Words &words) {
    if (Due(false)) Draw(words());
  }
  // Draws line however young the one on the screen is: a new stage of the run.
  void ShowNow(const std::string &line) {
    if (Due(true)) Draw(line);
  }
  // Takes the line away, if one is drawn; the next one is drawn at once.
  void Clear();
  // The clock's milliseconds, for rates.
  uint64_t Now() const { return clock_(); }

 private:
  bool Due(bool now);
  void Draw(const std::string &line);

  uint64_t quiet_;
  Writer writer_;
  Clock clock_;
  uint64_t started_;
  uint64_t drawn_at_ = 0;
  size_t drawn_length_ = 0;
  bool drawn_ = false;  // a line is on the screen
};

// The share done of a read of bytes bytes, passes times over: "WHAT (20,000,000 bytes): 12%".
// Quiet for the first kQuietMilliseconds.
class ProgressMeter {
 public:
  static constexpr uint64_t kQuietMilliseconds = 1500;
  static constexpr uint64_t kRedrawMilliseconds = ProgressLine::kRedrawMilliseconds;

  // what: "lexsieve lint: checking allwords".
  ProgressMeter(std::string what, uint64_t bytes, int passes, ProgressLine::Writer writer,
                ProgressLine::Clock clock);
  ~ProgressMeter() { Finish(); }

  // A read reached offset in the bytes; a read from the start after the end begins a pass.
  void Read(uint64_t offset, uint64_t end);
  // So many of the bytes are read, in a read of one pass that gives no offsets.
  void Reached(uint64_t done);
  // Clears the line, if one was shown.
  void Finish() { line_.Clear(); }

 private:
  std::string Words() const;

  ProgressLine line_;
  std::string what_;
  uint64_t bytes_;
  int passes_;
  int pass_ = 0;
  uint64_t reached_ = 0;  // in the current pass
};

// A meter drawn on standard error for what (passes reads of bytes), or none where standard
// error is no console.
std::unique_ptr<ProgressMeter> ConsoleMeter(const std::string &what, uint64_t bytes, int passes);

// What a program's own line is drawn with: standard error, written and flushed, where it is a
// console (no writer elsewhere), and the steady clock.
ProgressLine::Writer ConsoleWriter();
// Whether standard error is a console (a terminal), where progress is drawn; not a file, a pipe
// or the null device.
bool StandardErrorIsConsole();
void WriteToStandardError(const std::string &text);
uint64_t MonotonicMilliseconds();
