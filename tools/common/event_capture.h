// The events the module would have written, kept instead of written: while the capture is
// installed, the module's imports of RegisterEventSourceA and ReportEventA (Lexsieve.dll's),
// RegisterEventSourceW and ReportEventW (LexsieveHashes.dll's) and DeregisterEventSource land in
// this program, so a dry run leaves no record in the Security log.
#pragma once

#include <windows.h>

struct CapturedEvent {
  WORD type;
  DWORD identifier;
  char source[64];  // as the module registered it
};

// Points the module's event-log imports here; false when it imports neither the ANSI nor the
// wide pair of calls, with DeregisterEventSource.
bool InstallEventCapture(HMODULE module);

// The events reported since the last call, at most capacity of them; returns how many there were.
size_t TakeCapturedEvents(CapturedEvent *events, size_t capacity);
