// What the breached-password store's tests share under wine: the files beside a store, and the
// temporary directory.
#pragma once

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "hash_store/hash_entry.h"
#include "hash_store/tests/store_oracle.h"

// The names in directory that start with prefix, sorted, as "[a, b]".
inline std::string FilesStartingWith(const std::string &directory, const std::string &prefix) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "\\" + prefix + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string &name : names) text += (text.empty() ? "" : ", ") + name;
  return "[" + text + "]";
}

inline std::string TemporaryDirectory() {
  char directory[MAX_PATH] = {};
  const DWORD length = GetTempPathA(MAX_PATH, directory);
  return std::string(directory, length > 0 && directory[length - 1] == '\\' ? length - 1 : length);
}
