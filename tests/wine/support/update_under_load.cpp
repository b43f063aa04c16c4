#include "tests/wine/support/update_under_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "tests/wine/support/event_log_recorder.h"
#include "tools/common/import_patch.h"
#include "tools/common/owners.h"
#include "tools/common/replacing_file.h"

const std::wstring kInBoth = L"in-both", kInNeither = L"in-neither", kOnlyInOld = L"only-in-old",
                   kOnlyInNew = L"only-in-new";

namespace {

// Far more calls than a domain controller takes, yet with moments in which no call holds the
// file, as the rename needs: under wine a call takes milliseconds when 16 threads make them
// without pause, and the file is then held all the time. The pause paces the load; nothing waits
// on it, and the threads stop at once when the replacements are done.
const DWORD kPaceMilliseconds = 10;

// The module's failed opens, by error code: an event says only that one failed.
std::atomic<unsigned long> g_failed_opens[64];
void *g_real_create_file = nullptr;

HANDLE WINAPI CountingCreateFileA(LPCSTR path, DWORD access, DWORD share,
                                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                                  HANDLE model) {
  const HANDLE file = reinterpret_cast<decltype(&CreateFileA)>(g_real_create_file)(
      path, access, share, security, disposition, flags, model);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    ++g_failed_opens[error < 63 ? error : 63];
    SetLastError(error);
  }
  return file;
}

std::string FailedOpens() {
  std::string text;
  for (int code = 0; code < 64; ++code) {
    if (g_failed_opens[code] == 0) continue;
    text += " " + std::to_string(g_failed_opens[code]) + " with error " + std::to_string(code);
  }
  return text;
}

// Opens path for writing once no screening call holds it, as a copy that is tried again gets it:
// each refusal waits for a call to end.
UniqueFile OpenedBetweenCalls(ScreeningCalls &calls, const std::string &path, DWORD disposition) {
  UniqueFile file;
  for (int attempt = 0; attempt < 5000 && !file; ++attempt) {
    file.reset(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) calls.AwaitACallsEnd();
  }
  return file;
}

}  // namespace

long ScreeningCalls::Started() {
  std::lock_guard<std::mutex> lock(mutex_);
  return started_++;
}

void ScreeningCalls::Ended(long ticket) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++ended_count_;
    latest_ended_ticket_ = std::max(latest_ended_ticket_, ticket);
  }
  ended_.notify_all();
}

void ScreeningCalls::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  ended_.notify_all();
}

void ScreeningCalls::AwaitAFreshCall() {
  std::unique_lock<std::mutex> lock(mutex_);
  const long first_fresh = started_;
  ended_.wait(lock, [&] { return stopped_ || latest_ended_ticket_ >= first_fresh; });
}

void ScreeningCalls::AwaitACallsEnd() {
  std::unique_lock<std::mutex> lock(mutex_);
  const long ended = ended_count_;
  ended_.wait(lock, [&] { return stopped_ || ended_count_ > ended; });
}

LoadFigures ScreenWhileReplacing(
    const Screening &screening,
    const std::function<Replacement(int round, ScreeningCalls &calls)> &replace) {
  LoadFigures figures;
  EventLogRecorder events(screening.module);
  ScopedImport create_file(screening.module, "kernel32.dll", "CreateFileA",
                           reinterpret_cast<void *>(&CountingCreateFileA));
  g_real_create_file = create_file.previous();
  for (std::atomic<unsigned long> &count : g_failed_opens) count = 0;
  const UniqueHandle done(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  ScreeningCalls calls;
  // The replacements counted as they start and end: a call that began after `done` ones had
  // ended and ended after `started` had begun ran through rounds done + 1 to started.
  std::atomic<int> rounds_started(0), rounds_done(0);
  std::vector<std::atomic<bool>> overlapped(kLoadReplacements + 1);
  std::atomic<unsigned long> count(0), wrong(0), in_event(0), old_refused(0), new_refused(0);
  const std::wstring probes[] = {kInBoth, kInNeither, kOnlyInOld, kOnlyInNew};
  const auto events_on_this_thread = screening.error_events_only
                                         ? &EventLogRecorder::ErrorReportsOnThisThread
                                         : &EventLogRecorder::ReportsOnThisThread;
  std::vector<std::thread> threads;
  for (int t = 0; t < kLoadThreads; ++t) {
    threads.emplace_back([&, t] {
      for (unsigned i = unsigned(t); WaitForSingleObject(done.get(), 0) == WAIT_TIMEOUT; ++i) {
        const int probe = int(i % 4);
        const int done_before = rounds_done;
        const unsigned events_before = events_on_this_thread();
        const long ticket = calls.Started();
        const bool refused = screening.screen(probes[probe]) == FALSE;
        calls.Ended(ticket);
        const int started_after = rounds_started;
        for (int round = done_before + 1; round <= started_after; ++round) {
          overlapped[round] = true;
        }
        ++count;
        if (events_on_this_thread() != events_before) {
          if (refused) ++wrong;
          ++in_event;
        } else {
          if (probe == 0 && !refused) ++wrong;
          if (probe == 1 && refused) ++wrong;
          if (probe == 2 && refused) ++old_refused;
          if (probe == 3 && refused) ++new_refused;
        }
        WaitForSingleObject(done.get(), kPaceMilliseconds);
      }
    });
  }
  for (int round = 0; round < kLoadReplacements; ++round) {
    rounds_started = round + 1;
    const Replacement replacement = replace(round, calls);
    rounds_done = round + 1;
    if (replacement.done) {
      ++figures.replaced;
    } else {
      figures.failures.push_back(replacement.failure);
    }
    if (replacement.waited >= 0) {
      ++figures.reported;
      figures.waited += replacement.waited > 0;
      figures.total += replacement.waited;
      figures.longest = std::max(figures.longest, replacement.waited);
    }
  }
  SetEvent(done.get());
  calls.Stop();
  for (std::thread &thread : threads) thread.join();
  for (int round = 1; round <= kLoadReplacements; ++round) figures.overlapped += overlapped[round];
  figures.calls = count;
  figures.wrong = wrong;
  figures.in_event = in_event;
  figures.old_refused = old_refused;
  figures.new_refused = new_refused;
  for (const ReportedEvent &event : events.events()) {
    if (screening.error_events_only && event.type != EVENTLOG_ERROR_TYPE) continue;
    ++figures.events;
    figures.event_one += (event.identifier & 0xFFFF) == 1;
  }
  figures.failed_opens = FailedOpens();
  return figures;
}

Replacement ReplacementBy(const ProgramRun &run) {
  Replacement replacement;
  replacement.done = run.exit_code == 0;
  replacement.failure = run.err;
  replacement.waited = ReportedWait(run.out);
  return replacement;
}

double ReportedWait(const std::string &out) {
  if (out.find("; no password change had ") != std::string::npos) return 0;
  const std::string marker = "; waited ";
  const size_t at = out.find(marker);
  if (at == std::string::npos ||
      out.find(" for password changes that had ", at) == std::string::npos) {
    return -1;
  }
  if (out.compare(at + marker.size(), 6, "under ") == 0) return 0.05;
  return std::stod(out.substr(at + marker.size()));
}

void PrintFigures(const char *what, const char *file, const LoadFigures &figures) {
  std::printf(
      "%s: %lu calls on %d threads, %lu verdicts fitting neither %s, %lu events (%lu of them "
      "event 1) in %lu calls; only-in-old refused %lu times, only-in-new %lu times; %d of %d "
      "replacements, %d of them screened through, %d said their wait, %d waited for a screening "
      "call, %.2f s in all, %.2f s the longest\n",
      what, figures.calls, kLoadThreads, figures.wrong, file, figures.events, figures.event_one,
      figures.in_event, figures.old_refused, figures.new_refused, figures.replaced,
      kLoadReplacements, figures.overlapped, figures.reported, figures.waited, figures.total,
      figures.longest);
  if (!figures.failed_opens.empty()) {
    std::printf("  the module's failed opens:%s\n", figures.failed_opens.c_str());
  }
}

void ExpectWholeVersionsOnly(const LoadFigures &figures) {
  EXPECT_EQ(figures.replaced, kLoadReplacements)
      << (figures.failures.empty() ? "" : figures.failures[0]);
  // The update completed while screening ran, and waited no longer than the verb says it does.
  EXPECT_EQ(figures.overlapped, kLoadReplacements) << "replacements no screening call ran through";
  EXPECT_EQ(figures.reported, figures.replaced) << "replacements that did not say their wait";
  EXPECT_LE(figures.longest, kRenameRetryMilliseconds / 1000.0) << "a wait past the bound";
  EXPECT_EQ(figures.wrong, 0u);
  EXPECT_EQ(figures.events, figures.in_event) << "calls with more than one event";
  EXPECT_EQ(figures.event_one, figures.events) << "events other than 1, not found";
  // Each event is a call's one event 1, from an open refused for sharing (error 32): the rename's
  // moment, and nothing else. Windows has the same moment, shorter; under wine, where each call
  // to the system passes through its server, it is longer.
  EXPECT_EQ(figures.failed_opens, figures.events == 0
                                      ? std::string()
                                      : " " + std::to_string(figures.events) + " with error 32")
      << "the module's failed opens, by code";
  EXPECT_GT(figures.old_refused, 0u) << "the old version was never seen";
  EXPECT_GT(figures.new_refused, 0u) << "the new version was never seen";
}

bool RewriteInPlace(ScreeningCalls &calls, const std::string &path, const std::string &bytes) {
  const DWORD half = DWORD(bytes.size() / 2);
  DWORD written = 0;
  {
    const UniqueFile file = OpenedBetweenCalls(calls, path, CREATE_ALWAYS);
    if (!file || !WriteFile(file.get(), bytes.data(), half, &written, nullptr)) return false;
  }
  // The half-written file is screened before the rest comes.
  calls.AwaitAFreshCall();
  const UniqueFile file = OpenedBetweenCalls(calls, path, OPEN_EXISTING);
  return file && SetFilePointer(file.get(), 0, nullptr, FILE_END) == half &&
         WriteFile(file.get(), bytes.data() + half, DWORD(bytes.size()) - half, &written, nullptr);
}
