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

template <typename Unit>
void CopySource(char (&to)[64], const Unit *from) {
  size_t i = 0;
  // Source names are ASCII; anything else is shown as '?'.
  for (; from != nullptr && from[i] != 0 && i + 1 < sizeof to; ++i) {
    const unsigned unit = static_cast<unsigned>(from[i]);
    to[i] = unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  to[i] = '\0';
}

HANDLE WINAPI CaptureRegisterEventSourceA(LPCSTR, LPCSTR source) {
  CopySource(registered_source, source);
  return kCaptureHandle;
}

HANDLE WINAPI CaptureRegisterEventSourceW(LPCWSTR, LPCWSTR source) {
  CopySource(registered_source, source);
  return kCaptureHandle;
}

// Keeps the first kKept events of a screening; the rest are only counted. What an event says of
// an account, a dry run has none of.
void Capture(WORD type, DWORD identifier) {
  if (captured_count < kKept) {
    CapturedEvent &event = captured[captured_count];
    event.type = type;
    event.identifier = identifier;
    CopySource(event.source, registered_source);
  }
  ++captured_count;
}

BOOL WINAPI CaptureReportEventA(HANDLE, WORD type, WORD, DWORD identifier, PSID, WORD, DWORD,
                                LPCSTR *, LPVOID) {
  Capture(type, identifier);
  return TRUE;
}

BOOL WINAPI CaptureReportEventW(HANDLE, WORD type, WORD, DWORD identifier, PSID, WORD, DWORD,
                                LPCWSTR *, LPVOID) {
  Capture(type, identifier);
  return TRUE;
}

BOOL WINAPI CaptureDeregisterEventSource(HANDLE) { return TRUE; }

void *Replace(HMODULE module, const char *function, void *replacement) {
  return ReplaceImport(module, "ADVAPI32.dll", function, replacement);
}

}  // namespace

bool InstallEventCapture(HMODULE module) {
  // Every event-log import the module has is replaced, whichever pair it reports through.
  const bool register_ansi = Replace(module, "RegisterEventSourceA",
                                     reinterpret_cast<void *>(&CaptureRegisterEventSourceA)) !=
                             nullptr;
  const bool report_ansi =
      Replace(module, "ReportEventA", reinterpret_cast<void *>(&CaptureReportEventA)) != nullptr;
  const bool register_wide = Replace(module, "RegisterEventSourceW",
                                     reinterpret_cast<void *>(&CaptureRegisterEventSourceW)) !=
                             nullptr;
  const bool report_wide =
      Replace(module, "ReportEventW", reinterpret_cast<void *>(&CaptureReportEventW)) != nullptr;
  const bool deregister = Replace(module, "DeregisterEventSource",
                                  reinterpret_cast<void *>(&CaptureDeregisterEventSource)) !=
                          nullptr;
  return deregister && ((register_ansi && report_ansi) || (register_wide && report_wide));
}

size_t TakeCapturedEvents(CapturedEvent *events, size_t capacity) {
  const size_t count = captured_count;
  for (size_t i = 0; i < count && i < kKept && i < capacity; ++i) events[i] = captured[i];
  captured_count = 0;
  return count;
}
