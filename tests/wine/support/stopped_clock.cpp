#include "tests/wine/support/stopped_clock.h"

#include <gtest/gtest.h>

#include "tools/common/owners.h"
#include "tools/common/replacing_file.h"

namespace {

ULONGLONG g_now = 0;
std::vector<DWORD> g_pauses;

VOID WINAPI PausedSleep(DWORD milliseconds) {
  g_pauses.push_back(milliseconds);
  g_now += milliseconds;
}

ULONGLONG WINAPI StoppedTickCount64() { return g_now; }

const ImportReplacement kClock[] = {
    {"kernel32.dll", "Sleep", reinterpret_cast<void *>(&PausedSleep)},
    {"kernel32.dll", "GetTickCount64", reinterpret_cast<void *>(&StoppedTickCount64)},
};

}  // namespace

StoppedClock::StoppedClock() : imports_(GetModuleHandleA(nullptr), kClock) {
  g_now = 1000000;
  g_pauses.clear();
}

StoppedClock::~StoppedClock() = default;

const std::vector<DWORD> &StoppedClock::pauses() const { return g_pauses; }

void ExpectGrowingPausesOfAMinute(const std::vector<DWORD> &pauses) {
  ASSERT_FALSE(pauses.empty());
  EXPECT_EQ(pauses.front(), 1u);
  EXPECT_EQ(pauses.back(), kRenameRetryLongestPause) << "the pauses grow to their longest";
  ULONGLONG total = 0;
  for (size_t i = 0; i < pauses.size(); ++i) {
    if (i > 0) EXPECT_GE(pauses[i], pauses[i - 1]) << "pause " << i;
    EXPECT_LE(pauses[i], kRenameRetryLongestPause) << "pause " << i;
    total += pauses[i];
  }
  EXPECT_GE(total, kRenameRetryMilliseconds);
  EXPECT_LT(total, kRenameRetryMilliseconds + kRenameRetryLongestPause)
      << "no pause after the bound";
}

bool RunWhileHeld(const std::string &path, const std::function<void()> &run,
                  std::vector<DWORD> *pauses) {
  const UniqueFile held(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!held) return false;
  const StoppedClock clock;
  if (!clock.installed()) return false;
  run();
  *pauses = clock.pauses();
  return true;
}
