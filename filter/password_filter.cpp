// PasswordFilter: the LSA's call for each password about to be set or changed.
#include <windows.h>
#include <ntsecapi.h>

#include "filter/dictionary_file.h"
#include "filter/guard.h"
#include "filter/password_buffer.h"

namespace {

struct Screening {
  const UNICODE_STRING *password;
  PasswordBuffer *buffer;
  DictionaryFile *dictionary;
  BOOLEAN verdict;
};

void Screen(void *context) {
  Screening *screening = static_cast<Screening *>(context);
  PasswordBuffer &buffer = *screening->buffer;
  WipePassword(buffer);
  // The result is not examined: what the conversion leaves, up to the first zero, is searched.
  WideCharToMultiByte(CP_ACP, 0, screening->password->Buffer, screening->password->Length / 2,
                      reinterpret_cast<char *>(buffer), kPasswordBufferSize, NULL, NULL);
  DictionaryFile &dictionary = *screening->dictionary;
  if (!dictionary.Open()) return;
  if (dictionary.Contains(buffer)) screening->verdict = FALSE;
  dictionary.Close();
}

}  // namespace

// Only the password is read: a password set by an administrator and one changed by its owner
// are screened alike. FALSE refuses the password.
extern "C" BOOLEAN NTAPI PasswordFilter(PUNICODE_STRING AccountName, PUNICODE_STRING FullName,
                                        PUNICODE_STRING Password, BOOLEAN SetOperation) {
  (void)AccountName;
  (void)FullName;
  (void)SetOperation;
  PasswordBuffer buffer;
  DictionaryFile dictionary;
  Screening screening = {Password, &buffer, &dictionary, TRUE};
  if (!RunGuarded(&Screen, &screening)) {
    // A fault while converting or searching accepts the password and writes no event.
    dictionary.Close();
    WipeDeadStack();
  }
  WipePassword(buffer);
  return screening.verdict;
}
