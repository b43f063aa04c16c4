// Passwords from standard input, one a line, in buffers of fixed size that are wiped as soon as a
// password has been screened.
//
// From a pipe or a file the input is UTF-8 (an optional byte-order mark at its start is skipped).
// A line ends at LF; one CR before it is dropped; the last line needs no LF. From a console the
// typed characters are read as UTF-16 with echo off, so nothing typed shows on the screen, and a
// line holding only Ctrl+Z ends the input.
//
// A password is at most 32767 UTF-16 units, the most the LSA can pass (its length is a 16-bit
// count of bytes). A longer line, or one that is not UTF-8, is read to its end and not screened.
#pragma once

#include <windows.h>
#include <ntsecapi.h>

enum class LineResult { kPassword, kEnd, kTooLong, kNotUtf8, kReadFailed };

class PasswordLines {
 public:
  static const DWORD kMaxUnits = 32767;

  explicit PasswordLines(HANDLE input);
  ~PasswordLines();
  bool from_console() const { return console_; }

  // The next line as a password; *password points into this object until Wipe.
  LineResult Next(UNICODE_STRING *password);
  // Zeroes every copy this object holds of the lines returned so far: the decoded units, the
  // line's bytes, and the read chunk up to the end of the last line. Input read past that line
  // is the next lines', not yet screened; the destructor zeroes it too.
  void Wipe();
  // Puts the console's echo back; also done by the destructor.
  void RestoreConsole();

 private:
  LineResult NextFromConsole(UNICODE_STRING *password);
  LineResult NextFromBytes(UNICODE_STRING *password);

  HANDLE input_;
  bool console_;
  DWORD console_mode_;
  bool first_line_;
  // UTF-8 takes at most 3 bytes per UTF-16 unit; one more for the CR before the LF.
  static const DWORD kMaxLineBytes = kMaxUnits * 3 + 1;
  unsigned char line_[kMaxLineBytes];
  unsigned char chunk_[4096];
  DWORD chunk_used_;
  DWORD chunk_length_;
  wchar_t console_chunk_[1024];
  DWORD console_used_;
  DWORD console_length_;
  wchar_t units_[kMaxUnits + 1];
};

// Decodes length bytes of strict UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF)
// into at most capacity UTF-16 units, counting the units as it goes: kTooLong as soon as the
// next character would not fit whole, kNotUtf8 at the first byte that does not decode.
LineResult DecodeUtf8(const unsigned char *bytes, DWORD length, wchar_t *units, DWORD capacity,
                      DWORD *count);
