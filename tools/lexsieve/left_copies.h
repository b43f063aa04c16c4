// The copies that killed runs of update-list and update-hashes left beside a file of the system
// directory (ReplacingFile's names, tools/common/replacing_file.h), each a whole list or store.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The copies beside replaced (a full path) that processes no longer running left behind: deleted.
// Their paths, and those that could not be deleted with the system's reason.
struct LeftCopies {
  std::vector<std::string> removed;
  std::vector<std::string> kept;  // "PATH (error ...)"
};
LeftCopies RemoveLeftCopies(const std::string &replaced);
