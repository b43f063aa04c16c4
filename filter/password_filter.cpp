// PasswordFilter: the LSA's call for each password about to be set or changed.
#include <windows.h>
#include <ntsecapi.h>

#include "filter/dead_stack.h"
#include "filter/dictionary_file.h"
#include "filter/guard.h"
#include "filter/password_buffer.h"

namespace {

struct Screening {
  const UNICODE_STRING *password;
  PasswordBuffer *buffer;
  DictionaryFile *word_list;
  BOOLEAN verdict;
};

void Screen(void *context) {
  Screening *screening = static_cast<Screening *>(context);
  PasswordBuffer &buffer = *screening->buffer;
  WipePassword(buffer);
  // The result is not examined: what the conversion leaves, up to the first zero, is searched.
  WideCharToMultiByte(CP_ACP, 0, screening->password->Buffer, screening->password->Length / 2,
                      reinterpret_cast<char *>(buffer), kPasswordBufferSize, NULL, NULL);
  DictionaryFile &word_list = *screening->word_list;
  if (!word_list.Open()) return;
  if (word_list.Contains(buffer)) screening->verdict = FALSE;
  word_list.Close();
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
  DictionaryFile word_list;
  Screening screening = {Password, &buffer, &word_list, TRUE};
  if (!RunGuarded(&Screen, &screening)) {
    // A fault while converting or searching accepts the password and writes no event.
    word_list.Close();
    WipeDeadStack();
  }
  WipePassword(buffer);
  return screening.verdict;
}
