#include "setup/multi_sz.h"
#include "setup/multi_sz_walk.h"

int AddToMultiSz(const char *name, char *list, int size, int capacity) {
  if (size < 0 || size > capacity) return -1;
  const int length = TextLength(name);
  // An empty entry would close the list early and hide every entry after it.
  if (length == 0) return size;
  const Walk walk = WalkList(name, length, list, size);
  if (walk.found >= 0) return size;

  // The name goes in where the walk stopped, so that a reader that stops at the first empty
  // string sees it too; whatever followed keeps its bytes and moves up behind it.
  const int opener = walk.open_entry ? 1 : 0;
  const int tail = size - walk.stop;
  const int closer = tail == 0 ? 1 : 0;
  const int at = walk.stop + opener;
  const int grown = size + opener + length + 1 + closer;
  if (grown > capacity) return -1;

  for (int i = tail; i > 0; --i) list[at + length + i] = list[walk.stop + i - 1];
  if (opener) list[walk.stop] = 0;
  for (int i = 0; i < length; ++i) list[at + i] = name[i];
  list[at + length] = 0;
  if (closer) list[at + length + 1] = 0;
  return grown;
}

int RemoveFromMultiSz(const char *name, char *list, int size) {
  if (size <= 0) return 1;
  const int length = TextLength(name);
  if (length == 0) return size;
  // Every entry of the name goes: the LSA loads a package for each entry that names it, so one
  // left behind keeps it loaded. Each walk starts over on the shortened list.
  for (;;) {
    const int found = WalkList(name, length, list, size).found;
    if (found < 0) return size;
    // A last entry that runs to the size has no zero byte to take with it.
    const int next = found + length < size ? found + length + 1 : size;
    for (int from = next; from < size; ++from) list[found + from - next] = list[from];
    size -= next - found;
    if (size == 0) {
      list[0] = 0;
      return 1;
    }
  }
}
