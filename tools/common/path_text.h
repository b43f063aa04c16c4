// The Windows programs hold a path as UTF-8 text and hand it to the system's wide calls, so that
// a name outside the ANSI code page reaches the file it names and never another one by its
// best-fit form. The conversions are the text module's (win32_text.h).
#pragma once

#include <string>

#include "tools/common/win32_text.h"

// UTF-16 for the wide calls. A byte that is not UTF-8 becomes U+FFFD, which no file is named.
inline std::wstring WidePath(const std::string &utf8) { return WideOf(utf8, CP_UTF8); }
// UTF-8 of what the system gives (an argument, a name found in a folder).
inline std::string Utf8Path(const std::wstring &wide) { return Utf8Of(wide); }
