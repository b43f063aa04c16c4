// Standard output and standard error captured while the object lives: Take() ends the capture and
// gives what was written. A failed assertion before it ends the capture all the same (the text is
// dropped), so that the next capture, the next test's included, can start.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

struct CapturedText {
  std::string out, err;
};

class CapturedStreams {
 public:
  enum Streams { kOut = 1, kErr = 2, kBoth = 3 };
  explicit CapturedStreams(Streams streams = kBoth) : streams_(streams) {
    if (streams_ & kOut) testing::internal::CaptureStdout();
    if (streams_ & kErr) testing::internal::CaptureStderr();
  }
  ~CapturedStreams() { Take(); }
  CapturedStreams(const CapturedStreams &) = delete;
  CapturedStreams &operator=(const CapturedStreams &) = delete;

  CapturedText Take() {
    CapturedText text;
    fflush(stdout);
    fflush(stderr);
    if (streams_ & kOut) text.out = testing::internal::GetCapturedStdout();
    if (streams_ & kErr) text.err = testing::internal::GetCapturedStderr();
    streams_ = 0;
    return text;
  }

 private:
  int streams_;
};
