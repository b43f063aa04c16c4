// lexsieve on Linux: the verbs of lexsieve.exe that need no Windows, so that the breached-password
// store can be built wherever the corpus is, and word lists checked there. The verbs behave as
// they do in lexsieve.exe, from the same code and the same verb table, and take the same help
// flags.
#include "tools/lexsieve/program.h"

int main(int argc, char **argv) { return RunProgram(Arguments(argv + 1, argv + argc)); }
