/*
 * Stands in for the module's three event log calls and keeps their arguments in lists guarded by
 * one lock. The replacement functions carry no context, so they find the recorder through a
 * file-wide pointer, which the constructor sets before it patches the imports and the destructor
 * clears after it restores them. One recorder at a time can therefore be served. Separately from
 * the lists, a per-thread count of reports outlives the recorder.
 */
#include "tests/wine/support/event_log_recorder.h"


namespace {

EventLogRecorder *current = nullptr;
// Events reported per thread, in a system TLS slot: the C++ runtime's thread-local storage goes
// through its thread library, which makes handles of its own on first use in a thread.
DWORD report_count_slot = TLS_OUT_OF_INDEXES;

// A thread that has not reported yet reads null from its slot, so its count starts at 0 without
// any setup.
unsigned ReportCount() {
  return unsigned(reinterpret_cast<ULONG_PTR>(TlsGetValue(report_count_slot)));
}

HANDLE WINAPI FakeRegisterEventSourceA(LPCSTR server, LPCSTR source) {
  return current->Register(server, source);
}

BOOL WINAPI FakeReportEventA(HANDLE source, WORD type, WORD category, DWORD identifier, PSID sid,
                             WORD string_count, DWORD data_size, LPCSTR *strings, LPVOID data) {
  const bool accepted =
      current->Report({source, type, category, identifier, sid == nullptr, string_count, data_size,
                       strings == nullptr, data == nullptr, GetCurrentThreadId()});
  TlsSetValue(report_count_slot, reinterpret_cast<void *>(ULONG_PTR(ReportCount() + 1)));
  if (accepted) return TRUE;
  // Set last: the successful TlsGetValue inside ReportCount clears the thread's last error, which
  // would wipe out a code set earlier.
  SetLastError(ERROR_LOG_FILE_FULL);
  return FALSE;
}

BOOL WINAPI FakeDeregisterEventSource(HANDLE source) {
  current->Deregister(source);
  return TRUE;
}

const ImportReplacement kEventLogCalls[] = {
    {"ADVAPI32.dll", "RegisterEventSourceA", reinterpret_cast<void *>(&FakeRegisterEventSourceA)},
    {"ADVAPI32.dll", "ReportEventA", reinterpret_cast<void *>(&FakeReportEventA)},
    {"ADVAPI32.dll", "DeregisterEventSource", reinterpret_cast<void *>(&FakeDeregisterEventSource)},
};

}  // namespace

EventLogRecorder::EventLogRecorder(HMODULE module, bool refuse_registration)
    : refuse_registration_(refuse_registration), next_handle_(0x7e570001) {
  current = this;
  // The lock makes its own handle on first use: make it now, before any handle snapshot.
  { std::lock_guard<std::mutex> hold(lock_); }
  // Allocated once and kept, so the counts run on from one recorder to the next.
  if (report_count_slot == TLS_OUT_OF_INDEXES) report_count_slot = TlsAlloc();
  imports_.emplace(module, kEventLogCalls);
}

EventLogRecorder::~EventLogRecorder() {
  // First, while current is still valid: an import still replaced would call through a null
  // pointer.
  imports_.reset();
  current = nullptr;
}

HANDLE EventLogRecorder::Register(LPCSTR server, LPCSTR source) {
  std::lock_guard<std::mutex> hold(lock_);
  // Accepted registrations get distinct values, 0x7e570001, then 0x7e570002, so that a report or
  // release can be matched to its own; a refused one is still logged, with null.
  HANDLE returned = refuse_registration_ ? nullptr : reinterpret_cast<HANDLE>(
                                                         static_cast<ULONG_PTR>(next_handle_++));
  registrations_.push_back({server == nullptr, source ? source : "", returned});
  return returned;
}

bool EventLogRecorder::Report(const ReportedEvent &event) {
  std::lock_guard<std::mutex> hold(lock_);
  events_.push_back(event);
  return !refuse_reports_;
}

void EventLogRecorder::Deregister(HANDLE source) {
  std::lock_guard<std::mutex> hold(lock_);
  deregistrations_.push_back(source);
}

std::vector<SourceRegistration> EventLogRecorder::registrations() const {
  std::lock_guard<std::mutex> hold(lock_);
  return registrations_;
}

std::vector<ReportedEvent> EventLogRecorder::events() const {
  std::lock_guard<std::mutex> hold(lock_);
  return events_;
}

std::vector<HANDLE> EventLogRecorder::deregistrations() const {
  std::lock_guard<std::mutex> hold(lock_);
  return deregistrations_;
}

unsigned EventLogRecorder::ReportsOnThisThread() { return ReportCount(); }

std::vector<DWORD> EventLogRecorder::identifiers() const {
  std::vector<DWORD> result;
  for (const ReportedEvent &event : events()) result.push_back(event.identifier);
  return result;
}
