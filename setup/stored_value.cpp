#include "setup/stored_value.h"

namespace {

bool IsNameCharacter(unsigned unit) { return unit >= 0x20 && unit <= 0x7E; }

// Characters as units of one byte (ASCII) or of two (UTF-16, low byte first).
struct Reading {
  const unsigned char *bytes;
  int units;
  int width;
  unsigned At(int i) const {
    return width == 1 ? bytes[i] : bytes[2 * i] | (unsigned(bytes[2 * i + 1]) << 8);
  }
};

// Walks entries of name characters separated by single zero units; after the closing empty
// string only zero units. Counts the entries, and those of a single character.
bool ReadsAsList(const Reading &reading, bool (*allowed)(unsigned), int *entries,
                 int *single_character) {
  *entries = 0;
  *single_character = 0;
  int at = 0;
  while (at < reading.units && reading.At(at) != 0) {
    int end = at;
    while (end < reading.units && reading.At(end) != 0) {
      if (!allowed(reading.At(end))) return false;
      ++end;
    }
    ++*entries;
    if (end - at == 1) ++*single_character;
    at = end + 1;
  }
  for (; at < reading.units; ++at) {
    if (reading.At(at) != 0) return false;
  }
  return true;
}

// UTF-16 text: any character but the controls, surrogates only in pairs.
bool IsTextUnit(unsigned unit) { return unit >= 0x20 && unit != 0x7F; }

bool PairedSurrogates(const Reading &reading) {
  for (int i = 0; i < reading.units; ++i) {
    const unsigned unit = reading.At(i);
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == reading.units) return false;
      const unsigned next = reading.At(i + 1);
      if (next < 0xDC00 || next > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

}  // namespace

StoredValueKind ClassifyStoredValue(const char *bytes, int size) {
  if (size <= 0) return kNameList;
  const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes);
  int entries = 0, single = 0;
  const Reading narrow = {data, size, 1};
  if (ReadsAsList(narrow, &IsNameCharacter, &entries, &single) &&
      !(entries >= 2 && single == entries)) {
    return kNameList;
  }
  if (size % 2 == 0) {
    const Reading wide = {data, size / 2, 2};
    if (ReadsAsList(wide, &IsTextUnit, &entries, &single) && entries > 0 &&
        PairedSurrogates(wide)) {
      return kWideText;
    }
  }
  return kNotNames;
}
