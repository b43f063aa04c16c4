// update-list FILE: puts a new word list in place so that every screening call sees either the
// whole old list or the whole new one. FILE is checked as lint checks it, copied beside the list
// in the system directory, flushed and closed, and then renamed over allwords in one step: no
// call ever finds the list partial, empty, missing or held open for writing.
#include <stdio.h>

#include <string>
#include <vector>

#include "tools/common/owners.h"
#include "tools/common/sha256.h"
#include "tools/lexsieve/replacing_copy.h"
#include "tools/lexsieve/system_files.h"
#include "tools/lexsieve/verbs.h"
#include "tools/lint/lint.h"

namespace {

const int kReplaced = 0;
const int kRefused = 1;
const int kFailed = 2;

const DWORD kCopyChunk = 64 * 1024;

struct Copy {
  std::string read_error;  // FILE could not be read, or changed
  DWORD write_error;       // the copy could not be written
  uint64_t bytes;
  std::string sha256;
};

// FILE from its start into the copy, with the digest of what was written.
Copy CopyList(ListFile &from, HANDLE to) {
  Copy copy = {"", 0, 0, ""};
  std::vector<unsigned char> buffer(kCopyChunk);
  Sha256 hash;
  for (;;) {
    size_t count = 0;
    if (!from.ReadAt(copy.bytes, buffer.data(), buffer.size(), &count)) {
      copy.read_error = "cannot read: " + from.error();
      return copy;
    }
    if (count == 0) break;
    hash.Update(buffer.data(), count);
    if (!WriteAll(to, buffer.data(), DWORD(count), &copy.write_error)) return copy;
    copy.bytes += count;
  }
  copy.sha256 = HexDigest(hash.Finish());
  return copy;
}

int Refuse(const std::string &file, const std::string &why) {
  fprintf(stderr, "lexsieve: update-list: %s: %s; nothing changed\n", file.c_str(), why.c_str());
  return kRefused;
}

int Fail(const std::string &what, DWORD error) {
  fprintf(stderr, "lexsieve: update-list: %s, %s; the list in place is unchanged\n",
          what.c_str(), ErrorText(error).c_str());
  return kFailed;
}

}  // namespace

int RunUpdateList(const Arguments &arguments) {
  std::vector<std::string> names;
  if (arguments.size() != 1 || (arguments[0].size() > 1 && arguments[0][0] == L'-')) {
    fprintf(stderr, "usage: lexsieve update-list FILE\n");
    return kUsageError;
  }
  if (!InAnsiCodePage(arguments, &names)) return kUsageError;
  const std::string &file = names[0];
  if (RunsUnderWow64()) {
    return Refuse(file, "this is the 32-bit lexsieve on 64-bit Windows, which is shown SysWOW64 "
                        "in place of the System32 that the LSA reads; run the x64 lexsieve");
  }
  const std::string directory = SystemDirectory();
  const std::string list = WordListPath();

  // Read with writers shut out, and checked as it is read: what is checked is what is copied.
  ListFile source;
  if (!source.Open(file)) return Refuse(file, "cannot open: " + source.error());
  const ListCheck check = CheckOpenList(source);
  if (!check.read) return Refuse(file, check.error);
  for (const std::string &line : FormatReport(file, check.report)) printf("%s\n", line.c_str());
  if (check.report.size == 0) {
    return Refuse(file, "empty: with an empty list the module accepts every password");
  }

  TemporaryCopy copy;
  const DWORD created = copy.Create(list);
  if (created != ERROR_SUCCESS) return Fail("cannot create a new file in " + directory, created);
  const Copy copied = CopyList(source, copy.handle());
  if (!copied.read_error.empty()) return Refuse(file, copied.read_error);
  if (copied.write_error != 0) return Fail("cannot write " + copy.path(), copied.write_error);
  if (copied.bytes != check.report.size || !source.Unchanged()) {
    return Refuse(file, "the list changed while it was read");
  }
  DWORD error = 0;
  if (!FlushFileBuffers(copy.handle())) return Fail("cannot flush " + copy.path(), GetLastError());
  if (!copy.Close(&error)) return Fail("cannot close " + copy.path(), error);

  unsigned retries = 0;
  const DWORD renamed = RenameIntoPlace(copy.path(), list, &retries);
  if (renamed != ERROR_SUCCESS) {
    return Fail("cannot rename " + copy.path() + " to " + list + " (tried for " +
                    std::to_string(kRenameRetryMilliseconds / 1000) + " seconds)",
                renamed);
  }
  copy.Placed();
  printf("replaced %s: %llu lines, %llu bytes; the list was held by a screening call %u times\n",
         list.c_str(), static_cast<unsigned long long>(check.report.totals.lines),
         static_cast<unsigned long long>(copied.bytes), retries);
  printf("sha256 %s\n", copied.sha256.c_str());
  return kReplaced;
}
