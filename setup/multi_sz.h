// Search and edit of a multi-string list (the REG_MULTI_SZ layout) in a buffer the caller owns,
// free of any platform call so that it also builds and is tested natively.
//
// List contract: non-empty entries, each followed by one zero byte, closed by an empty string,
// so 'A\0B\0\0' is the list of 'A' and 'B', size 5. A walk stops at the first empty string.
// A value read from the registry need not be closed: its walk also stops at its size, and a last
// entry that runs to the size without a zero byte is an entry all the same. No function reads or
// writes outside [0, size), or [0, capacity) when it grows the list.
//
// The search (CompareNoCase, FindInMultiSz) is built apart, in multi_sz_find.cpp: the editors do
// not call it, and neither does the module, which therefore does not link it.
#pragma once

// 0 when a and b (zero-terminated) are equal with 'a' to 'z' taken as 'A' to 'Z', else -1.
int CompareNoCase(const char *name, const char *other);

// The position of the first entry of list[0, size) equal to name under CompareNoCase, or -1.
int FindInMultiSz(const char *name, const char *list, int size);

// Adds name as an entry of its own, before the empty string that closes the list, and returns the
// new size. A list that does not end in its closing empty string gets one, and a last entry that
// lacks its zero byte gets it first. With the name already listed, in any letter case, returns
// size and leaves the buffer as it was. Returns -1 and writes nothing when the grown list would
// not fit in capacity bytes.
int AddToMultiSz(const char *name, char *list, int size, int capacity);

// Takes out every entry equal to name under CompareNoCase, up to the empty string that closes
// the list, and returns the new size; the bytes after each such entry move down over it. Returns
// size when the name is not listed, or 1 when size is 0.
int RemoveFromMultiSz(const char *name, char *list, int size);
