// The walk over a multi-string list that the search and the editors of multi_sz.h share. Internal
// linkage on purpose: each file builds its own copy, so that the module, which edits lists but
// never calls the search, links no search code.
#pragma once

namespace {

// Only 'a' to 'z' fold: the LSA's package names are plain ASCII, and bytes from 0x80 up mean
// different letters in different code pages.
inline unsigned char Folded(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20) : byte;
}

inline int TextLength(const char *text) {
  int length = 0;
  while (text[length] != 0) ++length;
  return length;
}

inline bool EqualNoCase(const char *a, const char *b, int length) {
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

inline Walk WalkList(const char *name, int length, const char *list, int size) {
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
