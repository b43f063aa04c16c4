#include "tools/lexsieve/status/held_open.h"

#include <windows.h>

#include "tools/common/owners.h"

HeldOpen HowHeldOpen(const std::wstring &path) {
  // Read access asks nothing of a holder that shares reading; sharing everything asks nothing of
  // one that writes. Only a holder that shares no reading refuses this open too.
  const UniqueFile probe(CreateFileW(path.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!probe && GetLastError() == ERROR_SHARING_VIOLATION) return HeldOpen::kSharingNothing;
  return HeldOpen::kForWriting;
}

const char *HeldOpenText(HeldOpen held) {
  return held == HeldOpen::kSharingNothing ? "is held open, sharing nothing, by another program"
                                           : "is held open for writing by another program";
}
