// update-list while the module screens: 16 threads call the real PasswordFilter, each about a
// hundred calls a second, while lexsieve update-list, as its own process, replaces the list a
// hundred times between two contents. No call finds the list partial, empty or held open for
// writing: every verdict fits the old list or the new one. The one moment the module cannot
// open the list is the rename's own: the renaming handle has delete access, which the module's
// read-only sharing refuses, so a call then gets event 1 and lets its password through; the test
// counts those calls, and every event must be one of them. The same load with the list rewritten
// in place, as copying over it does, shows that the check can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/program/word_list_files.h"
#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/word_list_test.h"
#include "tools/common/import_patch.h"
#include "tools/common/owners.h"
#include "tools/common/replacing_file.h"

namespace {

// The module's failed opens of the list, by error code: an event says only that one failed.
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

const int kThreads = 16;
const int kReplacements = 100;

// The two lists share their last line, which a list cut short would lack, and differ in their
// first. Between them, enough lines that a copy takes many writes.
std::string MakeList(const char *first, char filler) {
  std::string list = std::string(first) + "\n";
  for (int i = 0; i < 20000; ++i) list += std::string(1, filler) + std::to_string(i) + "word\n";
  return list + "in-both\n";
}

const std::wstring kProbes[] = {L"in-both", L"in-neither", L"only-in-old", L"only-in-new"};

struct LoadFigures {
  unsigned long calls = 0;
  unsigned long wrong = 0;      // a call without an event whose verdict fits neither list
  unsigned long in_rename = 0;  // calls that found the list held by the rename: event 1, TRUE
  unsigned long old_refused = 0;
  unsigned long new_refused = 0;
  unsigned long events = 0;
  unsigned long event_one = 0;
  std::string failed_opens;  // how many of the module's opens of the list failed, by code
  int replaced = 0;
  double waited = 0;   // seconds the renames waited for calls that had the list open
  double longest = 0;  // the longest of those waits
};

// Screens on kThreads threads until replace has run kReplacements times.
LoadFigures ScreenWhileReplacing(const std::function<bool(int round, LoadFigures *)> &replace) {
  LoadFigures figures;
  EventLogRecorder events(LexsieveModule());
  ScopedImport create_file(LexsieveModule(), "kernel32.dll", "CreateFileA",
                           reinterpret_cast<void *>(&CountingCreateFileA));
  g_real_create_file = create_file.previous();
  for (std::atomic<unsigned long> &count : g_failed_opens) count = 0;
  std::atomic<bool> done(false);
  std::atomic<unsigned long> calls(0), wrong(0), in_rename(0), old_refused(0), new_refused(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (unsigned i = unsigned(t); !done.load(); ++i) {
        const int probe = int(i % 4);
        const unsigned events_before = EventLogRecorder::ReportsOnThisThread();
        const bool refused = Screen(kProbes[probe]) == FALSE;
        ++calls;
        if (EventLogRecorder::ReportsOnThisThread() != events_before) {
          if (refused) ++wrong;
          ++in_rename;
          Sleep(10);
          continue;
        }
        if (probe == 0 && !refused) ++wrong;
        if (probe == 1 && refused) ++wrong;
        if (probe == 2 && refused) ++old_refused;
        if (probe == 3 && refused) ++new_refused;
        // Far more calls than a domain controller takes, yet with moments in which no call holds
        // the list, as the rename needs. Under wine a call takes milliseconds when 16 threads
        // make them without pause, and the list is then held all the time.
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
  figures.events = events.events().size();
  for (DWORD identifier : events.identifiers()) figures.event_one += (identifier & 0xFFFF) == 1;
  for (int code = 0; code < 64; ++code) {
    if (g_failed_opens[code] != 0) {
      figures.failed_opens += " " + std::to_string(g_failed_opens[code]) + " with error " +
                              std::to_string(code);
    }
  }
  return figures;
}

void Print(const char *what, const LoadFigures &figures) {
  std::printf("%s: %lu calls on %d threads, %lu verdicts fitting neither list, %lu events in %lu "
              "calls; "
              "only-in-old refused %lu times, only-in-new %lu times; %d of %d replacements, "
              "%.1f s waited while the list was held\n",
              what, figures.calls, kThreads, figures.wrong, figures.events, figures.in_rename,
              figures.old_refused, figures.new_refused, figures.replaced, kReplacements,
              figures.waited);
  if (!figures.failed_opens.empty()) {
    std::printf("  the module's failed opens:%s\n", figures.failed_opens.c_str());
  }
}

// What update-list says it waited for: "waited 0.4 s for ...", "waited under 0.1 s for ..."
// (taken as 0.05), or nothing.
double WaitedIn(const std::string &out) {
  const std::string marker = "waited ";
  const size_t at = out.find(marker);
  if (at == std::string::npos) return 0;
  if (out.compare(at + marker.size(), 6, "under ") == 0) return 0.05;
  return std::stod(out.substr(at + marker.size()));
}

class UpdateUnderLoad : public WordListTest {
 protected:
  void SetUp() override {
    files_[0] = WriteScratchFile("old-list", old_list_);
    files_[1] = WriteScratchFile("new-list", new_list_);
    WriteWordList(old_list_);
  }

  const std::string old_list_ = MakeList("only-in-old", 'o');
  const std::string new_list_ = MakeList("only-in-new", 'n');
  std::string files_[2];
};

TEST_F(UpdateUnderLoad, EveryCallSeesTheWholeOldListOrTheWholeNewOne) {
  std::vector<std::string> failures;
  const LoadFigures figures = ScreenWhileReplacing([&](int round, LoadFigures *figures) {
    const ProgramRun run = RunLexsieve("update-list " + files_[(round + 1) % 2]);
    if (run.exit_code != 0) failures.push_back(run.err);
    figures->waited += WaitedIn(run.out);
    figures->longest = std::max(figures->longest, WaitedIn(run.out));
    return run.exit_code == 0;
  });
  Print("update-list", figures);
  EXPECT_EQ(figures.replaced, kReplacements) << (failures.empty() ? "" : failures[0]);
  EXPECT_LE(figures.longest, kRenameRetryMilliseconds / 1000.0) << "a wait past the bound";
  EXPECT_EQ(figures.wrong, 0u);
  // Each event is a call's one event 1, from an open refused for sharing (error 32): the rename's
  // moment, and nothing else. Windows has the same moment, shorter; under wine, where each call
  // to the system passes through its server, it is longer.
  EXPECT_EQ(figures.events, figures.in_rename) << "calls with more than one event";
  EXPECT_EQ(figures.failed_opens, figures.events == 0
                                      ? std::string()
                                      : " " + std::to_string(figures.events) + " with error 32")
      << "the module's failed opens of the list, by code";
  EXPECT_EQ(figures.event_one, figures.events) << "events other than 1";
  EXPECT_GT(figures.old_refused, 0u) << "the old list was never seen";
  EXPECT_GT(figures.new_refused, 0u) << "the new list was never seen";
  EXPECT_EQ(ReadWholeFile(WordListPath()), old_list_) << "the hundredth replacement is the old";
  EXPECT_EQ(Joined(FilesBesideTheList(SystemDirectory())), "[allwords]");
}

// Opens the list for writing once no screening call holds it, as a copy that is tried again
// gets it.
UniqueFile OpenedForWriting(DWORD disposition) {
  UniqueFile file;
  for (int attempt = 0; attempt < 5000 && !file; ++attempt) {
    file.reset(CreateFileA(WordListPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) Sleep(1);
  }
  return file;
}

// The control: the list rewritten where it stands, in two writes, as a copy over it does when
// it is interrupted and resumed. Calls between them read a list cut short, without an event.
TEST_F(UpdateUnderLoad, RewritingTheListInPlaceIsCaught) {
  const LoadFigures figures = ScreenWhileReplacing([&](int round, LoadFigures *) {
    const std::string &list = round % 2 == 0 ? new_list_ : old_list_;
    const DWORD half = DWORD(list.size() / 2);
    DWORD written = 0;
    {
      const UniqueFile file = OpenedForWriting(CREATE_ALWAYS);
      if (!file || !WriteFile(file.get(), list.data(), half, &written, nullptr)) return false;
    }
    Sleep(5);
    const UniqueFile file = OpenedForWriting(OPEN_EXISTING);
    return file && SetFilePointer(file.get(), 0, nullptr, FILE_END) == half &&
           WriteFile(file.get(), list.data() + half, DWORD(list.size()) - half, &written,
                     nullptr);
  });
  Print("rewritten in place", figures);
  EXPECT_EQ(figures.replaced, kReplacements);
  EXPECT_GT(figures.wrong, 0u) << "no call met the list cut short";
}

}  // namespace
