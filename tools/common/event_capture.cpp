/*
 * Stands in for the event-log functions a module imports and keeps its reports in globals.
 * Registering stores the source name, which each later report copies into its own record.
 * TakeCapturedEvents hands the records over and restarts the count for the next password.
 */
#include "tools/common/event_capture.h"

#include "tools/common/import_patch.h"

namespace {

// One password is screened at a time, on one thread: plain globals are enough here.
const size_t kKept = 8;
CapturedEvent captured[kKept];
size_t captured_count = 0;
char registered_source[64] = "";
// Non-null, because RegisterEventSourceA signals failure with null; the replacements ignore the
// handle they are given.
HANDLE const kCaptureHandle = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7e570001));

void CopySource(char (&to)[64], const char *from) {
  size_t i = 0;
  // Cuts the name to 63 characters; a null source gives an empty string.
  for (; from != nullptr && from[i] != '\0' && i + 1 < sizeof to; ++i) to[i] = from[i];
  to[i] = '\0';
}

HANDLE WINAPI CaptureRegisterEventSourceA(LPCSTR, LPCSTR source) {
  CopySource(registered_source, source);
  return kCaptureHandle;
}

BOOL WINAPI CaptureReportEventA(HANDLE, WORD type, WORD, DWORD identifier, PSID, WORD, DWORD,
                                LPCSTR *, LPVOID) {
  if (captured_count < kKept) {
    CapturedEvent &event = captured[captured_count];
    event.type = type;
    event.identifier = identifier;
    CopySource(event.source, registered_source);
  }
  // Counts reports that found no room too: after ten, eight are stored and the count is 10.
  ++captured_count;
  return TRUE;
}

BOOL WINAPI CaptureDeregisterEventSource(HANDLE) { return TRUE; }

}  // namespace

bool InstallEventCapture(HMODULE module) {
  // Stops at the first import not found, leaving earlier replacements in place.
  return ReplaceImport(module, "ADVAPI32.dll", "RegisterEventSourceA",
                       reinterpret_cast<void *>(&CaptureRegisterEventSourceA)) != nullptr &&
         ReplaceImport(module, "ADVAPI32.dll", "ReportEventA",
                       reinterpret_cast<void *>(&CaptureReportEventA)) != nullptr &&
         ReplaceImport(module, "ADVAPI32.dll", "DeregisterEventSource",
                       reinterpret_cast<void *>(&CaptureDeregisterEventSource)) != nullptr;
}

size_t TakeCapturedEvents(CapturedEvent *events, size_t capacity) {
  const size_t count = captured_count;
  for (size_t i = 0; i < count && i < kKept && i < capacity; ++i) events[i] = captured[i];
  captured_count = 0;
  return count;
}
