#include "hashes/filter/store_events.h"

#include <windows.h>

#include "common/names.h"
// The event identifiers, from the header that windmc writes beside the message table.
#include "hashes_messages.h"

namespace {

// Event identifiers by StoreFailure; the message table holds their texts.
const DWORD kStoreEventIdentifiers[] = {EVENT_STORE_MISSING, EVENT_STORE_NOT_A_STORE,
                                        EVENT_STORE_DAMAGED, EVENT_STORE_UNREADABLE};
static_assert(sizeof kStoreEventIdentifiers / sizeof kStoreEventIdentifiers[0] ==
                  kStoreReadFailed + 1,
              "one event for each StoreFailure");

}  // namespace

void ReportStoreFailure(StoreFailure failure) {
  const unsigned index = static_cast<unsigned>(failure);
  if (index >= sizeof kStoreEventIdentifiers / sizeof kStoreEventIdentifiers[0]) return;
  HANDLE source = RegisterEventSourceA(NULL, kHashesEventSourceName);
  if (source == NULL) return;
  ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, kStoreEventIdentifiers[index], NULL, 0, 0, NULL,
               NULL);
  DeregisterEventSource(source);
}
