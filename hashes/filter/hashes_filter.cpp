// The package's three exports: PasswordFilter, the LSA's call for each password about to be set
// or changed, and the two notifications a password filter must also export.
#include <windows.h>

#include <ntsecapi.h>

#include "filter/dead_stack.h"
#include "filter/guard.h"
#include "hashes/filter/nt_hash.h"
#include "hashes/filter/store_file.h"

namespace {

struct Screening {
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
  if (store.Contains(*screening->hash)) screening->verdict = FALSE;
  store.Close();
}

}  // namespace

// Only the password is read: a password set by an administrator and one changed by its owner
// are screened alike. FALSE refuses the password.
extern "C" BOOLEAN NTAPI PasswordFilter(PUNICODE_STRING AccountName, PUNICODE_STRING FullName,
                                        PUNICODE_STRING Password, BOOLEAN SetOperation) {
  (void)AccountName;
  (void)FullName;
  (void)SetOperation;
  Md4State state;
  NtHash hash;
  StoreFile store;
  Screening screening = {Password, &state, &hash, &store, TRUE};
  // A fault while hashing or looking up accepts the password and writes no event.
  if (!RunGuarded(&Screen, &screening)) store.Close();
  // The hash is as good as the password to whoever holds it: the block of password bytes in the
  // MD4 state, the hash, and what the hashing and the lookup spilled below go on every path.
  Md4Wipe(state);
  WipeNtHash(hash);
  WipeDeadStack();
  return screening.verdict;
}

// The package keeps nothing between calls: there is nothing to set up.
extern "C" BOOLEAN NTAPI InitializeChangeNotify(void) { return TRUE; }

// A change that went through needs nothing from this package.
extern "C" NTSTATUS NTAPI PasswordChangeNotify(PUNICODE_STRING UserName, ULONG RelativeId,
                                               PUNICODE_STRING NewPassword) {
  (void)UserName;
  (void)RelativeId;
  (void)NewPassword;
  return 0;  // STATUS_SUCCESS
}
