// An account name of any length and code units, as the package's events show it.
//
// Input: the name's bytes, as the LSA's UNICODE_STRING holds them (an odd last byte is part of
// Length but of no unit). The name sits in a buffer of exactly its whole units, so a read past
// them stops the run. The text must be well-formed UTF-16 with no control unit, hold each unit of
// the name in its place or U+FFFD for one that may not reach the log, and end in the cut mark
// exactly when the name is longer than the event shows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "hashes/filter/event_text.h"

namespace {

bool High(uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool Low(uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

[[noreturn]] void Fail(const char *what, size_t at) {
  fprintf(stderr, "%s at unit %zu\n", what, at);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 0xFFFF) return 0;  // a UNICODE_STRING's Length is 16 bits
  const size_t count = size / 2;
  std::vector<uint16_t> name(count);
  if (count != 0) memcpy(name.data(), data, count * 2);
  AccountNameText text;
  MakeAccountNameText(count == 0 ? nullptr : name.data(), uint32_t(size), text);

  size_t length = 0;
  while (length < sizeof text.units / sizeof text.units[0] && text.units[length] != 0) ++length;
  if (length == sizeof text.units / sizeof text.units[0]) Fail("no terminating zero", length);
  const bool cut = count > kAccountNameUnits;
  if (cut && (length == 0 || text.units[length - 1] != kCutMark)) {
    Fail("a name cut without its mark", length);
  }
  const size_t shown = cut ? length - 1 : length;
  if (!cut && shown != count) Fail("a name shown with other units than it has", shown);
  if (cut && (shown > kAccountNameUnits || shown + 1 < kAccountNameUnits)) {
    Fail("a cut elsewhere than at the longest name shown", shown);
  }
  for (size_t i = 0; i < shown; ++i) {
    const uint16_t unit = text.units[i];
    if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) Fail("a control unit", i);
    if (High(unit) && (i + 1 >= shown || !Low(text.units[i + 1]))) Fail("a lone high half", i);
    if (Low(unit) && (i == 0 || !High(text.units[i - 1]))) Fail("a lone low half", i);
    if (unit != name[i] && unit != kReplacementUnit) Fail("a unit changed", i);
  }
  return 0;
}
