// The word list "allwords" in the system directory, mapped read-only for one PasswordFilter call.
#pragma once

#include <windows.h>

#include "filter/event_reporter.h"
#include "filter/password_buffer.h"

class DictionaryFile {
 public:
  DictionaryFile();

  // Opens, sizes and maps the whole list. On false, one error event has been written and
  // whatever was obtained has been released again.
  bool Open();

  // Whether the password is one of the list's lines. Valid only after a successful Open.
  bool Contains(const PasswordBuffer &password) const;

  // Releases the view, the mapping and the file, each only if held; safe to call twice.
  void Close();

 private:
  bool Fail(DictionaryError error);

  HANDLE file_;
  HANDLE mapping_;
  const unsigned char *view_;
  DWORD size_;
  EventReporter reporter_;
};
