#include "tools/lexsieve/status/list_trouble.h"

#include <windows.h>

#include "tools/common/module_gate.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/status/list_shape.h"

bool FolderInPlace(const std::wstring &path, std::string *what, std::string *removal) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *what = "is a link to a folder";
    *removal = "remove the link (rd \"" + AnsiOf(path) +
               "\" removes the link and leaves the folder it points to)";
  } else {
    *what = "is a folder";
    *removal = "move what it holds elsewhere and remove it (rd \"" + AnsiOf(path) + "\")";
  }
  return true;
}

std::string ListTrouble(const std::wstring &path, const MappedList &list) {
  std::string what, removal;
  if (FolderInPlace(path, &what, &removal)) {
    return AnsiOf(path) + " " + what + ", not a file, so the module cannot open it: it accepts every "
           "password and writes event 1 (\"Dictionary file not found.\"); " + removal +
           ", then put a list in place with lexsieve update-list FILE";
  }
  const std::string size = ListSizeTrouble(list.file_size(), NativeMachine());
  return size.empty() ? "" : AnsiOf(path) + " " + size;
}
