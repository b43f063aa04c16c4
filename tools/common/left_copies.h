// The copies that killed runs left beside a file they were replacing: update-list's and
// update-hashes' beside the files of the system directory, build-hashes' beside its OUT (the
// names of tools/common/temporary_name.h: "PATH.PID-N.new" of a new file, "PATH.PID-N.sort" of
// the sort's scratch files), each up to a whole list or store. On Windows paths are UTF-8
// (tools/common/win32_text.h), natively the system's bytes.
#pragma once

#include <string>
#include <vector>

#include "tools/common/temporary_name.h"

// The copies beside replaced (a path) that processes no longer running left behind: deleted.
// Their paths, and those that could not be deleted with the system's reason.
struct LeftCopies {
  std::vector<std::string> removed;
  std::vector<std::string> kept;  // "PATH (error ...)"
};
LeftCopies RemoveLeftCopies(const std::string &replaced, const char *suffix = kNewFileSuffix);
