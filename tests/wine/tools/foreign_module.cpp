// Someone else's DLL dressed as Lexsieve's: it carries Lexsieve's version block and message
// table but no PasswordFilter, and its entry routine leaves a marker file in the temporary
// folder, so that a test can tell whether it ever ran. Built as the module is, without a run-time
// library, so that only what it lacks tells it apart.
#include <windows.h>

extern "C" BOOL WINAPI DllMainCRTStartup(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    char path[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH - 32, path);
    if (length > 0 && length < MAX_PATH - 32) {
      lstrcatA(path, "lexsieve-foreign-entry-ran");
      const HANDLE marker = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      if (marker != INVALID_HANDLE_VALUE) CloseHandle(marker);
    }
  }
  return TRUE;
}

extern "C" __declspec(dllexport) int ForeignWork() { return 1; }
