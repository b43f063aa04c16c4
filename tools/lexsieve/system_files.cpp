#include "tools/lexsieve/system_files.h"

#include <stdio.h>

#include <vector>

#include "tools/lexsieve/verbs.h"

std::string SystemDirectory() {
  char directory[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "";
  return std::string(directory, length);
}

std::string ModulePath() { return SystemDirectory() + "\\Lexsieve.dll"; }

std::string WordListPath() { return SystemDirectory() + "\\allwords"; }

std::string HashStorePath() { return SystemDirectory() + "\\allhashes"; }

bool RunsUnderWow64() {
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool InAnsiCodePage(const Arguments &arguments, std::vector<std::string> *narrow) {
  narrow->clear();
  for (const std::wstring &argument : arguments) {
    if (argument.empty()) {
      narrow->push_back("");
      continue;
    }
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, argument.data(),
                                           int(argument.size()), nullptr, 0, nullptr, &lossy);
    std::vector<char> bytes(length > 0 ? size_t(length) : 1);
    if (length <= 0 || lossy ||
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, argument.data(), int(argument.size()),
                            bytes.data(), length, nullptr, &lossy) != length ||
        lossy) {
      fprintf(stderr, "lexsieve: argument %u has characters outside the ANSI code page; give "
                      "the file a name that has none\n",
              unsigned(narrow->size() + 1));
      return false;
    }
    narrow->emplace_back(bytes.data(), size_t(length));
  }
  return true;
}
