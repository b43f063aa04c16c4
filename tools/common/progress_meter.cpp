#include "tools/common/progress_meter.h"

#include <stdio.h>

#include <chrono>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "tools/common/counts.h"
#include "tools/common/text_out.h"

ProgressLine::ProgressLine(uint64_t quiet, Writer writer, Clock clock)
    : quiet_(quiet), writer_(std::move(writer)), clock_(std::move(clock)), started_(clock_()) {}

bool ProgressLine::Due(bool now) {
  if (!writer_) return false;
  const uint64_t moment = clock_();
  if (moment - started_ < quiet_) return false;
  if (!now && drawn_ && moment - drawn_at_ < kRedrawMilliseconds) return false;
  drawn_at_ = moment;
  return true;
}

void ProgressLine::Draw(const std::string &line) {
  // Spaces over what a longer line before left on the screen.
  std::string text = "\r" + line;
  if (line.size() < drawn_length_) text.append(drawn_length_ - line.size(), ' ');
  writer_(text);
  drawn_length_ = line.size();
  drawn_ = true;
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  writer_("\r" + std::string(drawn_length_, ' ') + "\r");
  drawn_length_ = 0;
  drawn_ = false;
}

ProgressMeter::ProgressMeter(std::string what, uint64_t bytes, int passes,
                             ProgressLine::Writer writer, ProgressLine::Clock clock)
    : line_(kQuietMilliseconds, std::move(writer), std::move(clock)),
      what_(std::move(what)),
      bytes_(bytes),
      passes_(passes > 0 ? passes : 1) {}

void ProgressMeter::Read(uint64_t offset, uint64_t end) {
  if (offset == 0 && reached_ >= bytes_ && bytes_ > 0) {
    ++pass_;
    reached_ = 0;
  }
  Reached(end);
}

void ProgressMeter::Reached(uint64_t done) {
  if (done > reached_) reached_ = done;
  line_.Show([this] { return Words(); });
}

std::string ProgressMeter::Words() const {
  const uint64_t all = bytes_ * uint64_t(passes_);
  const uint64_t done = bytes_ * uint64_t(pass_) + (reached_ < bytes_ ? reached_ : bytes_);
  uint64_t percent = all == 0 ? 0 : done * 100 / all;
  // A pass more than foreseen stays short of done: 99% until the end.
  if (pass_ >= passes_ && percent > 99) percent = 99;
  return what_ + " (" + Grouped(bytes_) + " bytes): " + std::to_string(percent) + "%";
}

std::unique_ptr<ProgressMeter> ConsoleMeter(const std::string &what, uint64_t bytes, int passes) {
  if (!StandardErrorIsConsole()) return nullptr;
  return std::unique_ptr<ProgressMeter>(
      new ProgressMeter(what, bytes, passes, &WriteToStandardError, &MonotonicMilliseconds));
}

ProgressLine::Writer ConsoleWriter() {
  if (!StandardErrorIsConsole()) return nullptr;
  return &WriteToStandardError;
}

bool StandardErrorIsConsole() {
#ifdef _WIN32
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

void WriteToStandardError(const std::string &text) {
  WriteUtf8(stderr, text);
  fflush(stderr);
}

uint64_t MonotonicMilliseconds() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}
