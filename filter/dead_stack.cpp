#include <windows.h>

#include "filter/dead_stack.h"

void WipeDeadStack() {
  // Exception dispatch puts the context record and its own frames a few kilobytes below the
  // faulting frame; 16 KB covers them with room to spare.
  volatile DWORD area[4096];
  for (unsigned i = 0; i < sizeof area / sizeof area[0]; ++i) area[i] = 0;
}
