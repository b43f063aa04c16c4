#include "hashes/filter/store_events.h"

#include "names/names.h"
#include "hashes/filter/event_text.h"
// The event identifiers, from the header that windmc writes beside the message table.
#include "hashes_messages.h"

namespace {

// Event identifiers by StoreFailure; the message table holds their texts.
const DWORD kStoreEventIdentifiers[] = {EVENT_STORE_MISSING, EVENT_STORE_NOT_A_STORE,
                                        EVENT_STORE_DAMAGED, EVENT_STORE_UNREADABLE};
static_assert(sizeof kStoreEventIdentifiers / sizeof kStoreEventIdentifiers[0] ==
                  kStoreReadFailed + 1,
              "one event for each StoreFailure");

static_assert(sizeof(wchar_t) == sizeof(EventUnit), "the event texts are UTF-16");

inline LPCWSTR Wide(const EventUnit *units) { return reinterpret_cast<LPCWSTR>(units); }

// The wide calls throughout, so that an account name outside the ANSI code page reaches the log
// as it is.
void WriteEvent(WORD type, DWORD identifier, WORD string_count, LPCWSTR *strings) {
  HANDLE source = RegisterEventSourceW(NULL, L"" kHashesEventSourceName);
  if (source == NULL) return;
  ReportEventW(source, type, 0, identifier, NULL, string_count, 0, strings, NULL);
  DeregisterEventSource(source);
}

}  // namespace

void ReportStoreFailure(StoreFailure failure) {
  const unsigned index = static_cast<unsigned>(failure);
  if (index >= sizeof kStoreEventIdentifiers / sizeof kStoreEventIdentifiers[0]) return;
  WriteEvent(EVENTLOG_ERROR_TYPE, kStoreEventIdentifiers[index], 0, NULL);
}

void ReportStoreInUse(const unsigned char (&fields)[kStoreHeaderFieldsSize],
                      const StoreLayout &layout) {
  DecimalText entries, minimum_count;
  DigestPrefixText digest;
  UtcTimeText built;
  MakeDecimalText(layout.entries, entries);
  MakeDigestPrefixText(fields + kFieldEntriesDigest, digest);
  MakeDecimalText(LoadStoreU64(fields + kFieldMinimumCount), minimum_count);
  MakeUtcTimeText(LoadStoreU64(fields + kFieldInputsTime), built);
  LPCWSTR strings[] = {Wide(entries.units), Wide(digest.units), Wide(minimum_count.units),
                       Wide(built.units)};
  WriteEvent(EVENTLOG_INFORMATION_TYPE,
             layout.mode == kStoreModeAudit ? EVENT_STORE_IN_USE_AUDIT_ONLY
                                            : EVENT_STORE_IN_USE_ENFORCING,
             sizeof strings / sizeof strings[0], strings);
}

void ReportBreachedPassword(const UNICODE_STRING *account, bool audit_only) {
  AccountNameText name;
  if (account == NULL) {
    MakeAccountNameText(NULL, 0, name);
  } else {
    MakeAccountNameText(reinterpret_cast<const uint16_t *>(account->Buffer), account->Length, name);
  }
  LPCWSTR strings[] = {Wide(name.units)};
  // A refusal is the package at work; an accepted breached password is one for the
  // administrator to see to.
  if (audit_only) {
    WriteEvent(EVENTLOG_WARNING_TYPE, EVENT_PASSWORD_WOULD_HAVE_BEEN_REFUSED, 1, strings);
  } else {
    WriteEvent(EVENTLOG_INFORMATION_TYPE, EVENT_PASSWORD_REFUSED, 1, strings);
  }
}
