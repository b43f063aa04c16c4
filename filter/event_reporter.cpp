#include "filter/event_reporter.h"

#include <windows.h>

#include "module/names.h"

namespace {

// Event identifiers by DictionaryError; the message table holds their texts.
const DWORD kEventIdentifiers[] = {1, 2, 3, 4};

}  // namespace

void EventReporter::ReportError(DictionaryError error) const {
  const unsigned index = static_cast<unsigned>(error);
  if (index >= sizeof kEventIdentifiers / sizeof kEventIdentifiers[0]) return;
  HANDLE source = RegisterEventSourceA(NULL, kEventSourceName);
  if (source == NULL) return;
  ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, kEventIdentifiers[index], NULL, 0, 0, NULL, NULL);
  DeregisterEventSource(source);
}
