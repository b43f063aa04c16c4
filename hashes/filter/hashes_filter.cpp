// The package's three exports: PasswordFilter, the LSA's call for each password about to be set
// or changed; InitializeChangeNotify, its call when it starts the package; and the notification of
// a change that went through, which a password filter must also export.
#include <windows.h>

#include <ntsecapi.h>

#include "filter/dead_stack.h"
#include "filter/guard.h"
#include "hash_store/nt_hash.h"
#include "hashes/filter/store_events.h"
#include "hashes/filter/store_file.h"

namespace {

struct Screening {
  const UNICODE_STRING *account;
  const UNICODE_STRING *password;
  Md4State *state;
  NtHash *hash;
  StoreFile *store;
  BOOLEAN verdict;
};

void Screen(void *context) {
  Screening *screening = static_cast<Screening *>(context);
  // The code units exactly as the LSA hands them over: Length bytes, no conversion.
  const UNICODE_STRING &password = *screening->password;
  ComputeNtHash(reinterpret_cast<const uint16_t *>(password.Buffer), password.Length / 2,
                *screening->state, *screening->hash);
  StoreFile &store = *screening->store;
  if (!store.Open()) return;
  const StoreAnswer answer = store.LookUp(*screening->hash);
  // Released before the event, which may take a while: a replacement waits for no event.
  store.Close();
  if (answer != kHashRefused && answer != kHashAudited) return;
  // The hash, and the bucket that holds it below, go before the event's calls, which may wait on
  // the event log for a while.
  WipeNtHash(*screening->hash);
  WipeDeadStack();
  // The verdict changes only once the event is written: a fault reading the account name accepts.
  ReportBreachedPassword(screening->account, answer == kHashAudited);
  if (answer == kHashRefused) screening->verdict = FALSE;
}

void ReportStoreAtStart(void *context) {
  StoreFile &store = *static_cast<StoreFile *>(context);
  if (!store.Open()) return;
  StoreHeader header;
  const bool usable = store.ReadHeader(header);
  store.Close();
  if (usable) ReportStoreInUse(header.fields, header.layout);
}

}  // namespace

// Only the password is read, and the account's name for the event of a breached password: a
// password set by an administrator and one changed by its owner are screened alike. FALSE refuses
// the password.
extern "C" BOOLEAN NTAPI PasswordFilter(PUNICODE_STRING AccountName, PUNICODE_STRING FullName,
                                        PUNICODE_STRING Password, BOOLEAN SetOperation) {
  (void)FullName;
  (void)SetOperation;
  Md4State state;
  NtHash hash;
  StoreFile store;
  Screening screening = {AccountName, Password, &state, &hash, &store, TRUE};
  // A fault while hashing, looking up or reading the account name accepts the password and
  // writes no event.
  if (!RunGuarded(&Screen, &screening)) {
    store.Close();
    screening.verdict = TRUE;
  }
  // The hash is as good as the password to whoever holds it: the block of password bytes in the
  // MD4 state, the hash, and what the hashing and the lookup spilled below go on every path.
  Md4Wipe(state);
  WipeNtHash(hash);
  WipeDeadStack();
  return screening.verdict;
}

// One event naming the store in use, or the error event of what is wrong with it. The package
// keeps nothing between calls: each call opens the store afresh, so a store placed later is used
// from the next call on. The LSA loads the package whatever the store says.
extern "C" BOOLEAN NTAPI InitializeChangeNotify(void) {
  StoreFile store;
  if (!RunGuarded(&ReportStoreAtStart, &store)) store.Close();
  return TRUE;
}

// A change that went through needs nothing from this package.
extern "C" NTSTATUS NTAPI PasswordChangeNotify(PUNICODE_STRING UserName, ULONG RelativeId,
                                               PUNICODE_STRING NewPassword) {
  (void)UserName;
  (void)RelativeId;
  (void)NewPassword;
  return 0;  // STATUS_SUCCESS
}
