#include "tools/lexsieve/rename_wait.h"

#include <stdio.h>

#include "tools/common/text_out.h"
#include "tools/common/win32_text.h"
#include "tools/word_list/progress.h"

namespace {

std::string Seconds(uint64_t milliseconds) {
  char seconds[32];
  snprintf(seconds, sizeof seconds, "%.1f", double(milliseconds) / 1000);
  return seconds;
}

}  // namespace

std::string WaitInWords(const RenameWait &wait, const char *what) {
  const std::string held = std::string("password changes that had ") + what + " open";
  if (wait.milliseconds == 0) return std::string("no password change had ") + what + " open";
  if (wait.milliseconds < 100) return "waited under 0.1 s for " + held;
  return "waited " + Seconds(wait.milliseconds) + " s for " + held;
}

std::string GaveUpInWords(const RenameWait &wait, const char *what, unsigned long code) {
  const std::string tries = Counted(wait.retries + 1, "try", "tries");
  if (wait.held) {
    return std::string("password changes kept ") + what + " open for the " +
           Seconds(wait.milliseconds) + " s the rename waited (" + tries + ")";
  }
  return "the rename was refused for the " + Seconds(wait.milliseconds) + " s it was tried (" +
         tries + "), " + Utf8OfAnsi(ErrorText(DWORD(code)));
}

bool PlaceCopy(ReplacingFile *copy, const char *verb, const std::string &target,
               const char *what, RenameWait *waited) {
  const std::string written = copy->temporary();
  if (copy->Place(waited)) return true;
  const std::string why = waited->gave_up ? GaveUpInWords(*waited, what, copy->code())
                                          : Utf8OfAnsi(ErrorText(DWORD(copy->code())));
  PrintUtf8(stderr, "lexsieve: %s: cannot rename %s to %s: %s; %s in place is unchanged\n", verb,
            written.c_str(), target.c_str(), why.c_str(), what);
  return false;
}
