// update-hashes while the package screens: 16 threads call the real LexsieveHashes.dll's
// PasswordFilter, each about a hundred calls a second, while lexsieve update-hashes, as its own
// process, replaces a store of more than a million entries a hundred times between two contents.
// No call finds the store partial, empty or damaged: every verdict fits the old store or the new
// one. The one moment the package cannot open the store is the rename's own (the renaming handle
// has delete access, which the package's read-only sharing refuses): a call then writes event 1,
// store missing, and lets its password through; the test counts those calls, and every event
// must be one of them. The same load with the store rewritten in place, as copying over it does,
// shows that the check can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/program_run.h"
#include "tools/common/owners.h"
#include "tools/common/replacing_file.h"
#include "hash_store/hash_entry.h"
#include "hash_store/tests/store_oracle.h"

namespace {

const int kThreads = 16;
const int kReplacements = 100;
const size_t kRandomHashes = 1000000;

const std::wstring kProbes[] = {L"in-both", L"in-neither", L"only-in-old", L"only-in-new"};

struct LoadFigures {
  unsigned long calls = 0;
  unsigned long wrong = 0;      // a call without an event whose verdict fits neither store
  unsigned long in_rename = 0;  // calls that wrote an error event
  unsigned long old_refused = 0;
  unsigned long new_refused = 0;
  unsigned long events = 0;  // error events
  unsigned long event_one = 0;
  int replaced = 0;
  unsigned long waited = 0;  // replacements whose rename waited for a screening call
  double longest = 0;        // the longest wait, in seconds
};

ProgramRun RunLexsieve(const std::string &arguments) {
  return RunProgram("\"" LEXSIEVE_PROGRAM "\" " + arguments, "");
}

// How long the rename waited for screening calls that held the store, in seconds ("waited
// under 0.1 s" taken as 0.05); 0 when it did not wait.
double WaitedIn(const std::string &out) {
  const std::string marker = "; waited ";
  const size_t at = out.find(marker);
  if (at == std::string::npos ||
      out.find("for password changes that had the store open") == std::string::npos) {
    return 0;
  }
  if (out.compare(at + marker.size(), 6, "under ") == 0) return 0.05;
  return std::stod(out.substr(at + marker.size()));
}

class UpdateHashesUnderLoad : public StoreTest {
 protected:
  // Two stores of a million random hashes and the probes they hold, built by build-hashes.
  void SetUp() override {
    StoreTest::SetUp();
    for (int which = 0; which < 2; ++which) {
      std::set<HashEntry> hashes;
      const std::string corpus =
          WriteScratchFile(which == 0 ? "load-old-corpus" : "load-new-corpus",
                           CorpusText(kRandomHashes, unsigned(10 + which), &hashes));
      const std::string words = WriteScratchFile(
          "load-words", which == 0 ? "in-both\r\nonly-in-old\r\n" : "in-both\r\nonly-in-new\r\n");
      stores_[which] = corpus + ".store";
      const ProgramRun run = RunLexsieve("build-hashes \"" + stores_[which] + "\" \"" + corpus +
                                         "\" --words \"" + words + "\"");
      ASSERT_EQ(run.exit_code, 0u) << run.out << run.err;
      DeleteFileA(corpus.c_str());
    }
    const ProgramRun first = RunLexsieve("update-hashes \"" + stores_[0] + "\"");
    ASSERT_EQ(first.exit_code, 0u) << first.out << first.err;
  }
  void TearDown() override {
    for (const std::string &store : stores_) DeleteFileA(store.c_str());
    StoreTest::TearDown();
  }
  std::string stores_[2];
};

// Screens on kThreads threads until replace has run kReplacements times.
LoadFigures ScreenWhileReplacing(const std::function<bool(int round, LoadFigures *)> &replace) {
  LoadFigures figures;
  EventLogRecorder events(HashesModule());
  std::atomic<bool> done(false);
  std::atomic<unsigned long> calls(0), wrong(0), in_rename(0), old_refused(0), new_refused(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (unsigned i = unsigned(t); !done.load(); ++i) {
        const int probe = int(i % 4);
        const unsigned errors_before = EventLogRecorder::ErrorReportsOnThisThread();
        const bool refused = ScreenHash(kProbes[probe]) == FALSE;
        ++calls;
        if (EventLogRecorder::ErrorReportsOnThisThread() != errors_before) {
          if (refused) ++wrong;
          ++in_rename;
        } else {
          if (probe == 0 && !refused) ++wrong;
          if (probe == 1 && refused) ++wrong;
          if (probe == 2 && refused) ++old_refused;
          if (probe == 3 && refused) ++new_refused;
        }
        // Moments in which no call holds the store, as the rename needs.
        Sleep(10);
      }
    });
  }
  for (int round = 0; round < kReplacements; ++round) {
    if (replace(round, &figures)) ++figures.replaced;
  }
  done = true;
  for (std::thread &thread : threads) thread.join();
  figures.calls = calls;
  figures.wrong = wrong;
  figures.in_rename = in_rename;
  figures.old_refused = old_refused;
  figures.new_refused = new_refused;
  // The refusals' own events are the package at work; the errors are what the replacement did.
  for (const ReportedEvent &event : events.events()) {
    if (event.type != EVENTLOG_ERROR_TYPE) continue;
    ++figures.events;
    figures.event_one += (event.identifier & 0xFFFF) == 1;
  }
  return figures;
}

void Print(const char *what, const LoadFigures &figures) {
  std::printf("%s: %lu calls on %d threads, %lu verdicts fitting neither store, %lu error events (%lu "
              "of them event 1) in %lu calls; only-in-old refused %lu times, only-in-new %lu "
              "times; %d of %d replacements of a store of %zu entries, %lu of them waited for a "
              "screening call\n",
              what, figures.calls, kThreads, figures.wrong, figures.events, figures.event_one,
              figures.in_rename, figures.old_refused, figures.new_refused, figures.replaced,
              kReplacements, kRandomHashes + 3, figures.waited);
}

TEST_F(UpdateHashesUnderLoad, EveryCallSeesTheWholeOldStoreOrTheWholeNewOne) {
  std::vector<std::string> failures;
  const LoadFigures figures = ScreenWhileReplacing([&](int round, LoadFigures *figures) {
    const ProgramRun run = RunLexsieve("update-hashes \"" + stores_[(round + 1) % 2] + "\"");
    if (run.exit_code != 0) failures.push_back(run.err);
    figures->waited += WaitedIn(run.out) > 0;
    figures->longest = std::max(figures->longest, WaitedIn(run.out));
    return run.exit_code == 0;
  });
  Print("update-hashes", figures);
  EXPECT_EQ(figures.replaced, kReplacements) << (failures.empty() ? "" : failures[0]);
  EXPECT_LE(figures.longest, kRenameRetryMilliseconds / 1000.0) << "a wait past the bound";
  EXPECT_EQ(figures.wrong, 0u);
  EXPECT_EQ(figures.events, figures.in_rename) << "calls with more than one event";
  EXPECT_EQ(figures.event_one, figures.events) << "events other than 1, store missing";
  EXPECT_GT(figures.old_refused, 0u) << "the old store was never seen";
  EXPECT_GT(figures.new_refused, 0u) << "the new store was never seen";
  EXPECT_TRUE(ReadWholeFile(HashStorePath()) == ReadWholeFile(stores_[0]))
      << "the hundredth replacement is the old store";
}

// Opens the store for writing once no screening call holds it, as a copy that is tried again
// gets it.
UniqueFile OpenedForWriting(DWORD disposition) {
  UniqueFile file;
  for (int attempt = 0; attempt < 5000 && !file; ++attempt) {
    file.reset(CreateFileA(HashStorePath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) Sleep(1);
  }
  return file;
}

// The control: the store rewritten where it stands, in two writes, as a copy over it does when
// it is interrupted and resumed. Calls between them find it cut short: events other than 1.
TEST_F(UpdateHashesUnderLoad, RewritingTheStoreInPlaceIsCaught) {
  const std::string contents[2] = {ReadWholeFile(stores_[0]), ReadWholeFile(stores_[1])};
  const LoadFigures figures = ScreenWhileReplacing([&](int round, LoadFigures *) {
    const std::string &store = contents[(round + 1) % 2];
    const DWORD half = DWORD(store.size() / 2);
    DWORD written = 0;
    {
      const UniqueFile file = OpenedForWriting(CREATE_ALWAYS);
      if (!file || !WriteFile(file.get(), store.data(), half, &written, nullptr)) return false;
    }
    Sleep(5);
    const UniqueFile file = OpenedForWriting(OPEN_EXISTING);
    return file && SetFilePointer(file.get(), 0, nullptr, FILE_END) == half &&
           WriteFile(file.get(), store.data() + half, DWORD(store.size()) - half, &written,
                     nullptr);
  });
  Print("rewritten in place", figures);
  EXPECT_EQ(figures.replaced, kReplacements);
  EXPECT_GT(figures.events, figures.event_one) << "no call met the store cut short";
}

}  // namespace
