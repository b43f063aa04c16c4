// lsass.exe READY_EVENT [MODULE...]: stands in for the LSA's process, which wine does not run.
// Loads each MODULE as the LSA loads a notification package, signals the named event, and waits
// to be ended. Without MODULE it is an LSA that has not loaded the package.
#include <windows.h>

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  for (int i = 2; i < argc; ++i) {
    if (LoadLibraryA(argv[i]) == nullptr) return 3;
  }
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  if (ready == nullptr || !SetEvent(ready)) return 4;
  CloseHandle(ready);
  Sleep(INFINITE);
  return 0;
}
