/*
 * Works from numbers and names alone, without touching the disk. ListSizeTrouble follows what is
 * left of a size when its upper 32 bits are dropped, and IsTemporaryCopyName walks a name from
 * left to right, each part starting where the last one ended.
 */
#include "tools/lexsieve/status/list_shape.h"

#include "tools/common/module_file.h"

namespace {

const uint64_t k4GiB = uint64_t(1) << 32;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Compares only as many characters as other has, so text may go on after the match. Testing at
// first keeps the subtraction from wrapping.
bool SameLetters(const std::string &text, size_t at, const std::string &other) {
  if (at > text.size() || text.size() - at < other.size()) return false;
  for (size_t i = 0; i < other.size(); ++i) {
    if (Lower(text[at + i]) != Lower(other[i])) return false;
  }
  return true;
}

// The end of the run of digits at text[at], at itself when there is none.
size_t DigitsEnd(const std::string &text, size_t at) {
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  return at;
}

}  // namespace

std::string ListSizeTrouble(uint64_t file_size, uint16_t machine) {
  if (file_size < k4GiB) return "";
  // What the module sees as the size: a list of 5 GiB, 5368709120 bytes, leaves 1073741824.
  const uint64_t low = file_size & (k4GiB - 1);
  std::string trouble = "is " + std::to_string(file_size) +
                        " bytes, 4 GiB or more, which the module cannot use: it takes only the "
                        "low 32 bits of a list's size, ";
  if (low == 0) {
    trouble += "0 here, so it finds the list empty, accepts every password and writes event 2 "
               "(\"Dictionary file is empty\")";
  } else if (machine == kMachineX86) {
    trouble += "and a 32-bit LSA cannot map the list whole: it accepts every password and "
               "writes event 4 (\"Cannot map dictionary file\")";
  } else {
    trouble += "so it searches only the first " + std::to_string(low) +
               " bytes and accepts every password that only the rest holds";
  }
  return trouble + "; put a list of less than 4 GiB in place with lexsieve update-list FILE";
}

bool IsTemporaryCopyName(const std::string &name, const std::string &replaced) {
  const size_t pid = replaced.size() + 1;
  if (!SameLetters(name, 0, replaced + ".")) return false;
  // For "allwords.120-3.new" and "allwords", pid is 9, pid_end 12 and attempt_end 14; 14 + 4 is
  // the name's whole length, so nothing may follow ".new". Both numbers need at least one digit.
  const size_t pid_end = DigitsEnd(name, pid);
  if (pid_end == pid || pid_end >= name.size() || name[pid_end] != '-') return false;
  const size_t attempt_end = DigitsEnd(name, pid_end + 1);
  if (attempt_end == pid_end + 1) return false;
  return attempt_end + 4 == name.size() && SameLetters(name, attempt_end, ".new");
}
