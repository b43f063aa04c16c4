// Wine's event log is a stub that keeps nothing, so the tests watch the module's own calls to it:
// while a recorder lives, the module's imports of RegisterEventSourceA and ReportEventA (which
// Lexsieve.dll calls), RegisterEventSourceW and ReportEventW (which LexsieveHashes.dll calls) and
// DeregisterEventSource land here and every argument is kept, the insertion strings included.
#pragma once

#include <windows.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/import_patch.h"

struct SourceRegistration {
  bool server_is_null;
  std::string source;  // UTF-8, from either call
  bool wide;           // through RegisterEventSourceW
  HANDLE returned;
};

struct ReportedEvent {
  HANDLE source;
  WORD type;
  WORD category;
  DWORD identifier;
  bool sid_is_null;
  WORD string_count;
  DWORD data_size;
  bool strings_is_null;
  bool data_is_null;
  DWORD thread;  // the thread that reported it
  bool wide;     // through ReportEventW
  // The insertion strings, each up to its terminating zero: UTF-16 as ReportEventW takes them, or
  // converted from the ANSI code page for ReportEventA.
  std::vector<std::wstring> strings;
};

class EventLogRecorder {
 public:
  // With refuse_registration, RegisterEventSourceA fails as it does without rights.
  explicit EventLogRecorder(HMODULE module, bool refuse_registration = false);
  ~EventLogRecorder();

  // From now on ReportEventA records the report and then fails, as it does on a full log.
  void RefuseReports() { refuse_reports_ = true; }

  std::vector<SourceRegistration> registrations() const;
  std::vector<ReportedEvent> events() const;
  std::vector<HANDLE> deregistrations() const;
  // The identifiers of the events, in order.
  std::vector<DWORD> identifiers() const;
  // How many events the calling thread has reported so far, under any recorder: the events of
  // one call on a busy process are those between the counts before and after it.
  static unsigned ReportsOnThisThread();
  // The same for error events alone: an unusable list or store, not a password's own event.
  static unsigned ErrorReportsOnThisThread();

  // Called by the replacements.
  HANDLE Register(bool server_is_null, const std::string &source, bool wide);
  bool Report(const ReportedEvent &event);
  void Deregister(HANDLE source);

 private:
  bool refuse_registration_;
  bool refuse_reports_ = false;
  mutable std::mutex lock_;
  unsigned next_handle_;
  EventLogRecorder *outer_;  // a recorder this one stands in front of, which takes over again after
  std::vector<SourceRegistration> registrations_;
  std::vector<ReportedEvent> events_;
  std::vector<HANDLE> deregistrations_;
  std::optional<ScopedImports> imports_;  // last: the replacements use everything above
};
