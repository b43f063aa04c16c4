// update-hashes STORE: puts a new breached-password store in place so that every screening call
// sees either the whole old store or the whole new one. STORE is checked whole as it is copied
// beside allhashes in the system directory (what is checked is what is copied), the copy flushed
// and closed, and then renamed over allhashes in one step.
#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

#include "tools/common/replacing_file.h"
#include "tools/common/system_paths.h"
#include "tools/common/win32_text.h"
#include "tools/hashes/build_hashes.h"
#include "tools/hashes/hash_files.h"
#include "tools/hashes/progress.h"
#include "tools/hashes/store_check.h"
#include "tools/lexsieve/left_copies.h"
#include "tools/lexsieve/verbs.h"

namespace {

const int kReplaced = 0;
const int kRefused = 1;
const int kFailed = 2;

const DWORD kCopyChunk = 1 << 20;

int Refuse(const std::string &file, const std::string &why) {
  PrintUtf8(stderr, "lexsieve: update-hashes: %s: %s; nothing changed\n", file.c_str(),
          why.c_str());
  return kRefused;
}

int RefuseDamaged(const std::string &file, const StoreChecker &checker) {
  if (checker.old_format()) return Refuse(file, checker.problem());
  return Refuse(file,
                checker.problem() + " (build it again with lexsieve build-hashes, or copy it again)");
}

std::string WaitInWords(ULONGLONG milliseconds) {
  if (milliseconds == 0) return "no password change had the store open";
  if (milliseconds < 100) return "waited under 0.1 s for password changes that had the store open";
  char seconds[32];
  snprintf(seconds, sizeof seconds, "%.1f", double(milliseconds) / 1000);
  return std::string("waited ") + seconds + " s for password changes that had the store open";
}

// Copies that killed runs left beside the store, taken away (they may hold gigabytes each).
void RemoveLeftovers(const std::string &store) {
  const LeftCopies left = RemoveLeftCopies(store);
  for (const std::string &path : left.removed) {
    PrintUtf8(stdout, "removed %s, left by an update-hashes that did not finish\n", path.c_str());
  }
  for (const std::string &path : left.kept) {
    PrintUtf8(stderr,
            "lexsieve: update-hashes: warning: cannot remove %s, left by an update-hashes "
            "that did not finish; delete it by hand\n",
            path.c_str());
  }
}

int Fail(const std::string &what, DWORD error) {
  PrintUtf8(stderr, "lexsieve: update-hashes: %s, %s; the store in place is unchanged\n",
            what.c_str(), Utf8OfAnsi(ErrorText(error)).c_str());
  return kFailed;
}

}  // namespace

int RunUpdateHashes(const Arguments &arguments) {
  // An empty STORE names no file: a command line that cannot be used, as a missing one is.
  if (arguments.size() != 1 || arguments[0].empty() ||
      (arguments[0].size() > 1 && arguments[0][0] == L'-')) {
    PrintUtf8(stderr, "usage: lexsieve update-hashes STORE\n");
    return kUsageError;
  }
  const std::string file = Utf8Path(arguments[0]);
  if (RunsUnderWow64()) {
    return Refuse(file, kWow64Refusal);
  }
  const std::string store = Utf8Of(system_paths::HashStore());  // as the paths given, UTF-8
  RemoveLeftovers(store);

  // Read with writers shut out, checked as it is copied.
  InputFile source;
  if (!source.Open(file)) return Refuse(file, "cannot open: " + source.error());
  StoreChecker checker(source.size());
  Progress progress("lexsieve update-hashes", StandardErrorIsTerminal());
  ReplacingFile copy;
  if (!copy.Create(store)) {
    return Fail("cannot create a new file in " + Utf8Of(system_paths::Directory()), copy.code());
  }
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kCopyChunk]);
  uint64_t copied = 0;
  for (;;) {
    size_t count = 0;
    if (!source.Read(buffer.get(), kCopyChunk, &count)) {
      progress.Clear();
      return Refuse(file, "cannot read: " + source.error());
    }
    if (count == 0) break;
    if (!checker.Add(buffer.get(), count)) {
      progress.Clear();
      return RefuseDamaged(file, checker);
    }
    if (!copy.Write(buffer.get(), count)) {
      progress.Clear();
      return Fail("cannot write " + copy.temporary(), copy.code());
    }
    copied += count;
    progress.Copying(copied, source.size());
  }
  progress.Clear();
  if (!checker.Finish()) return RefuseDamaged(file, checker);
  if (!copy.Flush()) return Fail("cannot flush " + copy.temporary(), copy.code());
  if (!copy.Close()) return Fail("cannot close " + copy.temporary(), copy.code());

  const std::string written = copy.temporary();
  RenameWait waited;
  if (!copy.Place(&waited)) {
    return Fail("cannot rename " + written + " to " + store + " (tried for " +
                    std::to_string(kRenameRetryMilliseconds / 1000) + " seconds)",
                copy.code());
  }
  PrintUtf8(stdout, "replaced %s: %s entries, %s bytes; %s\n", store.c_str(),
         WithSeparators(checker.entries()).c_str(), WithSeparators(copied).c_str(),
         WaitInWords(waited.milliseconds).c_str());
  PrintUtf8(stdout, "entries sha256 %s\n", HexDigest(checker.digest()).c_str());
  return kReplaced;
}
