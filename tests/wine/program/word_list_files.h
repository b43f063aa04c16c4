// The files of the system directory whose names start with "allwords": the list, and whatever an
// update left beside it.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/common/system_names.h"

// In directory, the system directory as the caller names it.
inline std::vector<std::string> FilesBesideTheList(const std::string &directory) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "\\" kWordListFileName "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string Joined(const std::vector<std::string> &names) {
  std::string text;
  for (const std::string &name : names) text += (text.empty() ? "" : ", ") + name;
  return "[" + text + "]";
}
