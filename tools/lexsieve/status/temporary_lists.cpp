/*
 * Looks for leftover copies beside the word list and reports them as one check. A directory search
 * gathers names and sizes, IsTemporaryCopyName decides which of them count, and the sorted names
 * fill the facts and the message. The outcome starts as a warning and becomes kOk when no name was
 * kept; the files themselves are left alone.
 */
#include "tools/lexsieve/status/temporary_lists.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "tools/common/owners.h"
#include "tools/common/system_names.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/status/list_shape.h"

namespace {

const size_t kNamesShown = 5;
const char kListName[] = kWordListFileName;

}  // namespace

Check TemporaryListsCheck(const std::string &directory) {
  Check check = MakeCheck("temporary_lists", "temporary lists", Outcome::kWarning, "");
  std::vector<std::string> names;
  uint64_t bytes = 0;
  WIN32_FIND_DATAA found = {};
  const UniqueSearch search(FindFirstFileA((directory + "\\" kWordListFileName ".*.new").c_str(), &found));
  if (!search) {
    const DWORD error = GetLastError();
    // No match is the good case and falls through to the empty list below; another error keeps the
    // warning and returns without facts.
    if (error != ERROR_FILE_NOT_FOUND) {
      check.message = "cannot list " + directory + " (" + ErrorText(error) +
                      "), so cannot tell whether lexsieve update-list left temporary lists there";
      return check;
    }
  } else {
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
      // The search pattern is looser than the naming rule, so each name is tested again.
      if (!IsTemporaryCopyName(found.cFileName, kListName)) continue;
      names.push_back(found.cFileName);
      bytes += (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileA(search.get(), &found));
  }
  std::sort(names.begin(), names.end());
  AddTexts(&check, "files", names);
  AddNumber(&check, "bytes", bytes);
  if (names.empty()) {
    check.outcome = Outcome::kOk;
    check.message = "lexsieve update-list left none in " + directory;
    return check;
  }
  std::string shown;
  // The message names at most five files, while the fact holds them all: seven give five names
  // "and 2 more".
  for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) {
    shown += (i == 0 ? "" : ", ") + names[i];
  }
  if (names.size() > kNamesShown) {
    shown += " and " + std::to_string(names.size() - kNamesShown) + " more";
  }
  check.message = std::to_string(names.size()) + " left in " + directory + " by lexsieve "
                  "update-list runs that were stopped before they ended, " +
                  std::to_string(bytes) + " bytes in all (" + shown +
                  "); the module never reads them: once no lexsieve update-list is running, "
                  "delete them (del " + directory + "\\" kWordListFileName ".*-*.new)";
  return check;
}
