/*
 * Looks in one directory for copies that stopped runs left behind and reports them as a warning,
 * with the commands that delete them. TemporaryListsCheck goes through the table of kinds, has
 * FindCopies list each one, and gathers names, sizes and commands into one message and its facts.
 * It deletes nothing itself.
 */
#include "tools/lexsieve/status/temporary_lists.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "tools/common/owners.h"
#include "tools/common/replacing_file.h"
#include "tools/common/system_names.h"
#include "tools/common/win32_text.h"
#include "tools/common/counts.h"

namespace {

// Limits the names in the message for each kind; the "files" and "sizes" facts carry all of them.
const size_t kNamesShown = 5;
// A macro, not a constant, so that it can be joined to other literals and widened by the L"" in
// the table.
#define kKeptStoreName kHashStoreFileName ".kept-by-package"

// One kind of copy: who leaves it, and how it is matched and deleted.
struct CopyKind {
  const wchar_t *pattern;  // what FindFirstFile is given, after the directory
  // When null, the pattern alone decides and the name is not parsed.
  const char *replaced;    // the file a copy of update-list or update-hashes stands beside, or null
  const char *left_by;     // after "left by"
  const char *deleted;     // what del is given, after the directory
};

// The search pattern is looser than the names wanted, which ReadTemporaryName sorts out
// afterwards. The pattern for del has nothing to sort after it, so it also asks for the hyphen
// between PID and N.
const CopyKind kKinds[] = {
    {L"" kWordListFileName ".*.new", kWordListFileName,
     "lexsieve update-list runs that were stopped before they ended", kWordListFileName ".*-*.new"},
    {L"" kHashStoreFileName ".*.new", kHashStoreFileName,
     "lexsieve update-hashes runs that were stopped before they ended",
     kHashStoreFileName ".*-*.new"},
    {L"" kKeptStoreName, nullptr,
     "an installation of the package that was stopped before it ended (the store in place "
     "before it, kept while it might roll back)",
     kKeptStoreName},
};

struct Found {
  // Name (in the ANSI code page, as the messages show it) and size, in name order.
  std::vector<std::pair<std::string, uint64_t>> files;
  DWORD error = ERROR_SUCCESS;  // of a listing that failed
};

Found FindCopies(const std::wstring &directory, const CopyKind &kind) {
  Found found;
  WIN32_FIND_DATAW entry = {};
  const UniqueSearch search(FindFirstFileW((directory + L"\\" + kind.pattern).c_str(), &entry));
  if (!search) {
    const DWORD error = GetLastError();
    // Finding no match is the usual good case and gives an empty list; any other error means the
    // directory could not be listed.
    if (error != ERROR_FILE_NOT_FOUND) found.error = error;
    return found;
  }
  do {
    // In a do-while loop, continue goes to the condition, so skipping an entry still moves on to
    // the next one.
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const std::string name = AnsiOf(entry.cFileName);
    unsigned long process = 0;
    if (kind.replaced != nullptr && !ReadTemporaryName(name, kind.replaced, &process)) continue;
    // The size comes in two 32-bit halves: high 4 and low 0 make 17,179,869,184 bytes. Without the
    // widening cast the shift would lose the high half.
    found.files.emplace_back(name, (uint64_t(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
  } while (FindNextFileW(search.get(), &entry));
  // The file system promises no order, so sorting keeps the report the same from run to run.
  std::sort(found.files.begin(), found.files.end());
  return found;
}

// "a (3 bytes), b (1 byte) and 2 more".
std::string Shown(const std::vector<std::pair<std::string, uint64_t>> &files) {
  std::string shown;
  for (size_t i = 0; i < files.size() && i < kNamesShown; ++i) {
    shown += (i == 0 ? "" : ", ") + files[i].first + " (" +
             Counted(files[i].second, "byte", "bytes") + ")";
  }
  // With 7 files, five are named and " and 2 more" follows.
  if (files.size() > kNamesShown) {
    shown += " and " + Grouped(files.size() - kNamesShown) + " more";
  }
  return shown;
}

}  // namespace

Check TemporaryListsCheck(const std::wstring &folder) {
  const std::string directory = AnsiOf(folder);
  Check check = MakeCheck("temporary_lists", "temporary copies", Outcome::kWarning, "");
  std::vector<std::string> names, parts, deletes;
  std::vector<std::pair<std::string, uint64_t>> sizes;
  uint64_t bytes = 0;
  for (const CopyKind &kind : kKinds) {
    const Found found = FindCopies(folder, kind);
    // One failed listing ends the check as a warning without facts, even if an earlier kind was
    // found, since a partial count would look complete.
    if (found.error != ERROR_SUCCESS) {
      check.message = "cannot list " + directory + " (" + ErrorText(found.error) +
                      "), so cannot tell whether stopped runs left copies of lists or stores there";
      return check;
    }
    if (found.files.empty()) continue;
    for (const auto &file : found.files) {
      names.push_back(file.first);
      sizes.push_back(file);
      bytes += file.second;
    }
    // parts and deletes grow together, one entry for each kind found, so the loop below can use
    // one index for both.
    parts.push_back(Shown(found.files) + ", left by " + kind.left_by);
    deletes.push_back("del " + directory + "\\" + kind.deleted);
  }
  // Added before the test for none, so an ok check still gives scripts an empty array and 0 bytes.
  AddTexts(&check, "files", names);
  AddNumber(&check, "bytes", bytes);
  AddCounts(&check, "sizes", sizes);
  if (names.empty()) {
    check.outcome = Outcome::kOk;
    check.message = "stopped runs of update-list, update-hashes or the package left none in " +
                    directory;
    return check;
  }
  std::string found, commands;
  for (size_t i = 0; i < parts.size(); ++i) {
    found += (i == 0 ? "" : "; ") + parts[i];
    commands += (i == 0 ? "" : ", ") + deletes[i];
  }
  check.message = Counted(names.size(), "copy", "copies") + " in " + directory + ", " +
                  Counted(bytes, "byte", "bytes") + " in all: " + found +
                  "; the modules never read them: once no lexsieve update-list, update-hashes "
                  "or installation of the package is running, delete them (" + commands + ")";
  return check;
}
