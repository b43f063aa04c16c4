// The entry routine. The module links no run-time library, so there is nothing to start or stop,
// and it has no work of its own on any attach or detach: loading never fails on its account. The
// programs' module gate (tools/common/module_file.cpp) knows the routine by its compiled bytes
// and refuses a module whose entry point is anywhere else.
#include <windows.h>

extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
