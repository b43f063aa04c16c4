#include "hash_store/progress.h"

#include <stdio.h>

#include "tools/common/text_out.h"
#include "hash_store/hash_files.h"
#include "tools/word_list/progress.h"

namespace {

const double kInterval = 0.25;  // seconds between two updates

std::string Gigabytes(uint64_t bytes) {
  char text[32];
  snprintf(text, sizeof text, "%.2f GB", double(bytes) / 1e9);
  return text;
}

std::string Duration(double seconds) {
  char text[32];
  if (seconds < 90) {
    snprintf(text, sizeof text, "%.0f s", seconds);
  } else {
    snprintf(text, sizeof text, "%.0f min", seconds / 60);
  }
  return text;
}

std::string Percent(uint64_t done, uint64_t total) {
  char text[16];
  snprintf(text, sizeof text, "%.0f %%", total == 0 ? 100.0 : 100.0 * double(done) / double(total));
  return text;
}

// done of total, with the rate since start and the time left at that rate.
std::string RateAndTimeLeft(uint64_t done, uint64_t total, double elapsed) {
  if (elapsed <= 0 || done == 0) return "";
  const double rate = double(done) / elapsed;
  char text[64];
  snprintf(text, sizeof text, ", %.0f MB/s, about %s left", rate / 1e6,
           Duration(double(total - done) / rate).c_str());
  return text;
}

}  // namespace

void Progress::Show(const std::string &text, bool now) {
  if (!shown_) return;
  const double moment = MonotonicSeconds();
  if (!now && last_ >= 0 && moment - last_ < kInterval) return;
  last_ = moment;
  const std::string line = program_ + ": " + text;
  // Spaces over what a longer line before left on the screen.
  PrintUtf8(stderr, "\r%s%*s", line.c_str(), int(width_ > line.size() ? width_ - line.size() : 0),
            "");
  fflush(stderr);
  width_ = line.size();
}

void Progress::Reading(uint64_t done, uint64_t total) {
  if (!shown_) return;
  const double now = MonotonicSeconds();
  if (start_ < 0) start_ = now;
  Show("read " + Gigabytes(done) + " of " + Gigabytes(total) + " (" + Percent(done, total) + ")" +
           RateAndTimeLeft(done, total, now - start_),
       false);
}

void Progress::ReadingRanges(uint32_t done, uint32_t total, uint64_t hashes) {
  if (!shown_) return;
  const double now = MonotonicSeconds();
  if (start_ < 0) start_ = now;
  const double elapsed = now - start_;
  std::string rate;
  if (elapsed > 0 && done > 0) {
    char text[96];
    const double per_second = double(done) / elapsed;
    snprintf(text, sizeof text, ", %.0f files/s, about %s left", per_second,
             Duration(double(total - done) / per_second).c_str());
    rate = text;
  }
  Show("read " + Grouped(done) + " of " + Grouped(total) + " range files (" +
           Percent(done, total) + "), " + Counted(hashes, "hash", "hashes") + rate,
       false);
}

void Progress::Sorting() { Show("sorting what is held", true); }

void Progress::Writing(int pass, uint64_t done, uint64_t unique, uint64_t added) {
  if (pass == 1) {
    Show("counting the distinct hashes: " + Percent(done, added) + " of the hashes read", false);
  } else {
    Show("writing the store: " + Percent(done, unique), false);
  }
}

void Progress::Copying(uint64_t done, uint64_t total) {
  if (!shown_) return;
  const double now = MonotonicSeconds();
  if (start_ < 0) start_ = now;
  Show("checked and copied " + Gigabytes(done) + " of " + Gigabytes(total) + " (" +
           Percent(done, total) + ")" + RateAndTimeLeft(done, total, now - start_),
       false);
}

void Progress::Clear() {
  if (!shown_ || width_ == 0) return;
  PrintUtf8(stderr, "\r%*s\r", int(width_), "");
  fflush(stderr);
  width_ = 0;
}
