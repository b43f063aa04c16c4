#include "tools/common/left_copies.h"

#include "tools/common/file_error.h"
#include "tools/common/owners.h"
#include "tools/common/temporary_name.h"
#include "tools/common/win32_text.h"

namespace {

// A process still runs with that id. One that cannot be opened for another reason than that
// there is none (another user's, with no right to open it) is taken to run: its copy may be in
// use.
bool Runs(DWORD process) {
  if (process == GetCurrentProcessId()) return true;
  const UniqueHandle handle(OpenProcess(SYNCHRONIZE, FALSE, process));
  if (!handle) return GetLastError() != ERROR_INVALID_PARAMETER;
  return WaitForSingleObject(handle.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

LeftCopies RemoveLeftCopies(const std::string &replaced, const char *suffix) {
  LeftCopies copies;
  const size_t slash = replaced.find_last_of("\\/");
  const std::string directory = slash == std::string::npos ? "." : replaced.substr(0, slash);
  const std::string base = slash == std::string::npos ? replaced : replaced.substr(slash + 1);
  WIN32_FIND_DATAW found;
  const UniqueSearch search(FindFirstFileW(WidePath(replaced + ".*" + suffix).c_str(), &found));
  if (!search) return copies;
  do {
    const std::string name = Utf8Path(found.cFileName);
    unsigned long owner = 0;
    if (!ReadTemporaryName(name, base, &owner, suffix) || owner == 0 ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || Runs(DWORD(owner))) {
      continue;
    }
    const std::string path = directory + "\\" + name;
    if (DeleteFileW(WidePath(path).c_str())) {
      copies.removed.push_back(path);
    } else {
      copies.kept.push_back(path + " (" + LastFileError().text + ")");
    }
  } while (FindNextFileW(search.get(), &found));
  return copies;
}
