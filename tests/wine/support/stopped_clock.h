// A clock that moves only when this process sleeps: this program's imports of Sleep and
// GetTickCount64 replaced, so that a wait of a minute, as a rename held past its bound makes,
// runs at once, and each pause it took is kept for the test to read.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tools/common/import_patch.h"

class StoppedClock {
 public:
  StoppedClock();
  ~StoppedClock();
  StoppedClock(const StoppedClock &) = delete;
  StoppedClock &operator=(const StoppedClock &) = delete;

  bool installed() const { return imports_.installed(); }
  // The pauses asked for since the clock was made, in milliseconds, in order.
  const std::vector<DWORD> &pauses() const;

 private:
  ScopedImports imports_;
};

// The pauses of a rename that waited out its bound: each as long as the one before or longer,
// from 1 ms to kRenameRetryLongestPause at most, the rename's bound in all.
void ExpectGrowingPausesOfAMinute(const std::vector<DWORD> &pauses);

// Runs run with the file at path held open as a screening call holds it (read access, shared for
// reading only) and the clock stopped; the pauses it took into *pauses. False, with nothing run,
// when the file cannot be held or the clock not stopped.
bool RunWhileHeld(const std::string &path, const std::function<void()> &run,
                  std::vector<DWORD> *pauses);
