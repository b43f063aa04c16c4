#include "tools/common/replacing_file.h"

uint32_t RenameRetryDelay(unsigned retries) {
  const unsigned doublings = retries / 32;
  return doublings >= 4 ? 16 : uint32_t(1) << doublings;
}

std::string TemporaryName(const std::string &path, unsigned long process, unsigned attempt) {
  return path + "." + std::to_string(process) + "-" + std::to_string(attempt) + ".new";
}

bool ReplacingFile::Commit() {
  if (!Flush() || !Close() || !Place()) {
    Discard();
    return false;
  }
  return true;
}
