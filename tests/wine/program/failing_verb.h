// A verb run in this process while one of its own system calls fails, on a clock that moves only
// when the verb pauses (so that a minute of a rename's retries passes at once): its exit status
// and what it wrote on standard error.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "tests/common/captured_streams.h"
#include "tests/wine/support/injected_calls.h"
#include "tests/wine/support/stopped_clock.h"

struct FailingRun {
  int status = -1;
  std::string err;
};

// Run it under ASSERT_NO_FATAL_FAILURE: without the clock or the call replaced, nothing is run.
inline void RunFailing(const CallFailure &failure, const std::function<int()> &verb,
                       FailingRun *run) {
  CapturedStreams captured(CapturedStreams::kErr);
  {
    const StoppedClock clock;
    ASSERT_TRUE(clock.installed());
    InjectedCalls calls(GetModuleHandleA(nullptr), {failure.call});
    ASSERT_EQ(calls.missing(), "") << "this program does not import it";
    calls.Fail(failure);
    run->status = verb();
    EXPECT_GT(calls.count(failure.call), failure.first)
        << "the failing call, " << InjectedCalls::Name(failure.call) << ", was never made: "
        << calls.count(failure.call) << " calls";
  }
  run->err = captured.Take().err;
}
