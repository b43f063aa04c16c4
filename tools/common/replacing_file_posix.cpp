#include "tools/common/replacing_file.h"

// Nothing holds a name here as a screening call does on Windows: one rename, at once.
bool ReplacingFile::Place(RenameWait *wait) {
  if (wait != nullptr) *wait = RenameWait();
  return PlaceAtOnce();
}
