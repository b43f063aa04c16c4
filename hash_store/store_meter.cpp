/*
 * Builds the text of each progress stage and hands it to the one ProgressLine, mostly as a lambda
 * given to Show. The stages that tell a rate share one start time, set by the first of them to run
 * and not reset by Clear, so a meter serves one run of stages.
 */
#include "hash_store/store_meter.h"

#include <stdio.h>

#include "tools/common/counts.h"

namespace {

// Decimal gigabytes: 1,500,000,000 bytes give "1.50 GB".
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

// A total of 0 reads as 100 %, which also avoids dividing by it.
std::string Percent(uint64_t done, uint64_t total) {
  char text[16];
  snprintf(text, sizeof text, "%.0f %%", total == 0 ? 100.0 : 100.0 * double(done) / double(total));
  return text;
}

// done of total, with the rate since start and the time left at that rate.
std::string RateAndTimeLeft(uint64_t done, uint64_t total, double elapsed) {
  // Without time passed or bytes done there is no rate to divide by. For 2 GB of 10 GB in 20 s the
  // rate is 100 MB/s and the 8 GB left take 80 s. The subtraction is unsigned, so done must not
  // exceed total.
  if (elapsed <= 0 || done == 0) return "";
  const double rate = double(done) / elapsed;
  char text[64];
  snprintf(text, sizeof text, ", %.0f MB/s, about %s left", rate / 1e6,
           Duration(double(total - done) / rate).c_str());
  return text;
}

}  // namespace

double StoreMeter::Elapsed() {
  const uint64_t now = line_.Now();
  // A flag marks the start, since 0 may be a true clock reading. The clock counts milliseconds.
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  return double(now - start_) / 1000;
}

void StoreMeter::Reading(uint64_t done, uint64_t total) {
  // Taken outside the lambda, so that the clock starts whether or not Show runs it.
  const double elapsed = Elapsed();
  line_.Show([&] {
    return program_ + ": read " + Gigabytes(done) + " of " + Gigabytes(total) + " (" +
           Percent(done, total) + ")" + RateAndTimeLeft(done, total, elapsed);
  });
}

void StoreMeter::ReadingRanges(uint32_t done, uint32_t total, uint64_t hashes) {
  const double elapsed = Elapsed();
  line_.Show([&] {
    std::string rate;
    if (elapsed > 0 && done > 0) {
      char text[96];
      const double per_second = double(done) / elapsed;
      snprintf(text, sizeof text, ", %.0f files/s, about %s left", per_second,
               Duration(double(total - done) / per_second).c_str());
      rate = text;
    }
    return program_ + ": read " + Grouped(done) + " of " + Grouped(total) + " range files (" +
           Percent(done, total) + "), " + Counted(hashes, "hash", "hashes") + rate;
  });
}

void StoreMeter::Sorting() { line_.ShowNow(program_ + ": sorting what is held"); }

void StoreMeter::Writing(int pass, uint64_t done, uint64_t unique, uint64_t added) {
  line_.Show([&] {
    // Pass 1 is measured against all hashes added, repeats included, the other against the
    // distinct ones.
    return pass == 1 ? program_ + ": counting the distinct hashes: " + Percent(done, added) +
                           " of the hashes read"
                     : program_ + ": writing the store: " + Percent(done, unique);
  });
}

void StoreMeter::Copying(uint64_t done, uint64_t total) {
  const double elapsed = Elapsed();
  line_.Show([&] {
    return program_ + ": checked and copied " + Gigabytes(done) + " of " + Gigabytes(total) + " (" +
           Percent(done, total) + ")" + RateAndTimeLeft(done, total, elapsed);
  });
}
