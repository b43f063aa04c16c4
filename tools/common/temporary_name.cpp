#include "tools/common/temporary_name.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

const char kNewFileSuffix[] = ".new";
const char kScratchFileSuffix[] = ".sort";

std::string TemporaryName(const std::string &path, unsigned long process, unsigned attempt,
                          const char *suffix) {
  return path + "." + std::to_string(process) + "-" + std::to_string(attempt) + suffix;
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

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

bool ReadTemporaryName(const std::string &name, const std::string &replaced,
                       unsigned long *process, const char *suffix) {
  const size_t pid = replaced.size() + 1;
  if (!SameLetters(name, 0, replaced + ".")) return false;
  const size_t pid_end = DigitsEnd(name, pid);
  if (pid_end == pid || pid_end >= name.size() || name[pid_end] != '-') return false;
  const size_t attempt_end = DigitsEnd(name, pid_end + 1);
  if (attempt_end == pid_end + 1) return false;
  const std::string tail = suffix;
  if (attempt_end + tail.size() != name.size() || !SameLetters(name, attempt_end, tail)) {
    return false;
  }
  unsigned long long value = 0;
  for (size_t i = pid; i < pid_end && value <= 0xFFFFFFFFull; ++i) {
    value = value * 10 + unsigned(name[i] - '0');
  }
  *process = value <= 0xFFFFFFFFull ? static_cast<unsigned long>(value) : 0;
  return true;
}

unsigned long CurrentProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return (unsigned long)getpid();
#endif
}
