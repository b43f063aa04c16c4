// What the bytes of a "Notification Packages" value hold when the registry hands them over as
// they are stored: for every type but the three string types, which the registry converts. Setup
// edits such a value only when its bytes read as a list of package names and as nothing else, so
// that no entry of another package is lost by a wrong reading. Platform-free, so that it also
// builds, is tested and is fuzzed natively.
#pragma once

enum StoredValueKind {
  kNameList,  // empty, or package names in ASCII in the list layout of multi_sz.h
  kWideText,  // UTF-16 text, as a script or an export tool may leave it in a binary value
  kNotNames,  // anything else
};

// The registry types that a list of names is ever written as: the three string types, which the
// registry converts, and REG_BINARY and REG_NONE, which hold bytes as a tool left them. A value
// of any other type (a REG_DWORD of 0x4C is the bytes of "L") is a number, never a list, however
// its bytes read. The types are the registry's own numbers, so that this builds natively too.
inline bool IsStringListType(unsigned long type) { return type == 1 || type == 2 || type == 7; }
inline bool MayHoldList(unsigned long type) {
  return IsStringListType(type) || type == 3 || type == 0;
}

// Names are printable ASCII: bytes above 0x7E mean different letters in different code pages,
// and in UTF-16 text they are as common as zeros. After the empty string that closes the list
// only zero bytes may follow. A list of two or more entries of one character each is the shape
// of UTF-16 text of Latin letters read byte by byte, and is taken for that; so is anything else
// of an even size that reads as UTF-16 text of characters, not controls.
StoredValueKind ClassifyStoredValue(const char *bytes, int size);
