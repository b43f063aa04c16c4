// Texts as the Windows programs write them: one form for the system's errors, one encoding for
// what they print, and the conversions between the system's UTF-16 and narrow text.
//
// What the programs print goes out by one rule: to a console as the console's own UTF-16
// (WriteConsoleW), so that every character shows whatever the console's code page; to a file or
// a pipe as UTF-8, the same bytes on every machine, as status --json has always written. The
// programs hold narrow text in one of two encodings, and each call says which: the ANSI code page
// (what the system's A calls give, and most verbs' names of files) or UTF-8 (texts made from
// UTF-16, as the dry run's paths).
#pragma once

#include <windows.h>

#include <stdio.h>

#include <string>

#include "tools/common/text_out.h"

// "error 5: Access is denied" (the system's text, on one line and without its full stop), or
// "error 5" where the system has no text for the code. In the ANSI code page.
std::string ErrorText(DWORD code);

// Why a file could not be opened: CreateFile answers "Access is denied" for a folder, which is
// no matter of rights, so a folder is said to be one. In the ANSI code page, as ErrorText.
std::string OpenErrorText(const std::wstring &path, DWORD code);
extern const char kFolderNotFile[];

// UTF-16 to narrow text and back. A character that the code page lacks becomes its default
// character ("?").
std::string NarrowOf(const std::wstring &text, UINT code_page);
std::wstring WideOf(const std::string &text, UINT code_page);
inline std::string Utf8Of(const std::wstring &text) { return NarrowOf(text, CP_UTF8); }
inline std::string AnsiOf(const std::wstring &text) { return NarrowOf(text, CP_ACP); }
inline std::wstring WideOf(const std::string &ansi) { return WideOf(ansi, CP_ACP); }
inline std::string Utf8OfAnsi(const std::string &ansi) { return Utf8Of(WideOf(ansi)); }

// The programs hold a path as UTF-8 and hand it to the system's wide calls, so that a name
// outside the ANSI code page reaches the file it names and never another one by its best-fit
// form. A byte that is not UTF-8 becomes U+FFFD, which no file is named.
inline std::wstring WidePath(const std::string &utf8) { return WideOf(utf8, CP_UTF8); }
// UTF-8 of what the system gives (an argument, a name found in a folder).
inline std::string Utf8Path(const std::wstring &wide) { return Utf8Of(wide); }

// Why a 32-bit program on 64-bit Windows does nothing: it is shown SysWOW64 for System32, and
// the 64-bit LSA loads nothing from there. A clause, for "lexsieve: VERB: ...: %s".
extern const char kWow64Refusal[];

// Writes text to stream (stdout or stderr) by the rule above; false when the stream did not
// take it all.
bool WriteText(FILE *stream, const std::wstring &text);
inline bool WriteAnsi(FILE *stream, const std::string &text) {
  return WriteText(stream, WideOf(text));
}

// printf's formatting, then WriteText: the format and its %s arguments in the ANSI code page.
// WriteUtf8 and PrintUtf8 (text_out.h) are the same for UTF-8.
bool PrintAnsi(FILE *stream, const char *format, ...)
    __attribute__((format(LEXSIEVE_PRINTF_FORMAT, 2, 3)));
