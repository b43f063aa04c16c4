#include "tools/lexsieve/update_frame.h"

#include <stdio.h>

#include "tools/common/counts.h"
#include "tools/common/left_copies.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"

namespace {

std::string Seconds(uint64_t milliseconds) {
  char seconds[32];
  snprintf(seconds, sizeof seconds, "%.1f", double(milliseconds) / 1000);
  return seconds;
}

// After the replaced line: "no password change had the store open", "waited 0.4 s for password
// changes that had the list open".
std::string WaitInWords(const RenameWait &wait, const char *what) {
  const std::string held = std::string("password changes that had ") + what + " open";
  if (wait.milliseconds == 0) return std::string("no password change had ") + what + " open";
  if (wait.milliseconds < 100) return "waited under 0.1 s for " + held;
  return "waited " + Seconds(wait.milliseconds) + " s for " + held;
}

// Why a rename that gave up failed: "password changes kept the store open for the 60.0 s the
// rename waited (7,401 tries)"; or, when nothing held the file at the end, that the rename was
// refused all that time, with the system's reason for code.
std::string GaveUpInWords(const RenameWait &wait, const char *what, unsigned long code) {
  const std::string tries = Counted(wait.retries + 1, "try", "tries");
  if (wait.held) {
    return std::string("password changes kept ") + what + " open for the " +
           Seconds(wait.milliseconds) + " s the rename waited (" + tries + ")";
  }
  return "the rename was refused for the " + Seconds(wait.milliseconds) + " s it was tried (" +
         tries + "), " + Utf8OfAnsi(ErrorText(DWORD(code)));
}

// Copies that killed runs left beside the file, taken away: each holds a whole list, or a store
// of up to gigabytes.
void RemoveLeftovers(const UpdateNames &names, const std::string &target) {
  const LeftCopies left = RemoveLeftCopies(target);
  for (const std::string &path : left.removed) {
    PrintUtf8(stdout, "removed %s, left by an %s that did not finish\n", path.c_str(), names.verb);
  }
  for (const std::string &path : left.kept) {
    PrintUtf8(stderr,
              "lexsieve: %s: warning: cannot remove %s, left by an %s that did not finish; "
              "delete it by hand\n",
              names.verb, path.c_str(), names.verb);
  }
}

// The copy checked, written and closed, put in place and said so.
int Place(const UpdateVerb &verb, const UpdateFrame &frame, ReplacingFile *copy) {
  const UpdateNames &names = verb.names();
  const std::string written = copy->temporary();
  RenameWait waited;
  if (!copy->Place(&waited)) {
    const std::string why = waited.gave_up ? GaveUpInWords(waited, names.what, copy->error().code)
                                           : copy->error().text;
    PrintUtf8(stderr, "lexsieve: %s: cannot rename %s to %s: %s; %s in place is unchanged\n",
              names.verb, written.c_str(), frame.target().c_str(), why.c_str(), names.what);
    return kFailed;
  }
  PrintUtf8(stdout, "replaced %s: %s; %s\n", frame.target().c_str(), verb.Summary().c_str(),
            WaitInWords(waited, names.what).c_str());
  PrintUtf8(stdout, "%s %s\n", names.digest, verb.Digest().c_str());
  return kReplaced;
}

}  // namespace

int UpdateFrame::Refuse(const std::string &shown, const std::string &why) const {
  PrintUtf8(stderr, "lexsieve: %s: %s: %s; nothing changed\n", names_.verb, shown.c_str(),
            why.c_str());
  return kRefused;
}

int UpdateFrame::Fail(const std::string &what, unsigned long error) const {
  PrintUtf8(stderr, "lexsieve: %s: %s, %s; %s in place is unchanged\n", names_.verb, what.c_str(),
            Utf8OfAnsi(ErrorText(DWORD(error))).c_str(), names_.what);
  return kFailed;
}

int UpdateFrame::CannotWrite(const ReplacingFile &copy) const {
  return Fail("cannot write " + copy.temporary(), copy.error().code);
}

int UpdateFrame::Unchanged(const std::string &summary, const std::string &why,
                           const std::string &digest) const {
  PrintUtf8(stdout, "unchanged %s: %s, %s\n", target_.c_str(), summary.c_str(), why.c_str());
  PrintUtf8(stdout, "%s %s\n", names_.digest, digest.c_str());
  return kReplaced;
}

int RunUpdate(UpdateVerb &verb, const Arguments &arguments) {
  std::wstring named;
  if (!verb.TakeArguments(arguments, &named)) {
    WriteUtf8(stderr, verb.Usage());
    return kUsageError;
  }
  // As the paths given, UTF-8.
  const UpdateFrame frame(verb.names(), Utf8Path(named), Utf8Of(verb.Target()));
  if (RunsUnderWow64()) return frame.Refuse(frame.file(), kWow64Refusal);
  int status = verb.Prepare(frame);
  if (status != kGoOn) return status;
  RemoveLeftovers(verb.names(), frame.target());
  status = verb.Check(frame);
  if (status != kGoOn) return status;

  ReplacingFile copy;
  if (!copy.Create(frame.target())) {
    return frame.Fail("cannot create a new file in " + Utf8Of(system_paths::Directory()),
                      copy.error().code);
  }
  status = verb.Copy(frame, &copy);
  if (status != kGoOn) return status;
  if (!copy.Flush()) return frame.Fail("cannot flush " + copy.temporary(), copy.error().code);
  if (!copy.Close()) return frame.Fail("cannot close " + copy.temporary(), copy.error().code);
  status = verb.CheckCopy(frame, copy.temporary());
  if (status != kGoOn) return status;
  return Place(verb, frame, &copy);
}
