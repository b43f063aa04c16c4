// A file the module screens against, replaced while sixteen threads screen through the real
// module: the one harness of update-list's and update-hashes' load tests. Each thread calls the
// module about a hundred times a second with one of four probes (in both versions, in neither,
// only in the old, only in the new) while a caller's replacement runs a hundred times between the
// two versions. Every verdict must fit the old version or the new one: a call that finds the
// file partial or empty is caught by its probes. The one moment the module cannot open the file
// is the rename's own (the renaming handle has delete access, which the module's read-only
// sharing refuses): a call then writes event 1 and lets its password through; the harness counts
// those calls, and every event must be one of them.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/wine/support/program_run.h"

const int kLoadThreads = 16;
const int kLoadReplacements = 100;

// The probes: each version refuses kInBoth and its own, and nothing else that is screened.
extern const std::wstring kInBoth, kInNeither, kOnlyInOld, kOnlyInNew;

// What one round of the caller's replacement did.
struct Replacement {
  bool done = false;    // the new version is in place
  std::string failure;  // what went wrong, when not done
  double waited = -1;   // seconds the verb said its rename waited for screening calls; -1: unsaid
};

struct LoadFigures {
  unsigned long calls = 0;
  unsigned long wrong = 0;     // a call without an event whose verdict fits neither version
  unsigned long in_event = 0;  // calls that wrote an event (error events alone, if so asked)
  unsigned long old_refused = 0;
  unsigned long new_refused = 0;
  unsigned long events = 0;
  unsigned long event_one = 0;
  std::string failed_opens;  // the module's failed opens of any file, by error code
  int replaced = 0;
  std::vector<std::string> failures;  // of the replacements not done
  int overlapped = 0;                 // replacements that a screening call ran through
  int reported = 0;                   // replacements that said how long their rename waited
  int waited = 0;                     // of those, the ones that waited for screening calls
  double longest = 0;                 // the longest wait said, in seconds
  double total = 0;                   // all the waits said, in seconds
};

// What a replacement may wait on while the threads screen: the ends of their calls.
class ScreeningCalls {
 public:
  // Returns once a call that started after this one was made has ended, so that a state the
  // file is left in has been screened.
  void AwaitAFreshCall();
  // Returns once the next call ends: the file, held by calls, may be free then.
  void AwaitACallsEnd();

  // For the threads: a call's ticket at its start, and its end.
  long Started();
  void Ended(long ticket);
  void Stop();

 private:
  std::mutex mutex_;
  std::condition_variable ended_;
  long started_ = 0;
  long ended_count_ = 0;
  long latest_ended_ticket_ = -1;
  bool stopped_ = false;
};

struct Screening {
  HMODULE module;                                       // whose calls and events are watched
  std::function<BOOLEAN(const std::wstring &)> screen;  // one screening call
  bool error_events_only;  // a refusal's own event is the module at work, not the replacement's
};

// Screens on kLoadThreads threads until replace has run kLoadReplacements times.
LoadFigures ScreenWhileReplacing(
    const Screening &screening,
    const std::function<Replacement(int round, ScreeningCalls &calls)> &replace);

// One run of update-list or update-hashes as a round: done when it exits 0, its wait as it says.
Replacement ReplacementBy(const ProgramRun &run);

// What a verb's output says its rename waited for screening calls, in seconds: "waited 0.4 s
// for ...", "waited under 0.1 s for ..." (taken as 0.05), "no password change had ... open"
// (0); -1 when it says none of these.
double ReportedWait(const std::string &out);

void PrintFigures(const char *what, const char *file, const LoadFigures &figures);

// What every replacement under load must show: each one done and screened through, its wait said
// and within the bound the verb documents, every call's verdict right for one whole version,
// both versions seen, every event a call's one event 1 from an open refused for sharing.
void ExpectWholeVersionsOnly(const LoadFigures &figures);

// The control: the file at path rewritten where it stands, in two writes, as a copy over it does
// when it is interrupted and resumed, with fresh screening calls let in between them. False when
// the file could not be opened for writing between the calls that hold it.
bool RewriteInPlace(ScreeningCalls &calls, const std::string &path, const std::string &bytes);
