// What every verb of lexsieve is handed and may answer, in whichever folder it lives.
#pragma once

#include <string>
#include <vector>

#include "tools/common/usage_status.h"
#ifdef _WIN32
#include "tools/common/win32_text.h"
#endif

// An argument as the command line gave it: UTF-16 in lexsieve.exe, bytes in the native lexsieve.
#ifdef _WIN32
using Argument = std::wstring;
#else
using Argument = std::string;
#endif
// The arguments that follow the verb's name.
using Arguments = std::vector<Argument>;

// An argument as UTF-8, for a message.
inline std::string Utf8Argument(const Argument &argument) {
#ifdef _WIN32
  return Utf8Of(argument);
#else
  return argument;
#endif
}

// The arguments as UTF-8, for the verbs that open files by those names (win32_text.h).
inline std::vector<std::string> Utf8Arguments(const Arguments &arguments) {
#ifdef _WIN32
  std::vector<std::string> narrow;
  for (const std::wstring &argument : arguments) narrow.push_back(Utf8Path(argument));
  return narrow;
#else
  return arguments;
#endif
}
