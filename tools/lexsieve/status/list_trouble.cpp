#include "tools/lexsieve/status/list_trouble.h"

#include <windows.h>

#include "tools/lexsieve/status/list_shape.h"
#include "tools/try/module_check.h"

std::string ListTrouble(const std::string &path, const MappedList &list) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    const std::string unusable =
        ", not a file, so the module cannot open it: it accepts every password and writes event "
        "1 (\"Dictionary file not found.\"); ";
    const std::string replace = ", then put a list in place with lexsieve update-list FILE";
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return path + " is a link to a folder" + unusable + "remove the link (rd \"" + path +
             "\" removes the link and leaves the folder it points to)" + replace;
    }
    return path + " is a folder" + unusable + "move what it holds elsewhere and remove it (rd \"" +
           path + "\")" + replace;
  }
  const std::string size = ListSizeTrouble(list.file_size(), NativeMachine());
  return size.empty() ? "" : path + " " + size;
}
