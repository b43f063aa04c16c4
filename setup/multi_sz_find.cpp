// The search of multi_sz.h, for the programs, the tests and the fuzzers: setup's own steps find
// and edit a list in one walk, so the module has no use for it.
#include "setup/multi_sz.h"
#include "setup/multi_sz_walk.h"

int CompareNoCase(const char *name, const char *other) {
  const int length = TextLength(name);
  if (TextLength(other) != length) return -1;
  return EqualNoCase(name, other, length) ? 0 : -1;
}

int FindInMultiSz(const char *name, const char *list, int size) {
  return WalkList(name, TextLength(name), list, size).found;
}
