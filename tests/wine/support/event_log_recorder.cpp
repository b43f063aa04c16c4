/*
 * Answers five ADVAPI32 event log calls of one module and keeps their arguments. A patched import
 * leads to a free function, which brings the ANSI or wide arguments to one form and hands them to
 * the recorder in the shared current pointer. That recorder appends to its lists under its lock,
 * and readers get copies. Recorders stack through outer_, so they must be destroyed in the reverse
 * order of their construction. The per-thread counts are kept apart from the lists and carry on
 * from one recorder to the next.
 */
#include "tests/wine/support/event_log_recorder.h"


namespace {

EventLogRecorder *current = nullptr;
// Events reported per thread, in a system TLS slot: the C++ runtime's thread-local storage goes
// through its thread library, which makes handles of its own on first use in a thread.
DWORD report_count_slot = TLS_OUT_OF_INDEXES;
DWORD error_count_slot = TLS_OUT_OF_INDEXES;

// The count is the slot's pointer value itself, so no thread has memory to allocate or free. A new
// slot reads as null, which is 0.
unsigned CountIn(DWORD slot) { return unsigned(reinterpret_cast<ULONG_PTR>(TlsGetValue(slot))); }

void CountOneIn(DWORD slot) {
  TlsSetValue(slot, reinterpret_cast<void *>(ULONG_PTR(CountIn(slot) + 1)));
}

std::wstring WideOf(LPCSTR ansi) {
  // The length includes the terminating zero: "ab" gives 3, fills three units and is cut back to
  // 2. An empty string gives 1 and a failed conversion 0, and both return empty.
  const int units = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  if (units <= 1) return L"";
  std::wstring wide(size_t(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, &wide[0], units);
  wide.resize(size_t(units) - 1);
  return wide;
}

std::string Utf8Of(LPCWSTR wide) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return "";
  std::string utf8(size_t(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, &utf8[0], bytes, nullptr, nullptr);
  utf8.resize(size_t(bytes) - 1);
  return utf8;
}

HANDLE WINAPI FakeRegisterEventSourceA(LPCSTR server, LPCSTR source) {
  return current->Register(server == nullptr, source ? source : "", false);
}

HANDLE WINAPI FakeRegisterEventSourceW(LPCWSTR server, LPCWSTR source) {
  return current->Register(server == nullptr, source ? Utf8Of(source) : "", true);
}

BOOL Reported(ReportedEvent event) {
  event.thread = GetCurrentThreadId();
  const bool accepted = current->Report(event);
  // A refused report is counted too, just as it is kept in the list.
  CountOneIn(report_count_slot);
  if (event.type == EVENTLOG_ERROR_TYPE) CountOneIn(error_count_slot);
  if (accepted) return TRUE;
  // This must follow the counting, because a successful TlsGetValue resets the last error to zero.
  SetLastError(ERROR_LOG_FILE_FULL);
  return FALSE;
}

BOOL WINAPI FakeReportEventA(HANDLE source, WORD type, WORD category, DWORD identifier, PSID sid,
                             WORD string_count, DWORD data_size, LPCSTR *strings, LPVOID data) {
  // The thread is 0 only until Reported fills it in.
  ReportedEvent event = {source,     type, category, identifier, sid == nullptr, string_count,
                         data_size, strings == nullptr, data == nullptr, 0, false, {}};
  for (WORD i = 0; strings != nullptr && i < string_count; ++i) {
    event.strings.push_back(WideOf(strings[i]));
  }
  return Reported(event);
}

BOOL WINAPI FakeReportEventW(HANDLE source, WORD type, WORD category, DWORD identifier, PSID sid,
                             WORD string_count, DWORD data_size, LPCWSTR *strings, LPVOID data) {
  ReportedEvent event = {source,     type, category, identifier, sid == nullptr, string_count,
                         data_size, strings == nullptr, data == nullptr, 0, true, {}};
  for (WORD i = 0; strings != nullptr && i < string_count; ++i) {
    // A wstring cannot be built from null, so a null entry is kept as an empty string and the
    // later ones keep their positions.
    event.strings.push_back(strings[i] ? strings[i] : L"");
  }
  return Reported(event);
}

BOOL WINAPI FakeDeregisterEventSource(HANDLE source) {
  current->Deregister(source);
  return TRUE;
}

const ImportReplacement kEventLogCalls[] = {
    {"ADVAPI32.dll", "RegisterEventSourceA", reinterpret_cast<void *>(&FakeRegisterEventSourceA)},
    {"ADVAPI32.dll", "ReportEventA", reinterpret_cast<void *>(&FakeReportEventA)},
    {"ADVAPI32.dll", "RegisterEventSourceW", reinterpret_cast<void *>(&FakeRegisterEventSourceW)},
    {"ADVAPI32.dll", "ReportEventW", reinterpret_cast<void *>(&FakeReportEventW)},
    {"ADVAPI32.dll", "DeregisterEventSource", reinterpret_cast<void *>(&FakeDeregisterEventSource)},
};

}  // namespace

EventLogRecorder::EventLogRecorder(HMODULE module, bool refuse_registration)
    : refuse_registration_(refuse_registration), next_handle_(0x7e570001), outer_(current) {
  current = this;
  // The lock makes its own handle on first use: make it now, before any handle snapshot.
  { std::lock_guard<std::mutex> hold(lock_); }
  // Allocated by the first recorder and reused by later ones, so only the difference between two
  // readings has meaning.
  if (report_count_slot == TLS_OUT_OF_INDEXES) report_count_slot = TlsAlloc();
  if (error_count_slot == TLS_OUT_OF_INDEXES) error_count_slot = TlsAlloc();
  // Patch last: from here on a call may arrive, and it needs current and both slots.
  imports_.emplace(module, kEventLogCalls);
}

EventLogRecorder::~EventLogRecorder() {
  // The patch goes first, while current still points to this recorder and its lists exist.
  imports_.reset();
  current = outer_;
}

HANDLE EventLogRecorder::Register(bool server_is_null, const std::string &source, bool wide) {
  std::lock_guard<std::mutex> hold(lock_);
  // The handle is a mere number, 0x7e570001 and then 0x7e570002, which tells registrations apart.
  // A refused one is still listed, with null, and uses up no number.
  HANDLE returned = refuse_registration_ ? nullptr : reinterpret_cast<HANDLE>(
                                                         static_cast<ULONG_PTR>(next_handle_++));
  registrations_.push_back({server_is_null, source, wide, returned});
  return returned;
}

bool EventLogRecorder::Report(const ReportedEvent &event) {
  std::lock_guard<std::mutex> hold(lock_);
  events_.push_back(event);
  return !refuse_reports_;
}

void EventLogRecorder::Deregister(HANDLE source) {
  std::lock_guard<std::mutex> hold(lock_);
  // Any handle is accepted, even an unknown or repeated one, so a check has to compare this list
  // with the registrations.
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

unsigned EventLogRecorder::ReportsOnThisThread() { return CountIn(report_count_slot); }

unsigned EventLogRecorder::ErrorReportsOnThisThread() { return CountIn(error_count_slot); }

std::vector<DWORD> EventLogRecorder::identifiers() const {
  std::vector<DWORD> result;
  // The loop runs over a copy. Do not take lock_ here, since events() locks it and the mutex is
  // not recursive.
  for (const ReportedEvent &event : events()) result.push_back(event.identifier);
  return result;
}
