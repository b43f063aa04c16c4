/*
 * Builds the full paths of the module and its two lists from the system directory, and detects a
 * 32-bit process on 64-bit Windows.
 */
#include "tools/lexsieve/system_files.h"

#include <stdio.h>

#include <vector>

#include "tools/lexsieve/verbs.h"

std::string SystemDirectory() {
  char directory[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryA(directory, MAX_PATH);
  // When the buffer is too small, the call returns the size it needs, not a copied length.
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
