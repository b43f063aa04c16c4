#include "setup/multi_sz.h"

namespace {

// Only 'a' to 'z' fold: the LSA's package names are plain ASCII, and bytes from 0x80 up mean
// different letters in different code pages.
unsigned char Folded(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20) : byte;
}

int TextLength(const char *text) {
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

bool EqualNoCase(const char *a, const char *b, int length) {
  for (int i = 0; i < length; ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

// Where a walk over a list for a name ended.
struct Walk {
  int found;        // position of the first matching entry, or -1
  int stop;         // offset of the closing empty string, or the size when there is none
  bool open_entry;  // the last entry runs to the size without its zero byte
};

Walk WalkList(const char *name, int length, const char *list, int size) {
  int at = 0;
  while (at < size && list[at] != 0) {
    int end = at;
    while (end < size && list[end] != 0) ++end;
    if (end - at == length && EqualNoCase(name, list + at, length)) return {at, at, false};
    if (end == size) return {-1, size, true};
    at = end + 1;
  }
  return {-1, at, false};
}

}  // namespace

int CompareNoCase(const char *name, const char *other) {
  const int length = TextLength(name);
  if (TextLength(other) != length) return -1;
  return EqualNoCase(name, other, length) ? 0 : -1;
}

int FindInMultiSz(const char *name, const char *list, int size) {
  return WalkList(name, TextLength(name), list, size).found;
}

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
  return size;
}
