/*
 * Builds the temporary name and chains the platform's steps into one commit that cleans up after
 * failure.
 */
#include "tools/common/replacing_file.h"

std::string TemporaryName(const std::string &path, unsigned long process, unsigned attempt) {
  return path + "." + std::to_string(process) + "-" + std::to_string(attempt) + ".new";
}

bool ReplacingFile::Commit() {
  // Stops at the first failure, so a file not flushed and closed is never renamed.
  if (!Flush() || !Close() || !Place()) {
    Discard();
    return false;
  }
  return true;
}
