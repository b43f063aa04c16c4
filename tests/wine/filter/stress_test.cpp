// Sixteen threads screening while another thread changes the word list under them, or holds it
// open for writing: no fault, no leaked handle, and every verdict and event right for some state
// the list was in while the call ran.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/faulting_view.h"
#include "tests/wine/support/handle_ledger.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/resource_checks.h"
#include "tests/wine/support/system_thread.h"
#include "tests/wine/support/word_list_test.h"
#include "tools/common/import_patch.h"
#include "tools/common/owners.h"

namespace {

const int kThreads = 16;
const int kCallsPerThread = 1000;

// Access violations and in-page errors anywhere in the process, those the module's guard catches
// included: a caught fault would otherwise pass for an accepted password.
std::atomic<int> faults(0);

LONG CALLBACK CountFault(EXCEPTION_POINTERS *pointers) {
  const DWORD code = pointers->ExceptionRecord->ExceptionCode;
  if (code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_IN_PAGE_ERROR) ++faults;
  return EXCEPTION_CONTINUE_SEARCH;
}

// One PasswordFilter call as a reader saw it. The changer counts its changes twice, when one
// starts and when it is done: a call that began after change `done_before` was complete and
// ended before change `started_after + 1` began saw only the states done_before..started_after.
struct Call {
  unsigned done_before;
  unsigned started_after;
  unsigned reports_before;
  unsigned reports_after;
  int index;  // of the call on its thread
  int password;
  BOOLEAN verdict;
};

struct Changes {
  std::atomic<unsigned> started{0};
  std::atomic<unsigned> done{0};
  std::atomic<bool> stop{false};
};

struct StressRun {
  std::vector<std::vector<Call>> calls;         // by reader thread
  std::vector<std::vector<DWORD>> identifiers;  // the events each reader thread reported, in order
  int faults;
  bool no_handle_leaked;  // of the module's own, counted at its imports
  bool same_probe;        // and of the whole process, by the probe handle
};

// Runs the readers, each screening passwords[(thread + 7 * call) % count], while `change` runs
// on its own thread until they are done.
StressRun ScreenWhileChanging(const std::vector<std::wstring> &passwords, Changes &changes,
                              const std::function<void()> &change) {
  StressRun run;
  run.calls.assign(kThreads, std::vector<Call>());
  std::vector<DWORD> thread_ids(kThreads, 0);
  EventLogRecorder recorder(LexsieveModule());
  // The module's own handles are counted at its imports; the probe covers the whole process, and
  // stays exact since the threads are system threads.
  HandleLedger ledger(LexsieveModule());
  Screen(passwords[0]);  // the first call may allocate what the system keeps for good
  const HandleSnapshot before = TakeHandleSnapshot();
  faults = 0;
  void *handler = AddVectoredExceptionHandler(1, &CountFault);
  {
    SystemThread changer(change);
    std::vector<std::unique_ptr<SystemThread>> readers;
    for (int t = 0; t < kThreads; ++t) {
      readers.emplace_back(new SystemThread([t, &passwords, &changes, &run, &thread_ids] {
        thread_ids[t] = GetCurrentThreadId();
        std::vector<Call> &calls = run.calls[t];
        calls.reserve(kCallsPerThread);
        for (int i = 0; i < kCallsPerThread; ++i) {
          // Sixteen readers keep the list open nearly all the time, and an exclusive open waits
          // for a moment when none does: while a change waits, each reader leaves it a gap of
          // up to 10 ms before its next call.
          for (int wait = 0; wait < 10 && changes.started.load() > changes.done.load(); ++wait) {
            Sleep(1);
          }
          Call call;
          call.index = i;
          call.password = int((t + 7 * i) % passwords.size());
          call.done_before = changes.done.load();
          call.reports_before = EventLogRecorder::ReportsOnThisThread();
          call.verdict = Screen(passwords[call.password]);
          call.reports_after = EventLogRecorder::ReportsOnThisThread();
          call.started_after = changes.started.load();
          calls.push_back(call);
        }
      }));
    }
    readers.clear();  // joins them
    changes.stop = true;
  }  // joins the changer
  RemoveVectoredExceptionHandler(handler);
  run.faults = faults.load();
  run.no_handle_leaked = ledger.outstanding() == 0 && ledger.strays() == 0;
  run.same_probe = before == TakeHandleSnapshot();
  std::map<DWORD, int> reader_of;
  for (int t = 0; t < kThreads; ++t) reader_of[thread_ids[t]] = t;
  run.identifiers.assign(kThreads, std::vector<DWORD>());
  for (const ReportedEvent &event : recorder.events()) {
    if (reader_of.count(event.thread))
      run.identifiers[reader_of[event.thread]].push_back(event.identifier);
  }
  return run;
}

// Checks every call with judge(call, its event identifiers), which names what is wrong or
// returns an empty text, and reports the first few wrong calls.
void ExpectEveryCallRight(
    const StressRun &run,
    const std::function<std::string(const Call &, const std::vector<DWORD> &)> &judge) {
  int wrong = 0;
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(run.calls[t].size(), size_t(kCallsPerThread));
    for (size_t i = 0; i < run.calls[t].size(); ++i) {
      const Call &call = run.calls[t][i];
      ASSERT_LE(call.reports_after, run.identifiers[t].size());
      const std::vector<DWORD> events(run.identifiers[t].begin() + call.reports_before,
                                      run.identifiers[t].begin() + call.reports_after);
      const std::string fault = judge(call, events);
      if (!fault.empty() && ++wrong <= 5) {
        ADD_FAILURE() << "thread " << t << ", call " << i << ": " << fault;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "wrong calls among " << kThreads * kCallsPerThread;
}

// What the whole run must show: exactly the faults the test caused (none, unless it hands the
// module views that fault), and no handle left behind.
void ExpectRunLeftNothing(const StressRun &run, int caused_faults = 0) {
  EXPECT_EQ(run.faults, caused_faults) << "access violations or in-page errors during the calls";
  EXPECT_TRUE(run.no_handle_leaked)
      << "the module kept a handle or a view, or released one it never had";
  EXPECT_TRUE(run.same_probe) << "got a different probe handle after the calls";
}

// The word list's states. Every content state refuses "every" and its own "only<k>", and nothing
// else that is screened; their sizes differ, so that a change also moves the end of the view.
enum StateKind { kContent, kEmpty, kMissing };

struct ListState {
  StateKind kind;
  int content;
};

const int kContents = 3;

std::string Content(int k) {
  std::string list;
  if (k == 0) return "every\nonly0";  // last line without a break
  if (k == 1) {
    for (int i = 0; i < 3000; ++i) list += "filler" + std::to_string(i) + "\r\n";  // 34 KB, 9 pages
    return list + "every\r\nonly1\r\n";
  }
  list = "only2\n";
  for (int i = 0; i < 300; ++i) list += "filler" + std::to_string(i) + "\n";
  return list + "every\n";
}

enum Action { kRewrite, kTruncate, kDelete, kRecreate };

struct Change {
  Action action;
  ListState after;
};

// From content 0 back to content 0, through every kind of change.
const Change kCycle[] = {
    {kRewrite, {kContent, 1}}, {kTruncate, {kEmpty, 0}},   {kRewrite, {kContent, 2}},
    {kDelete, {kMissing, 0}},  {kRecreate, {kContent, 0}}, {kRewrite, {kContent, 1}},
    {kDelete, {kMissing, 0}},  {kRecreate, {kContent, 2}}, {kTruncate, {kEmpty, 0}},
    {kRewrite, {kContent, 0}},
};

// One attempt at a change, with the list opened exclusively: it fails while a call holds the
// list, and no call can open the list while it is half written.
bool TryChange(const Change &change) {
  const std::string path = WordListPath();
  if (change.action == kDelete) return DeleteFileA(path.c_str()) != 0;
  const DWORD disposition = change.action == kRewrite    ? CREATE_ALWAYS
                            : change.action == kRecreate ? CREATE_NEW
                                                         : OPEN_EXISTING;
  const UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  if (change.action == kTruncate) return SetEndOfFile(file.get()) != 0;  // the pointer is at 0
  const std::string bytes = Content(change.after.content);
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

std::wstring Only(int k) { return L"only" + std::to_wstring(k); }

class Stress : public WordListTest {};

TEST_F(Stress, ListRewrittenTruncatedDeletedAndRecreatedUnderSixteenThreads) {
  std::vector<std::wstring> passwords;
  for (int k = 0; k < kContents; ++k) passwords.push_back(Only(k));
  const int kEvery = kContents, kNever = kContents + 1;
  passwords.push_back(L"every");
  passwords.push_back(L"never");

  WriteWordList(Content(0));
  std::vector<ListState> history(1, ListState{kContent, 0});
  history.reserve(1 << 20);
  Changes changes;
  bool change_failed = false;
  const StressRun run = ScreenWhileChanging(passwords, changes, [&] {
    std::mt19937 random(6);
    for (size_t n = 0; !changes.stop; ++n) {
      const Change &change = kCycle[n % (sizeof kCycle / sizeof kCycle[0])];
      history.push_back(change.after);  // before the change starts: readers never look past it
      changes.started = unsigned(n + 1);
      for (int attempt = 0; !TryChange(change); ++attempt) {
        if (attempt > 1000000) {
          change_failed = true;
          return;
        }
        Sleep(0);
      }
      changes.done = unsigned(n + 1);
      Sleep(random() % 4);
    }
  });
  ASSERT_FALSE(change_failed) << "the changer could not change the list";

  int stable[3] = {0, 0, 0};  // calls that saw one state, by kind
  int refused = 0;
  ExpectEveryCallRight(run, [&](const Call &call, const std::vector<DWORD> &events) {
    const bool changing = call.started_after > call.done_before;
    if (!changing) ++stable[history[call.done_before].kind];
    if (call.verdict == FALSE) ++refused;
    bool may_be[3] = {false, false, false};
    bool verdict_fits = false;
    for (unsigned g = call.done_before; g <= call.started_after; ++g) {
      const ListState &state = history[g];
      may_be[state.kind] = true;
      if (state.kind != kContent) continue;
      const bool listed = call.password == kEvery || call.password == state.content;
      if (call.password != kNever && listed == (call.verdict == FALSE)) verdict_fits = true;
      if (call.password == kNever && call.verdict == TRUE) verdict_fits = true;
    }
    const std::string seen = "states " + std::to_string(call.done_before) + ".." +
                             std::to_string(call.started_after) + ", password " +
                             std::to_string(call.password);
    if (events.size() > 1) return "got " + std::to_string(events.size()) + " events, " + seen;
    if (events.empty()) {
      return verdict_fits ? std::string()
                          : "got verdict " + std::to_string(call.verdict) +
                                " and no event, right for none of " + seen;
    }
    if (call.verdict != TRUE) return "got FALSE with event " + std::to_string(events[0]);
    // A list held by the changer, or deleted and not yet released, cannot be opened: event 1.
    if (events[0] == 1 && (may_be[kMissing] || changing)) return std::string();
    if (events[0] == 2 && may_be[kEmpty]) return std::string();
    return "got event " + std::to_string(events[0]) + ", expected none for " + seen;
  });
  ExpectRunLeftNothing(run);
  std::printf(
      "%d threads x %d calls, %u list changes; calls that saw one state: %d content, "
      "%d empty, %d missing; %d refused\n",
      kThreads, kCallsPerThread, changes.done.load(), stable[kContent], stable[kEmpty],
      stable[kMissing], refused);
  EXPECT_GT(changes.done.load(), 2 * (sizeof kCycle / sizeof kCycle[0]))
      << "changes made during the calls";
  EXPECT_GT(stable[kContent], 0) << "calls that saw one content state";
  EXPECT_GT(stable[kEmpty], 0) << "calls that saw only the empty list";
  EXPECT_GT(stable[kMissing], 0) << "calls that saw only the missing list";
  EXPECT_GT(refused, 0) << "refused passwords";
}

TEST_F(Stress, ListHeldOpenForWritingAtRandomMomentsUnderSixteenThreads) {
  const std::vector<std::wstring> passwords = {L"listed", L"other"};
  WriteWordList("first\r\nlisted\r\nlast");
  Changes holds;  // a hold starts with the first attempt to open and is done once closed
  const StressRun run = ScreenWhileChanging(passwords, holds, [&] {
    std::mt19937 random(61);
    for (unsigned n = 1; !holds.stop; ++n) {
      Sleep(random() % 4);
      holds.started = n;
      UniqueFile writer;
      while (!writer) {
        writer.reset(CreateFileA(WordListPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!writer) Sleep(0);
      }
      Sleep(1 + random() % 3);
      writer.reset();
      holds.done = n;
    }
  });

  int held_out = 0, refused = 0;
  ExpectEveryCallRight(run, [&](const Call &call, const std::vector<DWORD> &events) {
    const BOOLEAN content_verdict = call.password == 0 ? FALSE : TRUE;
    if (call.verdict == FALSE) ++refused;
    if (events.empty()) {
      if (call.verdict == content_verdict) return std::string();
      return "got verdict " + std::to_string(call.verdict) + " and no event";
    }
    ++held_out;
    if (events.size() != 1 || events[0] != 1 || call.verdict != TRUE) {
      return "got " + std::to_string(events.size()) + " events, the first " +
             std::to_string(events[0]) + ", verdict " + std::to_string(call.verdict) +
             ": expected event 1 alone and TRUE";
    }
    if (call.started_after <= call.done_before) return std::string("got event 1 with no hold");
    return std::string();
  });
  ExpectRunLeftNothing(run);
  std::printf("%d threads x %d calls, %u holds; %d calls found the list held, %d refused\n",
              kThreads, kCallsPerThread, holds.done.load(), held_out, refused);
  EXPECT_GT(held_out, 0) << "calls that found the list held";
  EXPECT_GT(refused, 0) << "refused passwords";
}

// Every other call on each thread gets a view whose second page cannot be read, under a list of
// two pages with no line end in the first: its scan faults, and the module's guard must catch it
// on that thread, release the view, the mapping and the file, and accept, while the calls on the
// other threads go on. The other calls get the real view and refuse the listed password.
DWORD maps_slot = TlsAlloc();  // views mapped on each thread, in a system TLS slot as above
std::atomic<int> faulting_views(0);
std::atomic<int> released_faulting_views(0);
void *real_map_view = nullptr;
void *real_unmap_view = nullptr;

LPVOID WINAPI MapEveryOtherViewFaulting(HANDLE mapping, DWORD access, DWORD high, DWORD low,
                                        SIZE_T bytes) {
  const ULONG_PTR maps = reinterpret_cast<ULONG_PTR>(TlsGetValue(maps_slot));
  TlsSetValue(maps_slot, reinterpret_cast<void *>(maps + 1));
  if (maps % 2 == 0) {
    return reinterpret_cast<decltype(&MapViewOfFile)>(real_map_view)(mapping, access, high, low,
                                                                     bytes);
  }
  ++faulting_views;
  return NewFaultingView();
}

BOOL WINAPI UnmapEitherView(LPCVOID base) {
  MEMORY_BASIC_INFORMATION region = {};
  VirtualQuery(base, &region, sizeof region);
  if (region.Type != MEM_PRIVATE) {
    return reinterpret_cast<decltype(&UnmapViewOfFile)>(real_unmap_view)(base);
  }
  ++released_faulting_views;
  return FreeFaultingView(base);
}

const ImportReplacement kEveryOtherViewFaulting[] = {
    {"KERNEL32.dll", "MapViewOfFile", reinterpret_cast<void *>(&MapEveryOtherViewFaulting)},
    {"KERNEL32.dll", "UnmapViewOfFile", reinterpret_cast<void *>(&UnmapEitherView)},
};

TEST_F(Stress, FaultsInTheScanOnSixteenThreadsAtOnce) {
  const std::string listed = "listed\r\n";
  WriteWordList(listed + std::string(kFaultingViewSize - listed.size(), 'a'));
  const ScopedImports views(LexsieveModule(), kEveryOtherViewFaulting);
  ASSERT_TRUE(views.installed());
  real_map_view = views.previous(0);
  real_unmap_view = views.previous(1);
  faulting_views = 0;
  released_faulting_views = 0;
  TlsSetValue(maps_slot,
              nullptr);  // the first call, on this thread before the run, gets the real view
  Changes none;
  const StressRun run = ScreenWhileChanging({L"listed"}, none, [] {});

  // Exactly one fault per faulting view, and nothing else.
  const int expected_faults = kThreads * kCallsPerThread / 2;
  ExpectRunLeftNothing(run, expected_faults);
  ExpectEveryCallRight(run, [](const Call &call, const std::vector<DWORD> &events) {
    const BOOLEAN expected = call.index % 2 == 1 ? TRUE : FALSE;
    if (!events.empty()) return "got event " + std::to_string(events[0]) + ", expected none";
    if (call.verdict != expected) {
      return "got verdict " + std::to_string(call.verdict) + ", expected " +
             std::to_string(expected) + (expected ? " after a fault" : " from the real view");
    }
    return std::string();
  });
  EXPECT_EQ(faulting_views.load(), expected_faults);
  EXPECT_EQ(released_faulting_views.load(), faulting_views.load())
      << "faulting views released by the guard";
  std::printf("%d threads x %d calls, %d of them faulting in the scan and caught\n", kThreads,
              kCallsPerThread, faulting_views.load());
}

}  // namespace
