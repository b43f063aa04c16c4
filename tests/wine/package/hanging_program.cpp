// Stands in for lexsieve.exe in the test of the package's bound on each step: writes a line as the
// program does, then never ends, as a program stuck on a file share or a held file would not.
#include <windows.h>

#include <cstdio>

int main() {
  printf("ok: a step begun\n");
  fflush(stdout);
  Sleep(INFINITE);
}
