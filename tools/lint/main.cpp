// lexsieve-lint: tells what the password filter will make of a word list, and with --fix writes
// a normalised copy of it.
#include <string>
#include <vector>

#include "tools/lint/lint.h"

int main(int argc, char **argv) {
  return RunLint("lexsieve-lint", std::vector<std::string>(argv + 1, argv + argc));
}
