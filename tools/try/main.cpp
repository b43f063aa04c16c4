// lexsieve-try: the dry run of the password filter on its own (tools/lexsieve/try_verb.h).
#include <string>
#include <vector>

#include "tools/lexsieve/try_verb.h"

int wmain(int argc, wchar_t **argv) {
  return RunTry("lexsieve-try", std::vector<std::wstring>(argv + 1, argv + argc));
}
