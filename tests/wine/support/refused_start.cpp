// Ends as a process that wine refused to start ends, with STATUS_DLL_INIT_FAILED; with an argument
// it first writes that argument, as a program that ran and then failed so would.
#include <stdio.h>
#include <windows.h>

int main(int argc, char **argv) {
  if (argc > 1) {
    puts(argv[1]);
    fflush(stdout);
  }
  ExitProcess(0xC0000142u);
}
