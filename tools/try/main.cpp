// lexsieve-try: the dry run of the password filter on its own (try_command.h).
#include <string>
#include <vector>

#include "tools/try/try_command.h"

int wmain(int argc, wchar_t **argv) {
  return RunTry("lexsieve-try", std::vector<std::wstring>(argv + 1, argv + argc));
}
