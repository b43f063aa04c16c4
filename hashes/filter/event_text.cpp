#include "hashes/filter/event_text.h"

namespace {

bool IsHighSurrogate(EventUnit unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(EventUnit unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool IsControl(EventUnit unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }

// Writes value's decimal digits, at least `width` of them (zero-padded), at to; returns how many.
uint32_t PutDigits(uint64_t value, uint32_t width, EventUnit *to) {
  EventUnit reversed[20];
  uint32_t count = 0;
  do {
    reversed[count++] = EventUnit('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count < width) reversed[count++] = '0';
  for (uint32_t i = 0; i < count; ++i) to[i] = reversed[count - 1 - i];
  return count;
}

// GCC takes a 64-bit division of a value it knows to be below 2^63 for a signed one and, on x86,
// links in the signed division routine that the code then never calls; the value is hidden from
// it, so that the module holds no code it does not run.
inline uint64_t Unbounded(uint64_t value) {
  asm("" : "+r"(value));
  return value;
}

}  // namespace

void MakeAccountNameText(const uint16_t *name, uint32_t bytes, AccountNameText &text) {
  const uint32_t count = name == nullptr ? 0 : bytes / 2;
  const bool cut = count > kAccountNameUnits;
  uint32_t shown = cut ? kAccountNameUnits : count;
  // A pair that the cut would split is left out whole. name[shown] lies within the name here:
  // count > shown.
  if (cut && IsHighSurrogate(name[shown - 1]) && IsLowSurrogate(name[shown])) --shown;
  uint32_t out = 0;
  for (uint32_t i = 0; i < shown; ++i) {
    const EventUnit unit = name[i];
    if (IsHighSurrogate(unit) && i + 1 < shown && IsLowSurrogate(name[i + 1])) {
      text.units[out++] = unit;
      text.units[out++] = name[++i];
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit) || IsControl(unit)) {
      text.units[out++] = kReplacementUnit;
    } else {
      text.units[out++] = unit;
    }
  }
  if (cut) text.units[out++] = kCutMark;
  text.units[out] = 0;
}

void MakeDecimalText(uint64_t value, DecimalText &text) {
  text.units[PutDigits(value, 1, text.units)] = 0;
}

void MakeDigestPrefixText(const unsigned char *digest, DigestPrefixText &text) {
  static const char kDigits[] = "0123456789abcdef";
  for (uint32_t i = 0; i < kDigestPrefixBytes; ++i) {
    text.units[2 * i] = EventUnit(kDigits[digest[i] >> 4]);
    text.units[2 * i + 1] = EventUnit(kDigits[digest[i] & 15]);
  }
  text.units[2 * kDigestPrefixBytes] = 0;
}

void MakeUtcTimeText(uint64_t seconds, UtcTimeText &text) {
  // Days since 1970-01-01 to a civil date (proleptic Gregorian), counted from 0000-03-01 so that
  // the leap day ends each 400-year era's year; every quantity here is non-negative, and all but
  // the days and the era fit 32 bits.
  const uint64_t days = seconds / 86400;
  const uint32_t rest = static_cast<uint32_t>(seconds % 86400);
  const uint64_t z = days + 719468;
  const uint64_t era = Unbounded(z) / 146097;
  const uint32_t day_of_era = static_cast<uint32_t>(z - era * 146097);
  const uint32_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const uint32_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const uint32_t month_from_march = (5 * day_of_year + 2) / 153;
  const uint32_t day = day_of_year - (153 * month_from_march + 2) / 5 + 1;
  const uint32_t month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const uint64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  EventUnit *to = text.units;
  to += PutDigits(year, 4, to);
  *to++ = '-';
  to += PutDigits(month, 2, to);
  *to++ = '-';
  to += PutDigits(day, 2, to);
  *to++ = 'T';
  to += PutDigits(rest / 3600, 2, to);
  *to++ = ':';
  to += PutDigits(rest / 60 % 60, 2, to);
  *to++ = ':';
  to += PutDigits(rest % 60, 2, to);
  *to++ = 'Z';
  *to = 0;
}
