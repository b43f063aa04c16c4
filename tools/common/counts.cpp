/*
 * Builds the strings from plain decimal digits, inserting commas from the right: 1234567 becomes
 * 1234,567, then 1,234,567.
 */
#include "tools/common/counts.h"

std::string Grouped(uint64_t count) {
  std::string digits = std::to_string(count);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string Counted(uint64_t count, const char *one, const char *many) {
  return Grouped(count) + " " + (count == 1 ? one : many);
}
