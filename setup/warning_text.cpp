#include "setup/warning_text.h"

namespace {

// Appends text at *at, leaving room for the closing zero byte.
void Append(char *buffer, int capacity, int *at, const char *text) {
  for (int i = 0; text[i] != 0 && *at < capacity - 1; ++i) buffer[(*at)++] = text[i];
}

void AppendDecimal(char *buffer, int capacity, int *at, int32_t value) {
  // The magnitude in unsigned arithmetic, so that the most negative code has one too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char digits[12];  // a sign, ten digits and the zero byte
  int first = sizeof digits - 1;
  digits[first] = 0;
  do {
    digits[--first] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--first] = '-';
  Append(buffer, capacity, at, digits + first);
}

}  // namespace

void ComposeSetupWarning(char *text, int capacity, const char *message, int32_t code) {
  if (capacity <= 0) return;
  int at = 0;
  Append(text, capacity, &at, message);
  Append(text, capacity, &at, " (");
  AppendDecimal(text, capacity, &at, code);
  Append(text, capacity, &at, ")");
  text[at] = 0;
}
