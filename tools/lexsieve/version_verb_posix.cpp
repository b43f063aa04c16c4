// lexsieve version in the native lexsieve: the program's version, which is that of the modules
// built with it.
#include <stdio.h>

#include "tools/lexsieve/verbs.h"

const char kVersionSummary[] = "the version of this program";
const char kVersionHelp[] =
    "Prints the version of this program, which is that of the Lexsieve modules built with it.\n"
    "Exit status: 0.\n";

int RunVersion(const Arguments &arguments) {
  if (!arguments.empty()) {
    fprintf(stderr, "lexsieve: version takes no arguments (got %s)\n", arguments[0].c_str());
    return kUsageError;
  }
  printf("lexsieve %s (native)\n", LEXSIEVE_VERSION);
  return 0;
}
