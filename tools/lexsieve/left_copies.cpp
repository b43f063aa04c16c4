#include "tools/lexsieve/left_copies.h"

#include "tools/common/owners.h"
#include "tools/common/win32_text.h"

namespace {

const char kCopySuffix[] = ".new";

// The process id in the name of a copy beside the replaced file ("allwords.1234-0.new" beside
// "allwords"), or 0 when the name is not one.
DWORD CopyOwner(const std::string &name, const std::string &base) {
  const size_t suffix = sizeof kCopySuffix - 1;
  if (name.size() <= base.size() + 1 + suffix || name.compare(0, base.size() + 1, base + ".") != 0 ||
      name.compare(name.size() - suffix, std::string::npos, kCopySuffix) != 0) {
    return 0;
  }
  const std::string middle = name.substr(base.size() + 1, name.size() - base.size() - 1 - suffix);
  const size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || dash > 10 || dash + 1 == middle.size()) return 0;
  unsigned long long process = 0;
  for (size_t i = 0; i < middle.size(); ++i) {
    if (i == dash) continue;
    if (middle[i] < '0' || middle[i] > '9') return 0;
    if (i < dash) process = process * 10 + unsigned(middle[i] - '0');
  }
  return process > 0 && process <= 0xFFFFFFFFull ? DWORD(process) : 0;
}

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

LeftCopies RemoveLeftCopies(const std::string &replaced) {
  LeftCopies copies;
  const size_t slash = replaced.find_last_of('\\');
  const std::string directory = slash == std::string::npos ? "." : replaced.substr(0, slash);
  const std::string base = slash == std::string::npos ? replaced : replaced.substr(slash + 1);
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(WidePath(replaced + ".*" + kCopySuffix).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return copies;
  do {
    const std::string name = Utf8Path(found.cFileName);
    const DWORD owner = CopyOwner(name, base);
    if (owner == 0 || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || Runs(owner)) continue;
    const std::string path = directory + "\\" + name;
    if (DeleteFileW(WidePath(path).c_str())) {
      copies.removed.push_back(path);
    } else {
      copies.kept.push_back(path + " (" + Utf8OfAnsi(ErrorText(GetLastError())) + ")");
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return copies;
}
