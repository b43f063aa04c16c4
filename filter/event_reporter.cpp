#include "filter/event_reporter.h"

#include <windows.h>

#include "names/names.h"
// The event identifiers, from the header that windmc writes beside the message table.
#include "messages.h"

namespace {

// Event identifiers by DictionaryError; the message table holds their texts.
const DWORD kEventIdentifiers[] = {EVENT_DICTIONARY_NOT_FOUND, EVENT_DICTIONARY_EMPTY,
                                   EVENT_MAPPING_FAILED, EVENT_VIEW_FAILED};
static_assert(sizeof kEventIdentifiers / sizeof kEventIdentifiers[0] == ViewFailed + 1,
              "one event for each DictionaryError");

}  // namespace

void EventReporter::ReportError(DictionaryError error) const {
  const unsigned index = static_cast<unsigned>(error);
  if (index >= sizeof kEventIdentifiers / sizeof kEventIdentifiers[0]) return;
  HANDLE source = RegisterEventSourceA(NULL, kEventSourceName);
  if (source == NULL) return;
  ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, kEventIdentifiers[index], NULL, 0, 0, NULL, NULL);
  DeregisterEventSource(source);
}
